// The protocol of brisk send and brisk receive: XMODEM, XMODEM-1K, YMODEM or Kermit with
// answers taken the moment they arrive (the library's extended transfer), or --paced, the
// steps of the library's exported XMODEM calls with their 50 ms answer polling.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <string>
#include <vector>

namespace brisk::app {

struct ProtocolChoice {
    std::string protocol = "xmodem";  // xmodem, xmodem-1k, ymodem or kermit
    bool paced = false;

    // Several files under their names, received into a folder.
    bool batch() const { return protocol == "ymodem" || protocol == "kermit"; }
};

// --protocol and --paced.
void addProtocolOptions(CLI::App& command, ProtocolChoice& choice);

// Sends `files` (one unless YMODEM or Kermit): SERIALXMODEMTRANSMIT for paced XMODEM, else the
// extended transfer. The library's result.
int16_t sendFiles(const ProtocolChoice& choice, int16_t handle, const std::vector<std::string>& files);
// Receives into `path` (a file; the folder of the batch for YMODEM and Kermit, where a
// file that exists is refused).
int16_t receiveInto(const ProtocolChoice& choice, int16_t handle, const std::string& path);

}  // namespace brisk::app
