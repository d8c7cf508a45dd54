#include "library/monitor/control_names.h"

#include <brisklane/monitor_lines.h>

namespace brisk {
namespace {

// ControlNameTable, as <brisklane/monitor_lines.h> publishes it.
constexpr const char* ControlNameTable[32] = SERIAL_MONITOR_CONTROL_NAMES;

}  // namespace

const char* controlName(uint8_t byte) { return byte < 32 ? ControlNameTable[byte] : nullptr; }

}  // namespace brisk
