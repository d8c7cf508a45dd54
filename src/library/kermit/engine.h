// The Kermit transfers of the one engine: a send of any number of files, each under its
// last path part, and a receive of what a sender offers into a folder.
#pragma once

#include <brisklane/platform.h>

#include <cstdint>
#include <string>
#include <vector>

#include "library/xmodem/engine.h"

namespace brisk::kermit {

// Run inside runTransfer: the result code of the transfer (as the YMODEM ones).
int16_t sendFiles(HWND owner, int16_t handle, const std::vector<std::string>& paths,
                  const xmodem::EngineOptions& options);
int16_t receiveFiles(HWND owner, int16_t handle, const std::string& folder,
                     const xmodem::EngineOptions& options);

}  // namespace brisk::kermit
