// Single-byte access at I/O port addresses, apart from the serial devices.
#include <brisklane/platform_control.hpp>
#include <brisklane/serial.h>

#include <string>

#include "library/core/library_state.h"
#include "library/monitor/monitor.h"

using namespace brisk;

namespace {

// Under the real clock an unnamed port is answered by the simulated space: the monitor
// says so once.
void logIoSpaceNote() {
    const std::string note = takeIoSpaceNote();
    if (!note.empty()) logText(note.c_str());
}

}  // namespace

extern "C" int16_t SERIALLOWLEVELREAD(int16_t ioAddress, char* text) {
    const BYTE value = _inp(static_cast<WORD>(ioAddress));
    if (text != nullptr) {
        text[0] = static_cast<char>(value);
        text[1] = '\0';
    }
    if (state().monitorEnabled) {
        logIoSpaceNote();
        logByte(value);
    }
    return value;
}

extern "C" int16_t SERIALLOWLEVELWRITE(int16_t ioAddress, const char* text) {
    if (text == nullptr) text = "";
    _outp(static_cast<WORD>(ioAddress), static_cast<BYTE>(text[0]));
    if (state().monitorEnabled) {
        logIoSpaceNote();
        logText(text);
    }
    return 1;
}
