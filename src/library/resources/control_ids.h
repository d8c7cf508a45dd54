// The ids of the controls that the library's dialog procedures address, shared by the
// templates (resources/*.cpp) and the procedures (modem/, ports/, xmodem/). The other
// controls of a template have the id -1.
#pragma once

#include <cstdint>

namespace brisk::resources {

// "XMODEM", the transfer's progress dialog.
constexpr int16_t kFileItem = 101;     // the file path as the client gave it
constexpr int16_t kBlocksItem = 102;   // block being sent, or expected next
constexpr int16_t kRetriesItem = 103;  // retryCount
constexpr int16_t kMethodItem = 105;   // "Checksum" or "CRC"

// "DIALING", the dial's countdown.
constexpr int16_t kCountdownField = 1002;
constexpr int16_t kNumberField = 1003;
constexpr int16_t kPortField = 1004;

// "ERRORCOUNT", the line-error counts: a count per kind (no control has the id 207), and
// the button that sets them to zero.
constexpr int16_t kModeNotSupportedCount = 201;
constexpr int16_t kBreakCount = 202;
constexpr int16_t kCtsTimeoutCount = 203;
constexpr int16_t kDsrTimeoutCount = 204;
constexpr int16_t kFramingCount = 205;
constexpr int16_t kOverrunCount = 206;
constexpr int16_t kReceiveOverflowCount = 208;
constexpr int16_t kParityCount = 209;
constexpr int16_t kTransmitFullCount = 210;
constexpr int16_t kZeroButton = 1001;

}  // namespace brisk::resources
