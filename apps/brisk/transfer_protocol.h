// The protocol of brisk send and brisk receive: XMODEM, XMODEM-1K or YMODEM with answers
// taken the moment they arrive (the library's extended transfer), or --paced, the steps of
// the library's exported XMODEM calls with their 50 ms answer polling.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <string>
#include <vector>

namespace brisk::app {

struct ProtocolChoice {
    std::string protocol = "xmodem";  // xmodem, xmodem-1k or ymodem
    bool paced = false;

    bool batch() const { return protocol == "ymodem"; }
};

// --protocol and --paced.
void addProtocolOptions(CLI::App& command, ProtocolChoice& choice);

// The bytes of the protocol's largest block on the line (start, numbers, data, CRC): each
// queue must hold one, as the paced calls send and take a block whole.
int largestBlockFrame(const ProtocolChoice& choice);

// Sends `files` (one unless YMODEM): SERIALXMODEMTRANSMIT for paced XMODEM, else the
// extended transfer. The library's result.
int16_t sendFiles(const ProtocolChoice& choice, int16_t handle, const std::vector<std::string>& files);
// Receives into `path` (a file; the folder of the batch for YMODEM, where a file that
// exists is refused), with the extended transfer's SERIAL_TRANSFER_ `flags`.
int16_t receiveInto(const ProtocolChoice& choice, int16_t handle, const std::string& path,
                    uint16_t flags = 0);

}  // namespace brisk::app
