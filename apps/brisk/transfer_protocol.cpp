#include "transfer_protocol.h"

#include <brisklane/serial.h>
#include <brisklane/transfer.h>

#include <CLI/CLI.hpp>

namespace brisk::app {

namespace {

SerialTransferOptions optionsFor(int16_t protocol, bool paced) {
    SerialTransferOptions options;
    SERIALTRANSFERDEFAULTS(&options);
    options.protocol = protocol;
    options.answerWait = paced ? SERIAL_WAIT_PACED : SERIAL_WAIT_PROMPT;
    return options;
}

// The library's extended transfer in protocol P.
template <int16_t P>
int16_t extendedSend(int16_t handle, const std::vector<std::string>& files, bool paced, uint16_t flags) {
    std::vector<const char*> paths;
    for (const std::string& file : files) paths.push_back(file.c_str());
    SerialTransferOptions options = optionsFor(P, paced);
    options.flags = flags;
    return SERIALTRANSFERSEND(handle, paths.data(), static_cast<int16_t>(paths.size()), &options);
}

template <int16_t P>
int16_t extendedReceive(int16_t handle, const std::string& path, bool paced, uint16_t flags) {
    SerialTransferOptions options = optionsFor(P, paced);
    options.flags = flags;
    return SERIALTRANSFERRECEIVE(handle, path.c_str(), &options);
}

// Paced XMODEM is exactly what an API client gets from the exported calls.
int16_t xmodemSend(int16_t handle, const std::vector<std::string>& files, bool paced, uint16_t flags) {
    if (paced) return SERIALXMODEMTRANSMIT(handle, files.front().c_str());
    return extendedSend<SERIAL_PROTOCOL_XMODEM>(handle, files, paced, flags);
}

int16_t xmodemReceive(int16_t handle, const std::string& path, bool paced, uint16_t flags) {
    if (paced) return SERIALXMODEMRECEIVE(handle, path.c_str());
    return extendedReceive<SERIAL_PROTOCOL_XMODEM>(handle, path, paced, flags);
}

}  // namespace

const std::vector<TransferProtocol>& transferProtocols() {
    static const std::vector<TransferProtocol> table = {
        {"xmodem", 'x', false, "128-byte blocks", 128, xmodemSend, xmodemReceive},
        {"xmodem-1k", 'k', false, "1024-byte blocks", 1024,
         extendedSend<SERIAL_PROTOCOL_XMODEM_1K>, extendedReceive<SERIAL_PROTOCOL_XMODEM_1K>},
        {"ymodem", 'y', true, "a batch of files with their names and exact sizes", 1024,
         extendedSend<SERIAL_PROTOCOL_YMODEM>, extendedReceive<SERIAL_PROTOCOL_YMODEM>},
        {"zmodem", 'z', true, "streamed, files with names, sizes and times, resumable", 1024,
         extendedSend<SERIAL_PROTOCOL_ZMODEM>, extendedReceive<SERIAL_PROTOCOL_ZMODEM>},
        // Its packets follow the receive queue, so any queue holds the shortest.
        {"kermit", 'K', true, "a batch in binary mode with long packets, sliding windows and file times",
         94, extendedSend<SERIAL_PROTOCOL_KERMIT>, extendedReceive<SERIAL_PROTOCOL_KERMIT>},
    };
    return table;
}

const TransferProtocol* protocolNamed(const std::string& name) {
    for (const TransferProtocol& p : transferProtocols()) {
        if (p.name == name) return &p;
    }
    return nullptr;
}

const TransferProtocol* protocolKeyed(char key) {
    for (const TransferProtocol& p : transferProtocols()) {
        if (p.key == key) return &p;
    }
    return nullptr;
}

std::vector<std::string> protocolNames() {
    std::vector<std::string> names;
    for (const TransferProtocol& p : transferProtocols()) names.push_back(p.name);
    return names;
}

void addProtocolOptions(CLI::App& command, ProtocolChoice& choice) {
    std::string help;
    for (const TransferProtocol& p : transferProtocols()) {
        help += (help.empty() ? "" : ", ") + p.name + " (" + p.description + ")";
    }
    command.add_option("--protocol", choice.protocol, help)
        ->check(CLI::IsMember(protocolNames()))
        ->each([&choice](const std::string&) { choice.chosen = true; })
        ->capture_default_str();
    command.add_flag("--paced", choice.paced,
                     "look for each answer every 50 ms, as the library's exported XMODEM calls "
                     "do (with xmodem: those calls themselves); without it an answer is taken "
                     "the moment it arrives");
    command.add_flag("--resume", choice.resume,
                     "zmodem: continue a file that the receiver holds shorter, from its length "
                     "(sz -r / rz -r)");
    command.add_flag("--escape-all", choice.escapeAll,
                     "zmodem: escape every control byte on the line, and ask the other side to "
                     "(sz -e / rz -e)");
}

uint16_t ProtocolChoice::flags() const {
    uint16_t chosen = 0;
    if (resume) chosen |= SERIAL_TRANSFER_RESUME;
    if (escapeAll) chosen |= SERIAL_TRANSFER_ESCAPE_ALL;
    return chosen;
}

std::string protocolRefusal(const ProtocolChoice& choice) {
    if (!choice.zmodem() && (choice.resume || choice.escapeAll)) {
        return std::string(choice.resume ? "--resume" : "--escape-all") + " goes with --protocol zmodem";
    }
    if (choice.zmodem() && choice.paced) return "--paced does not go with zmodem, which streams";
    return {};
}

std::string farStartHint(const ProtocolChoice& choice, int16_t result) {
    if (choice.chosen || result != -6 || SERIALTRANSFERFARSTART() != SERIAL_PROTOCOL_ZMODEM) return {};
    return "the far end started a ZMODEM transfer; use --protocol zmodem";
}

int largestBlockFrame(const ProtocolChoice& choice) {
    constexpr int kFraming = 5;  // SOH or STX, the block number and its complement, a CRC
    return choice.entry().largestBlock + kFraming;
}

int16_t sendFiles(const ProtocolChoice& choice, int16_t handle, const std::vector<std::string>& files) {
    return choice.entry().send(handle, files, choice.paced, choice.flags());
}

uint16_t invitationRead(int16_t lastByte) {
    constexpr int16_t kCrcInvitation = 'C';
    constexpr int16_t kNak = 0x15;
    if (lastByte == kCrcInvitation) return SERIAL_TRANSFER_INVITED_CRC;
    if (lastByte == kNak) return SERIAL_TRANSFER_INVITED_CHECKSUM;
    return 0;
}

int16_t receiveInto(const ProtocolChoice& choice, int16_t handle, const std::string& path,
                    uint16_t flags) {
    return choice.entry().receive(handle, path, choice.paced, flags | choice.flags());
}

}  // namespace brisk::app
