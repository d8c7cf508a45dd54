// Building a monitor line from bytes and adding it to the list.
#include <brisklane/monitor_lines.h>

#include <cstring>

#include "library/core/library_state.h"
#include "library/monitor/control_names.h"
#include "library/monitor/monitor.h"

namespace brisk {
namespace {

constexpr uint32_t kLongestName = 5;

void addLine(const char* line) {
    SendMessage(state().monitorList, LB_ADDSTRING, 0, FarPointer(line));
}

}  // namespace

void logTraffic(const void* bytes, uint32_t count) {
    if (state().monitorList == 0) return;
    const auto* data = static_cast<const uint8_t*>(bytes);
    uint32_t n = 0;
    if (data != nullptr) {
        while (n < count && data[n] != 0) ++n;
    }
    if (n == 0) {
        addLine(SERIAL_MONITOR_ZERO_LINE);
        return;
    }
    // Sized for the worst case, so the line is built in one pass without growing.
    const uint64_t size = static_cast<uint64_t>(n) * kLongestName + 1;
    if (size > UINT32_MAX) return;
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<DWORD>(size));
    if (block == 0) return;
    auto* line = static_cast<char*>(GlobalLock(block));
    if (line != nullptr) {
        char* end = line;
        for (uint32_t i = 0; i < n; ++i) {
            if (const char* name = controlName(data[i])) {
                const size_t length = std::strlen(name);
                std::memcpy(end, name, length);
                end += length;
            } else {
                *end++ = static_cast<char>(data[i]);
            }
        }
        addLine(line);
        GlobalUnlock(block);
    }
    GlobalFree(block);
}

void logText(const char* text) {
    logTraffic(text, text != nullptr ? static_cast<uint32_t>(std::strlen(text)) : 0);
}

void logByte(uint8_t byte) { logTraffic(&byte, 1); }

}  // namespace brisk
