// brisk send and brisk receive: one file with XMODEM.
#include <brisklane/serial.h>

#include <cstdio>
#include <memory>

#include "commands.h"
#include "exit_status.h"
#include "port_command.h"

namespace brisk::app {

namespace {

struct TransferOptions {
    PortCommand port;
    std::string file;
};

int runTransfer(Direction direction, const TransferOptions& options) {
    Session session(options.port.console);
    int status = kExitOk;
    const std::optional<int16_t> handle = openCommandPort(session, options.port, status);
    if (!handle) return status;
    const int16_t result = direction == Direction::Transmit
                               ? SERIALXMODEMTRANSMIT(*handle, options.file.c_str())
                               : SERIALXMODEMRECEIVE(*handle, options.file.c_str());
    std::printf("%s\n", resultLine(result, transferMeaning(direction, result)).c_str());
    if (result != 1 && reportIfLost(options.port, *handle)) return kExitLost;
    if (!session.finishPeer()) return kExitSetup;
    return exitForResult(result);
}

Command addTransferCommand(CLI::App& app, Direction direction) {
    const bool transmit = direction == Direction::Transmit;
    auto options = std::make_shared<TransferOptions>();
    CLI::App* command = app.add_subcommand(
        transmit ? "send" : "receive",
        transmit ? "send FILE with XMODEM (the receiver chooses checksum or CRC)"
                 : "receive FILE with XMODEM (CRC asked for first, then checksum); the file "
                   "keeps the fill bytes of the last block");
    addPortArguments(*command, options->port);
    command->add_option("FILE", options->file, transmit ? "the file to send" : "the file to write")
        ->required();
    command->footer(
        "Exit status: 0 when the transfer ended with 1; 10 + n when it ended with -n "
        "(10: block out of sequence, 13: file error, 14: cancelled, 15: the peer cancelled, "
        "16: time-out or too many errors); 2 bad command line, 3 port not opened, 4 set-up "
        "failed, 5 the line was lost. Ctrl-C cancels the transfer.");
    return {command, [options, direction] { return runTransfer(direction, *options); }};
}

}  // namespace

Command addSendCommand(CLI::App& app) { return addTransferCommand(app, Direction::Transmit); }
Command addReceiveCommand(CLI::App& app) { return addTransferCommand(app, Direction::Receive); }

}  // namespace brisk::app
