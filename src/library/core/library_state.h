// LibraryState: what every subsystem of the library shares, once per loaded library, from
// load to unload. Each subsystem keeps its own state beside it (DdeLink, DialState,
// TransferState, LineErrors); the values at load are the member initialisers, and start-up
// sets the fields it names (see startup.cpp).
#pragma once

#include <brisklane/comm.h>
#include <brisklane/platform.h>

#include <cstdint>

namespace brisk {

constexpr int16_t kNoDevice = -1;
constexpr int kPortCount = 4;
constexpr int kTextField = 32;  // commandText, dialCommand, lastResponse, responseBuffer

struct PortSlot {
    int16_t portHandle = kNoDevice;  // device handle, -1 when not open through the library
    int16_t notifyThreshold = 0;     // bytes awaited before the client is told; 1+ once set
    // Beyond the described record: the size of the receive queue the port was opened with,
    // which a windowed receive keeps the packets in flight within.
    int16_t receiveQueue = 0;
};

struct LibraryState {
    HINSTANCE instanceHandle = 0;
    int16_t monitorEnabled = 0;
    HWND mainWindow = 0;
    HWND monitorList = 0;
    uint32_t textExtent = 0;
    int16_t busy = 0;
    int16_t currentPort = kNoDevice;
    HWND notifyWindow = 0;
    uint16_t notifyMessage = 0;

    PortSlot PortTable[kPortCount];

    // The line state being built: by a port's opening, and by a transfer from the state it
    // saved. Fields the settings text does not name keep what the last user left in them.
    DCB workDcb = {};
};

// The one state of the loaded library.
LibraryState& state();

// Copies `text` (null taken as empty) into a fixed field, cut to fit: never writes past
// `size` bytes and always terminates.
void copyToField(char* field, int size, const char* text);

}  // namespace brisk
