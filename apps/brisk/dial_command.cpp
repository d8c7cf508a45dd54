// brisk dial: a Hayes modem call.
#include <brisklane/serial.h>

#include <cstdio>
#include <memory>

#include "commands.h"
#include "end_signals.h"
#include "exit_status.h"
#include "modem_answer.h"
#include "port_command.h"

namespace brisk::app {

namespace {

// A Hayes modem takes a command only after "AT", in either case.
bool startsWithAt(const std::string& text) {
    return text.size() >= 2 && (text[0] == 'A' || text[0] == 'a') &&
           (text[1] == 'T' || text[1] == 't');
}

struct DialOptions {
    PortCommand port;
    std::string dialText;
};

int runDial(const DialOptions& options) {
    const EndSignals signals(false);  // Ctrl-C presses Cancel, which asks whether to stop
    Session session(options.port.console);
    int status = kExitOk;
    const std::optional<int16_t> handle = openCommandPort(session, options.port, status);
    if (!handle) return status;
    if (EndSignals::caught() != 0) return EndSignals::report();
    if (!startsWithAt(options.dialText)) {
        note("warning: \"" + options.dialText +
             "\" does not start with AT; a Hayes modem takes no command without it, and "
             "the dial may wait out its 90 s (sent as given)");
    }
    int16_t result;
    {
        // A signal stops the dial as its Cancel does: the modem is hung up.
        const EndSignals::Dialogs dialing(session.desktop());
        result = SERIALDIAL(*handle, options.dialText.c_str());
    }
    std::printf("%s\n", resultLine(result, dialMeaning(result)).c_str());
    std::printf("modem: %s\n", lastModemAnswer().c_str());
    if (EndSignals::caught() != 0) {
        if (result == 1) SERIALMODEMHANGUP(*handle);  // connected as the signal came
        return EndSignals::report();
    }
    if (result != 1 && reportIfLost(options.port, *handle)) return kExitLost;
    return exitForResult(result);
}

CommandRun defineDial(CLI::App& command) {
    auto options = std::make_shared<DialOptions>();
    addPortArguments(command, options->port);
    command
        .add_option("DIALTEXT", options->dialText,
                    "the whole dial command, for example ATDT5551234 (at most 31 characters)")
        ->required()
        ->check(CLI::Validator(
            [](std::string& text) {
                return text.size() <= 31 ? std::string()
                                         : "a dial command has at most 31 characters";
            },
            "TEXT"));
    command.footer(
        "Prints the result and the modem's last answer. Exit status: 0 connected; 10 no "
        "connection (no modem, another answer, time-out or stopped); 11 no dial possible; "
        "2 bad command line, 3 port not opened, 4 set-up failed, 5 the line was lost; 128 + n "
        "ended by signal n (SIGTERM, SIGHUP, SIGQUIT: the modem hung up). Ctrl-C asks whether "
        "to stop.");
    return [options] { return runDial(*options); };
}

}  // namespace

const CommandDefinition kDialCommand = {
    "dial", "dial with a Hayes modem: probe it with AT, send DIALTEXT, wait up to 90 s",
    defineDial};

}  // namespace brisk::app
