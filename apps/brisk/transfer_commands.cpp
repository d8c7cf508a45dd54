// brisk send and brisk receive: one file with XMODEM or XMODEM-1K, a batch with YMODEM,
// ZMODEM or Kermit.
#include <brisklane/transfer.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "commands.h"
#include "end_signals.h"
#include "exit_status.h"
#include "port_command.h"
#include "receive_run.h"
#include "stdio_file.h"
#include "transfer_protocol.h"
#include "unreadable_file.h"

namespace brisk::app {

namespace {

constexpr int kStreamingQueue = 32767;
constexpr int kDefaultQueue = 4096;

struct TransferOptions {
    PortCommand port;
    ProtocolChoice protocol;
    std::vector<std::string> files;  // send: the files; receive: the file, or the batch's folder
    OverwriteRule overwrite;         // receive only
    bool mapNames = false;           // receive only: a name's control bytes become '_'
    std::string name = "stdin";      // send only: the name standard input ("-") goes under
};

constexpr const char* kStdio = "-";

// Queues too small for a block would only fail the transfer after its time-outs.
bool queuesRefused(const TransferOptions& options) {
    const std::optional<std::string> refusal =
        queueRefusal(options.port.line, largestBlockFrame(options.protocol),
                     "a block of " + options.protocol.protocol);
    if (refusal) note(*refusal);
    return refusal.has_value();
}

// A protocol's name as messages write it: "YMODEM", "ZMODEM".
std::string upper(std::string name) {
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

// A protocol choice that makes no transfer is a usage error.
bool refused(const ProtocolChoice& choice) {
    const std::string refusal = protocolRefusal(choice);
    if (!refusal.empty()) note(refusal);
    return !refusal.empty();
}

// The line for a result, and the hint when the far end was found speaking another protocol.
void reportResult(const TransferOptions& options, Direction direction, int16_t result, FILE* out = stdout) {
    std::fprintf(out, "%s\n", resultLine(result, transferMeaning(direction, result)).c_str());
    const std::string hint = farStartHint(options.protocol, result);
    if (!hint.empty()) note(hint);
}

int runSend(const TransferOptions& options) {
    if (refused(options.protocol) || queuesRefused(options)) return kExitUsage;
    if (!options.protocol.batch() && options.files.size() != 1) {
        note("one FILE with " + options.protocol.protocol +
             "; several files go with --protocol ymodem, zmodem or kermit");
        return kExitUsage;
    }
    std::vector<std::string> files = options.files;
    std::unique_ptr<StdioFile> input;
    if (std::count(files.begin(), files.end(), kStdio) > 1) {
        note("standard input (-) can be sent once");
        return kExitUsage;
    }
    if (const auto dash = std::find(files.begin(), files.end(), kStdio); dash != files.end()) {
        std::string error;
        input = StdioFile::create(options.name, error);
        if (!input || !input->fillFromStdin(error)) {
            note("standard input: " + error);
            return exitForResult(-3);
        }
        *dash = input->path();
    }
    const EndSignals signals(false);  // Ctrl-C presses Cancel: status 14
    Session session(options.port.console);
    int status = kExitOk;
    const std::optional<int16_t> handle = openCommandPort(session, options.port, status);
    if (!handle) return status;
    if (input) session.desktop().showFileAs(input->path(), options.name);
    if (EndSignals::caught() != 0) return EndSignals::report();
    int16_t result;
    {
        const EndSignals::Transfer underWay;
        result = sendFiles(options.protocol, *handle, files);
    }
    reportResult(options, Direction::Transmit, result);
    if (EndSignals::caught() != 0) return EndSignals::report();
    if (result == SERIAL_TRANSFER_FILE_ERROR) {
        for (const std::string& file : options.files) {
            if (const auto reason = whyUnreadable(file)) note(file + ": " + *reason);
        }
    }
    if (result != SERIAL_TRANSFER_OK && reportIfLost(options.port, *handle)) return kExitLost;
    if (!session.finishPeer()) return kExitSetup;
    return exitForResult(result);
}

int runReceive(const TransferOptions& options) {
    if (refused(options.protocol) || queuesRefused(options)) return kExitUsage;
    std::string target = options.files.front();
    // Onto standard output: the file and nothing else there.
    std::unique_ptr<StdioFile> output;
    FILE* const said = target == kStdio ? stderr : stdout;
    if (target == kStdio) {
        std::string error;
        if (options.protocol.batch()) {
            note("a " + upper(options.protocol.protocol) + " batch is received into a folder, not onto standard output");
            return kExitUsage;
        }
        if (!(output = StdioFile::create("received", error))) {
            note(error);
            return exitForResult(-3);
        }
        target = output->path();
    }
    if (options.protocol.batch()) {
        if (!std::filesystem::is_directory(target)) {
            note(target + ": not a folder; a " + upper(options.protocol.protocol) + " batch is received into a folder");
            return kExitUsage;
        }
    } else if (const std::optional<std::string> refusal = overwriteRefusal(target, options.overwrite)) {
        note(*refusal);
        return kExitUsage;
    }
    const EndSignals signals(false);  // Ctrl-C presses Cancel: status 14
    Session session(options.port.console);
    int status = kExitOk;
    const std::optional<int16_t> handle = openCommandPort(session, options.port, status);
    if (!handle) return status;
    if (output) session.desktop().showFileAs(target, kStdio);  // as the user named it
    if (EndSignals::caught() != 0) return EndSignals::report();
    int16_t result;
    {
        const EndSignals::Transfer underWay;
        result = receiveByRule(session.desktop(), options.protocol, *handle, target,
                               options.overwrite, options.mapNames, note);
    }
    std::string error;
    if (result == 1 && output && !output->copyToStdout(error)) {
        note("standard output: " + error);
        result = -3;
    }
    reportResult(options, Direction::Receive, result, said);
    if (EndSignals::caught() != 0) return EndSignals::report();
    if (result != SERIAL_TRANSFER_OK && reportIfLost(options.port, *handle)) return kExitLost;
    if (!session.finishPeer()) return kExitSetup;
    return exitForResult(result);
}

CommandRun defineTransfer(CLI::App& command, Direction direction) {
    const bool transmit = direction == Direction::Transmit;
    auto options = std::make_shared<TransferOptions>();
    addPortArguments(command, options->port);
    addProtocolOptions(command, options->protocol);
    if (transmit) {
        command
            .add_option(
                "FILE", options->files,
                "the file to send (ymodem, zmodem, kermit: the files); - sends standard input")
            ->required();
        command.add_option(
            "--name", options->name,
            "the name standard input goes under with ymodem or kermit (default stdin)");
    } else {
        command
            .add_option("FILE", options->files,
                        "the file to write, - for standard output (ymodem, zmodem, kermit: the "
                        "folder, DIR)")
            ->required()
            ->expected(1);
    }
    if (!transmit) {
        command.add_flag("--force", options->overwrite.force,
                         "replace FILE when it exists (it is kept until the new one is whole); "
                         "ymodem, kermit: replace files of DIR that the batch brings");
        command.add_flag("--keep-partial", options->overwrite.keepPartial,
                         "keep what a failed or cancelled receive got, as FILE.part "
                         "(ymodem, kermit: each file of the batch as DIR/NAME.part)");
        command.add_flag("--preserve-mode", options->overwrite.preserveMode,
                         "ymodem: give each file the permissions its sender sent (never "
                         "setuid, setgid or sticky); without it a new file gets the "
                         "default of your umask");
        command.add_flag("--map-names", options->mapNames,
                         "ymodem, kermit: write the control bytes of a sender's file name as '_' "
                         "instead of refusing the name (status 18)");
    }
    command.footer(std::string(transmit ? "" :
        "FILE is written under a temporary name beside it and renamed when the transfer "
        "succeeded; an existing FILE is refused (status 2) unless --force. A YMODEM or Kermit batch "
        "goes into a temporary folder inside DIR and its files are moved into DIR when the "
        "whole batch has arrived; a file of DIR that exists is refused (status 13, what "
        "arrived stays in the temporary folder) unless --force; a failed batch leaves DIR as "
        "it was (--keep-partial: what arrived is kept as NAME.part). A name that is absolute, "
        "has a '..' part or holds control bytes fails the batch (status 18); a file whose "
        "data ends short of the size its sender declared fails it too (status 20). A symbolic "
        "link is replaced only when it is FILE itself and --force is given (the link, not "
        "what it points to); a file of a batch never replaces one. Each file of a batch "
        "takes the modification time its sender gave. ZMODEM goes the same way, except that "
        "with --resume it writes straight into DIR: a file of DIR shorter than the one sent "
        "is continued from its length, one as long is skipped, and what a broken-off receive "
        "got stays in DIR for the next --resume. Without --protocol, a receive that finds the "
        "far end starting a ZMODEM send says so. A ZMODEM receive opens the line with a "
        "receive queue of 32767 bytes unless --queue says otherwise. ") +
                "Exit status: 0 when the transfer ended with 1; 10 + n when it ended with -n "
        "(10: block out of sequence, 13: file error, 14: cancelled, 15: the peer cancelled, "
        "16: time-out or too many errors, 18: a file name refused, 19: the receiver never "
        "acknowledged the end of the file, 20: a file short of its declared size); 2 bad "
        "command line, 3 port not opened, 4 set-up failed, 5 the line was lost. Ctrl-C "
        "cancels the transfer.");
    if (transmit) return [options] { return runSend(*options); };
    return [options] {
        // ZMODEM streams: a receive queue of 4096 bytes overflows while the file is written
        // or the line delivers a burst, so that it takes the largest unless told. A Kermit
        // sender's window of packets must fit in it too: the largest gets the widest.
        const bool windowed = options->protocol.zmodem() || options->protocol.protocol == "kermit";
        if (windowed && options->port.line.queues.empty()) {
            options->port.line.queues = {kStreamingQueue, kDefaultQueue};
        }
        return runReceive(*options);
    };
}

CommandRun defineSend(CLI::App& command) { return defineTransfer(command, Direction::Transmit); }
CommandRun defineReceive(CLI::App& command) { return defineTransfer(command, Direction::Receive); }

}  // namespace

const CommandDefinition kSendCommand = {
    "send",
    "send FILE with XMODEM (the receiver chooses checksum or CRC), XMODEM-1K, or several files "
    "with YMODEM, ZMODEM or Kermit",
    defineSend};
const CommandDefinition kReceiveCommand = {
    "receive",
    "receive FILE with XMODEM (CRC asked for first, then checksum) or XMODEM-1K, keeping the "
    "fill bytes of the last block; or a YMODEM, ZMODEM or Kermit batch into DIR, each file "
    "under its sender's name and at its exact size (ZMODEM: and with its time)",
    defineReceive};

}  // namespace brisk::app
