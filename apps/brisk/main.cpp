// brisk: the command-line front end of Brisklane.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "commands.h"
#include "exit_status.h"

int main(int argc, char** argv) {
    using namespace brisk::app;
    CLI::App app(
        "brisk: serial communications on COM1..COM4, pseudo-terminals and simulated "
        "lines, with XMODEM, Hayes dialing and a traffic monitor");
    app.require_subcommand(1);
    app.set_version_flag("--version", "brisk " BRISK_VERSION);
    const CommandDefinition* const definitions[] = {&kDemoCommand, &kSendCommand, &kReceiveCommand,
                                                    &kDialCommand, &kTermCommand};
    const auto named = [argc, argv](const char* name) {
        return std::any_of(argv + 1, argv + argc,
                           [name](const char* word) { return std::strcmp(word, name) == 0; });
    };
    // A command's parser without its options still has its name and description for the
    // top-level help; only a word equal to its name can choose it.
    struct Command {
        CLI::App* parser;
        CommandRun run;
    };
    std::vector<Command> commands;
    for (const CommandDefinition* definition : definitions) {
        CLI::App* parser = app.add_subcommand(definition->name, definition->description);
        commands.push_back(
            {parser, named(definition->name) ? definition->define(*parser) : CommandRun()});
    }
    const auto known = [&definitions](const char* word) {
        return std::any_of(
            std::begin(definitions), std::end(definitions),
            [word](const CommandDefinition* d) { return std::strcmp(d->name, word) == 0; });
    };
    if (argc > 1 && argv[1][0] != '-' && !known(argv[1])) {
        std::string names;
        for (const CommandDefinition* definition : definitions) {
            names += std::string(" ") + definition->name;
        }
        std::fprintf(stderr, "brisk: no command %s; the commands are:%s (brisk COMMAND --help)\n",
                     argv[1], names.c_str());
        return kExitUsage;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        const int status = app.exit(error);
        if (!std::cout.flush()) {
            std::fprintf(stderr, "brisk: standard output could not be written\n");
            return kExitOutput;
        }
        return status == 0 ? kExitOk : kExitUsage;
    }
    for (const Command& command : commands) {
        if (!command.parser->parsed()) continue;
        const int status = command.run();
        // What was printed must have arrived: a full disk or a closed pipe is a failure.
        if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
            std::fprintf(stderr, "brisk: standard output: %s\n", std::strerror(errno));
            return status == kExitOk ? kExitOutput : status;
        }
        return status;
    }
    return kExitUsage;
}
