// The subcommands of brisk. Each is its name and one-line description, which the top-level
// help lists, and the definition that adds its options to its parser and gives the run that
// carries it out, returning the exit status (see exit_status.h). Only the commands named on
// the command line are defined: building every command's options took longer than the rest
// of a short command's start.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>

namespace brisk::app {

// Holds the options the parser fills in.
using CommandRun = std::function<int()>;

struct CommandDefinition {
    const char* name;
    const char* description;
    CommandRun (*define)(CLI::App& command);
};

extern const CommandDefinition kDemoCommand;
extern const CommandDefinition kSendCommand;
extern const CommandDefinition kReceiveCommand;
extern const CommandDefinition kDialCommand;
extern const CommandDefinition kTermCommand;

}  // namespace brisk::app
