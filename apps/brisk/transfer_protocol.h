// The protocol of brisk send and brisk receive: XMODEM, XMODEM-1K, YMODEM or ZMODEM with
// answers taken the moment they arrive (the library's extended transfer), or --paced, the
// steps of the library's exported XMODEM calls with their 50 ms answer polling.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <string>
#include <vector>

namespace brisk::app {

struct ProtocolChoice {
    std::string protocol = "xmodem";  // xmodem, xmodem-1k, ymodem or zmodem
    bool chosen = false;              // --protocol was given
    bool paced = false;
    bool resume = false;     // zmodem: continue files held shorter
    bool escapeAll = false;  // zmodem: escape every control byte

    bool batch() const { return protocol == "ymodem" || protocol == "zmodem"; }
    bool zmodem() const { return protocol == "zmodem"; }
};

// --protocol, --paced, --resume and --escape-all (the last two only with zmodem).
void addProtocolOptions(CLI::App& command, ProtocolChoice& choice);
// Why the choice makes no transfer ("" when it does): a ZMODEM option without zmodem,
// zmodem with --paced.
std::string protocolRefusal(const ProtocolChoice& choice);
// After a receive that got no start with the protocol left at its default: what the far
// end was found to start instead, as a line for the user ("" when nothing was seen).
std::string farStartHint(const ProtocolChoice& choice, int16_t result);

// Sends `files` (one unless YMODEM): SERIALXMODEMTRANSMIT for paced XMODEM, else the
// extended transfer. The library's result.
int16_t sendFiles(const ProtocolChoice& choice, int16_t handle, const std::vector<std::string>& files);
// Receives into `path` (a file; the folder of the batch for YMODEM and ZMODEM, where a
// file that exists is refused, or with ZMODEM skipped), with the extended transfer's SERIAL_TRANSFER_ `flags`.
int16_t receiveInto(const ProtocolChoice& choice, int16_t handle, const std::string& path,
                    uint16_t flags = 0);

}  // namespace brisk::app
