// A receive by the overwrite rule of receive_target.h, for brisk receive and for a receive
// inside brisk term: one file through a temporary file beside it, or a YMODEM or ZMODEM
// batch through a temporary folder inside the batch's folder (a ZMODEM receive that resumes
// goes straight into the folder).
#pragma once

#include <brisklane/console_desktop.hpp>

#include <cstdint>
#include <functional>
#include <string>

#include "receive_target.h"
#include "transfer_protocol.h"

namespace brisk::app {

// Receives into `target` (the file; for a batch, the folder, its names' control bytes
// written '_' under `mapNames`) and commits or discards what arrived. The library's result, -3 when the target could not be prepared or a file not
// committed; what there is to tell goes to `tell`, a line at a time.
int16_t receiveByRule(ConsoleDesktop& desktop, const ProtocolChoice& choice, int16_t handle,
                      const std::string& target, const OverwriteRule& rule, bool mapNames,
                      const std::function<void(const std::string&)>& tell);

}  // namespace brisk::app
