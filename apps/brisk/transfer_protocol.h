// The file-transfer protocols of brisk send, brisk receive and brisk term, as one table:
// each entry names a protocol (the word of --protocol and --send-protocol), the key that
// picks it in the session, whether it moves a batch of named files, and how it sends and
// receives. A protocol is added by one entry in transferProtocols() (transfer_protocol.cpp);
// the options, the session's keys and its help follow the table.
//
// XMODEM, XMODEM-1K, YMODEM and Kermit take answers the moment they arrive (the library's
// extended transfer), or, with --paced, the steps of the library's exported XMODEM calls
// with their 50 ms answer polling. ZMODEM streams, always with the prompt wait; --resume and
// --escape-all are its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace brisk::app {

struct TransferProtocol {
    std::string name;         // xmodem, xmodem-1k, ymodem, zmodem, kermit
    char key;                 // picks it when brisk term asks
    bool batch;               // named files: a receive goes into a folder
    std::string description;  // for --help
    int largestBlock;         // data bytes of its largest block
    // The library's result for sending `files` (one unless batch) or receiving into `path`
    // (a file; the batch's folder, where a file that exists is refused, or with ZMODEM
    // skipped, unless `flags` has SERIAL_TRANSFER_REPLACE), with SERIAL_TRANSFER_ `flags`;
    // a send's may tell of an invitation read before it (invitationRead). The exported
    // paced XMODEM call takes no flags.
    int16_t (*send)(int16_t handle, const std::vector<std::string>& files, bool paced, uint16_t flags);
    int16_t (*receive)(int16_t handle, const std::string& path, bool paced, uint16_t flags);
};

const std::vector<TransferProtocol>& transferProtocols();
// The entry of that name or key; nullptr for none.
const TransferProtocol* protocolNamed(const std::string& name);
const TransferProtocol* protocolKeyed(char key);
// The names, for a CLI check.
std::vector<std::string> protocolNames();

struct ProtocolChoice {
    std::string protocol = "xmodem";
    bool paced = false;
    bool chosen = false;     // --protocol was given
    bool resume = false;     // zmodem: continue files held shorter
    bool escapeAll = false;  // zmodem: escape every control byte

    const TransferProtocol& entry() const { return *protocolNamed(protocol); }
    bool batch() const { return entry().batch; }
    bool zmodem() const { return protocol == "zmodem"; }
    // SERIAL_TRANSFER_RESUME and SERIAL_TRANSFER_ESCAPE_ALL as chosen.
    uint16_t flags() const;
};

// --protocol, --paced, --resume and --escape-all (the last two only with zmodem).
void addProtocolOptions(CLI::App& command, ProtocolChoice& choice);
// Why the choice makes no transfer ("" when it does): a ZMODEM option without zmodem,
// zmodem with --paced.
std::string protocolRefusal(const ProtocolChoice& choice);
// After a receive that got no start with the protocol left at its default: what the far
// end was found to start instead, as a line for the user ("" when nothing was seen).
std::string farStartHint(const ProtocolChoice& choice, int16_t result);

// The bytes of the protocol's largest block on the line (start, numbers, data, CRC): each
// queue must hold one, as the paced calls send and take a block whole.
int largestBlockFrame(const ProtocolChoice& choice);

int16_t sendFiles(const ProtocolChoice& choice, int16_t handle, const std::vector<std::string>& files);
// The send flag for `lastByte`, the last byte a caller read from the line (-1 for none),
// when it is a receiver's invitation (C, or NAK); 0 otherwise.
uint16_t invitationRead(int16_t lastByte);
// With the extended transfer's SERIAL_TRANSFER_ `flags`.
int16_t receiveInto(const ProtocolChoice& choice, int16_t handle, const std::string& path,
                    uint16_t flags = 0);

}  // namespace brisk::app
