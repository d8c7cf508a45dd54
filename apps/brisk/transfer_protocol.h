// The file-transfer protocols of brisk send, brisk receive and brisk term, as one table:
// each entry names a protocol (the word of --protocol and --send-protocol), the key that
// picks it in the session, whether it moves a batch of named files, and how it sends and
// receives. A protocol is added by one entry in transferProtocols() (transfer_protocol.cpp);
// the options, the session's keys and its help follow the table.
//
// XMODEM, XMODEM-1K and YMODEM take answers the moment they arrive (the library's extended
// transfer), or, with --paced, the steps of the library's exported XMODEM calls with their
// 50 ms answer polling.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <string>
#include <vector>

namespace brisk::app {

struct TransferProtocol {
    std::string name;         // xmodem, xmodem-1k, ymodem
    char key;                 // picks it when brisk term asks
    bool batch;               // named files: a receive goes into a folder
    std::string description;  // for --help
    int largestBlock;         // data bytes of its largest block
    // The library's result for sending `files` (one unless batch) or receiving into `path`
    // (a file; the batch's folder, where a file that exists is refused unless `flags` has
    // SERIAL_TRANSFER_REPLACE). A send's `flags` may tell of an invitation read before it
    // (invitationRead); the exported paced XMODEM call takes no flags.
    int16_t (*send)(int16_t handle, const std::vector<std::string>& files, bool paced,
                    uint16_t flags);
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

    const TransferProtocol& entry() const { return *protocolNamed(protocol); }
    bool batch() const { return entry().batch; }
};

// --protocol and --paced.
void addProtocolOptions(CLI::App& command, ProtocolChoice& choice);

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
