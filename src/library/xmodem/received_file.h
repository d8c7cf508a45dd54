// A file of a batch, made inside the receiving folder under the name its sender gave.
#pragma once

#include <string>

#include <brisklane/platform.h>

namespace brisk::xmodem {

// The name names a place inside the receiving folder: not empty, not absolute, no ".." part.
bool nameStaysInside(const std::string& name);
// The name holds a byte that would act on a terminal or split a line: below 0x20, 0x7F,
// or a C1 control written in UTF-8 (0xC2 0x80 to 0xC2 0x9F).
bool nameHasControls(const std::string& name);
// Each such byte (a C1 control's two bytes) becomes '_'.
std::string mapControls(const std::string& name);

enum class Created { Made, Failed, Refused };

// Creates `folder`/`name` into `file` (its path in `path`): Refused for a name that would
// leave the folder, or that holds a control byte unless `mapNames` (the controls then
// become '_'); Failed when the file cannot be made, or exists and `replace` is false.
Created createReceivedFile(const std::string& folder, const std::string& name, bool replace,
                           bool mapNames, std::string& path, HFILE& file);

}  // namespace brisk::xmodem
