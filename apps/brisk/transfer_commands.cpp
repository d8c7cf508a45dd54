// brisk send and brisk receive: one file with XMODEM or XMODEM-1K, a batch with YMODEM or
// Kermit.
#include <cstdio>
#include <filesystem>
#include <memory>

#include "batch_target.h"
#include "commands.h"
#include "exit_status.h"
#include "port_command.h"
#include "receive_target.h"
#include "transfer_protocol.h"

namespace brisk::app {

namespace {

constexpr int kKermitReceiveQueue = 32767;
constexpr int kKermitTransmitQueue = 4096;

struct TransferOptions {
    PortCommand port;
    ProtocolChoice protocol;
    std::vector<std::string> files;  // send: the files; receive: the file, or the batch's folder
    OverwriteRule overwrite;         // receive only
};

int runSend(const TransferOptions& options) {
    if (!options.protocol.batch() && options.files.size() != 1) {
        note("one FILE with " + options.protocol.protocol + "; several files go with --protocol ymodem or kermit");
        return kExitUsage;
    }
    Session session(options.port.console);
    int status = kExitOk;
    const std::optional<int16_t> handle = openCommandPort(session, options.port, status);
    if (!handle) return status;
    const int16_t result = sendFiles(options.protocol, *handle, options.files);
    std::printf("%s\n", resultLine(result, transferMeaning(Direction::Transmit, result)).c_str());
    if (result != 1 && reportIfLost(options.port, *handle)) return kExitLost;
    if (!session.finishPeer()) return kExitSetup;
    return exitForResult(result);
}

// A YMODEM or Kermit batch goes into a folder under the sender's names, through a temporary folder
// inside it: DIR changes only when the whole batch has arrived.
int runBatchReceive(TransferOptions options) {
    const std::string& folder = options.files.front();
    // A Kermit sender may have a window of packets in flight, which the receive queue must
    // hold: without --queue it gets the largest one.
    if (options.protocol.protocol == "kermit" && options.port.line.queues.empty()) {
        options.port.line.queues = {kKermitReceiveQueue, kKermitTransmitQueue};
    }
    if (!std::filesystem::is_directory(folder)) {
        note(folder + ": not a folder; a " + options.protocol.protocol + " batch is received into a folder");
        return kExitUsage;
    }
    Session session(options.port.console);
    int status = kExitOk;
    const std::optional<int16_t> handle = openCommandPort(session, options.port, status);
    if (!handle) return status;
    std::string error;
    const std::unique_ptr<BatchTarget> batch = BatchTarget::prepare(folder, options.overwrite, error);
    if (!batch) {
        note(error);
        return exitForResult(-3);
    }
    session.desktop().showFileAs(batch->temporaryFolder() + "/", folder + "/");
    // The temporary folder is new: only a name sent twice in one batch can meet a file.
    int16_t result = receiveInto(options.protocol, *handle, batch->temporaryFolder());
    std::vector<std::string> errors;
    if (result == 1 && !batch->commit(errors)) result = -3;
    for (const std::string& line : errors) note(line);
    std::printf("%s\n", resultLine(result, transferMeaning(Direction::Receive, result)).c_str());
    if (result != 1 && errors.empty()) {
        for (const std::string& line : batch->discard()) note(line);
        if (reportIfLost(options.port, *handle)) return kExitLost;
    }
    if (!session.finishPeer()) return kExitSetup;
    return exitForResult(result);
}

// The library writes into a temporary file beside the target, which takes the target's
// name only when the file has arrived whole.
int runReceive(const TransferOptions& options) {
    if (options.protocol.batch()) return runBatchReceive(options);
    const std::string& file = options.files.front();
    if (const std::optional<std::string> refusal = overwriteRefusal(file, options.overwrite)) {
        note(*refusal);
        return kExitUsage;
    }
    Session session(options.port.console);
    int status = kExitOk;
    const std::optional<int16_t> handle = openCommandPort(session, options.port, status);
    if (!handle) return status;
    std::string error;
    const std::unique_ptr<ReceiveTarget> target =
        ReceiveTarget::prepare(file, options.overwrite, error);
    if (!target) {
        note(error);
        return exitForResult(-3);
    }
    session.desktop().showFileAs(target->temporaryPath(), file);
    int16_t result = receiveInto(options.protocol, *handle, target->temporaryPath());
    if (result == 1 && !target->commit(error)) {
        note(error);
        result = -3;
    }
    std::printf("%s\n", resultLine(result, transferMeaning(Direction::Receive, result)).c_str());
    if (result != 1) {
        const std::string told = target->discard();
        if (!told.empty()) note(told);
        if (reportIfLost(options.port, *handle)) return kExitLost;
    }
    if (!session.finishPeer()) return kExitSetup;
    return exitForResult(result);
}

Command addTransferCommand(CLI::App& app, Direction direction) {
    const bool transmit = direction == Direction::Transmit;
    auto options = std::make_shared<TransferOptions>();
    CLI::App* command = app.add_subcommand(
        transmit ? "send" : "receive",
        transmit ? "send FILE with XMODEM (the receiver chooses checksum or CRC), XMODEM-1K, or "
                   "several files with YMODEM or Kermit"
                 : "receive FILE with XMODEM (CRC asked for first, then checksum) or XMODEM-1K, "
                   "keeping the fill bytes of the last block; or a YMODEM or Kermit batch into DIR, each "
                   "file under its sender's name and at its exact size");
    addPortArguments(*command, options->port);
    addProtocolOptions(*command, options->protocol);
    if (transmit) {
        command->add_option("FILE", options->files, "the file to send (ymodem, kermit: the files)")
            ->required();
    } else {
        command->add_option("FILE", options->files, "the file to write (ymodem, kermit: the folder, DIR)")
            ->required()
            ->expected(1);
    }
    if (!transmit) {
        command->add_flag("--force", options->overwrite.force,
                          "replace FILE when it exists (it is kept until the new one is whole); "
                          "ymodem, kermit: replace files of DIR that the batch brings");
        command->add_flag("--keep-partial", options->overwrite.keepPartial,
                          "keep what a failed or cancelled receive got, as FILE.part "
                          "(ymodem, kermit: each file of the batch as DIR/NAME.part)");
    }
    command->footer(std::string(transmit ? "" :
        "FILE is written under a temporary name beside it and renamed when the transfer "
        "succeeded; an existing FILE is refused (status 2) unless --force. A YMODEM or Kermit batch "
        "goes into a temporary folder inside DIR and its files are moved into DIR when the "
        "whole batch has arrived; a file of DIR that exists is refused (status 13, what "
        "arrived stays in the temporary folder) unless --force; a failed batch leaves DIR as "
        "it was (--keep-partial: what arrived is kept as NAME.part). A name that is absolute "
        "or has a '..' part fails the batch (status 18). ") +
        "Exit status: 0 when the transfer ended with 1; 10 + n when it ended with -n "
        "(10: block out of sequence, 13: file error, 14: cancelled, 15: the peer cancelled, "
        "16: time-out or too many errors); 2 bad command line, 3 port not opened, 4 set-up "
        "failed, 5 the line was lost. Ctrl-C cancels the transfer.");
    if (transmit) return {command, [options] { return runSend(*options); }};
    return {command, [options] { return runReceive(*options); }};
}

}  // namespace

Command addSendCommand(CLI::App& app) { return addTransferCommand(app, Direction::Transmit); }
Command addReceiveCommand(CLI::App& app) { return addTransferCommand(app, Direction::Receive); }

}  // namespace brisk::app
