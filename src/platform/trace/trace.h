// The trace channel: lines about what the system did and why, for a person finding out
// why a port would not open or a transfer failed. BRISK_TRACE names where they go
// ("stderr", or a file that lines are appended to), optionally followed by ":" and the
// categories wanted ("trace.log:tty,net"); without categories every one is traced. Off
// (no BRISK_TRACE), a trace point costs one test of a bit: the text is made only when its
// category is on.
#pragma once

#include <cstdint>
#include <string>

namespace brisk::platform {

enum class Trace : uint8_t { Comm, Tty, Net, Transfer, Dde };

extern uint32_t traceCategories;  // a bit per Trace; 0 when tracing is off

inline bool tracing(Trace category) {
    return (traceCategories & (1u << static_cast<unsigned>(category))) != 0;
}
// Writes one line: the system time in seconds, the category, the text. (resetTrace, which
// reads BRISK_TRACE again at each system start, is among the hooks of platform/system.h.)
void trace(Trace category, const std::string& text);

}  // namespace brisk::platform
