// A file of a batch, made inside the receiving folder under the name its sender gave.
#pragma once

#include <string>

#include <brisklane/platform.h>

namespace brisk::xmodem {

// The name names a place inside the receiving folder: not empty, not absolute, no ".." part.
bool nameStaysInside(const std::string& name);

enum class Created { Made, Failed, Refused };

// Creates `folder`/`name` into `file` (its path in `path`): Refused for a name that would
// leave the folder, Failed when the file cannot be made or exists and `replace` is false.
Created createReceivedFile(const std::string& folder, const std::string& name, bool replace,
                           std::string& path, HFILE& file);

}  // namespace brisk::xmodem
