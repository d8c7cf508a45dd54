// brisk send and brisk receive: one file with XMODEM.
#include <brisklane/serial.h>

#include <cstdio>
#include <memory>

#include "commands.h"
#include "exit_status.h"
#include "port_command.h"
#include "receive_target.h"

namespace brisk::app {

namespace {

struct TransferOptions {
    PortCommand port;
    std::string file;
    OverwriteRule overwrite;  // receive only
};

int runSend(const TransferOptions& options) {
    Session session(options.port.console);
    int status = kExitOk;
    const std::optional<int16_t> handle = openCommandPort(session, options.port, status);
    if (!handle) return status;
    const int16_t result = SERIALXMODEMTRANSMIT(*handle, options.file.c_str());
    std::printf("%s\n", resultLine(result, transferMeaning(Direction::Transmit, result)).c_str());
    if (!session.finishPeer()) return kExitSetup;
    return exitForResult(result);
}

// The library writes into a temporary file beside the target, which takes the target's
// name only when the file has arrived whole.
int runReceive(const TransferOptions& options) {
    if (const std::optional<std::string> refusal =
            overwriteRefusal(options.file, options.overwrite)) {
        note(*refusal);
        return kExitUsage;
    }
    Session session(options.port.console);
    int status = kExitOk;
    const std::optional<int16_t> handle = openCommandPort(session, options.port, status);
    if (!handle) return status;
    std::string error;
    const std::unique_ptr<ReceiveTarget> target =
        ReceiveTarget::prepare(options.file, options.overwrite, error);
    if (!target) {
        note(error);
        return exitForResult(-3);
    }
    session.desktop().showFileAs(target->temporaryPath(), options.file);
    int16_t result = SERIALXMODEMRECEIVE(*handle, target->temporaryPath().c_str());
    if (result == 1 && !target->commit(error)) {
        note(error);
        result = -3;
    }
    std::printf("%s\n", resultLine(result, transferMeaning(Direction::Receive, result)).c_str());
    if (result != 1) {
        const std::string told = target->discard();
        if (!told.empty()) note(told);
    }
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
    if (!transmit) {
        command->add_flag("--force", options->overwrite.force,
                          "replace FILE when it exists (it is kept until the new one is whole)");
        command->add_flag("--keep-partial", options->overwrite.keepPartial,
                          "keep what a failed or cancelled receive got, as FILE.part");
    }
    command->footer(std::string(transmit ? "" :
        "FILE is written under a temporary name beside it and renamed when the transfer "
        "succeeded; an existing FILE is refused (status 2) unless --force. ") +
        "Exit status: 0 when the transfer ended with 1; 10 + n when it ended with -n "
        "(10: block out of sequence, 13: file error, 14: cancelled, 15: the peer cancelled, "
        "16: time-out or too many errors); 2 bad command line, 3 port not opened, 4 set-up "
        "failed. Ctrl-C cancels the transfer.");
    if (transmit) return {command, [options] { return runSend(*options); }};
    return {command, [options] { return runReceive(*options); }};
}

}  // namespace

Command addSendCommand(CLI::App& app) { return addTransferCommand(app, Direction::Transmit); }
Command addReceiveCommand(CLI::App& app) { return addTransferCommand(app, Direction::Receive); }

}  // namespace brisk::app
