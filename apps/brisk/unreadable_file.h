// Why a file cannot be sent, for the message that names it: the library's transfer result
// (-3) says only that a file could not be opened or read.
#pragma once

#include <optional>
#include <string>

namespace brisk::app {

// The reason `path` cannot be read as a file ("no such file or directory", "permission
// denied", "a folder, not a file"), or nullopt when it can.
std::optional<std::string> whyUnreadable(const std::string& path);

}  // namespace brisk::app
