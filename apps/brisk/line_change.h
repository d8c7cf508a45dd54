// A change of the line typed in brisk term's session: any of a rate ("115200"), a framing
// of data bits, parity and stop bits ("7E1", "8N1.5") and a flow control ("none",
// "rtscts", "xonxoff", "dtrdsr"), in any order, separated by spaces. Each setting goes to
// the device through SetCommState in that order; the first the device refuses ends the
// change, and the line goes back to what it was.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace brisk::app {

struct LineChange {
    std::optional<uint32_t> rate;
    std::optional<uint8_t> dataBits;
    std::optional<uint8_t> parity;    // NOPARITY..SPACEPARITY
    std::optional<uint8_t> stopBits;  // ONESTOPBIT, ONE5STOPBITS, TWOSTOPBITS
    std::optional<std::string> flow;
};

// The change `text` asks for; nullopt with `error` set ("not a rate the driver can carry:
// 0", "not a line setting: 9X1") for a word that is none of them, or for nothing at all.
std::optional<LineChange> parseLineChange(const std::string& text, std::string& error);

// Applies `change` to the open device `handle`; DTR and RTS stay as `dtr` and `rts` say.
// "" when the device took all of it, else which setting it refused ("the device refused
// 7 data bits"), with the line as it was before.
std::string applyLineChange(int16_t handle, const LineChange& change, bool dtr, bool rts);

}  // namespace brisk::app
