// The subcommands of brisk: each adds itself to the command line and gives the run that
// carries it out, returning the exit status (see exit_status.h).
#pragma once

#include <CLI/CLI.hpp>
#include <functional>

namespace brisk::app {

struct Command {
    CLI::App* parser;          // the subcommand on the command line
    std::function<int()> run;  // holds the options the parser fills in
};

Command addSendCommand(CLI::App& app);
Command addReceiveCommand(CLI::App& app);
Command addDialCommand(CLI::App& app);
Command addTermCommand(CLI::App& app);
Command addDemoCommand(CLI::App& app);

}  // namespace brisk::app
