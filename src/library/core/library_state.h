// LibraryState: every variable of the library, once per loaded library, from load to unload.
// Each subsystem reads and writes its own fields; the values at load are the member
// initialisers below, and start-up sets the fields it names (see startup.cpp).
#pragma once

#include <brisklane/comm.h>
#include <brisklane/platform.h>
#include <brisklane/transfer.h>

#include <cstdint>
#include <vector>

namespace brisk {

constexpr int16_t kNoDevice = -1;
constexpr int kPortCount = 4;
constexpr int kTextField = 32;  // commandText, dialCommand, lastResponse, responseBuffer

struct PortSlot {
    int16_t portHandle = kNoDevice;  // device handle, -1 when not open through the library
    int16_t notifyThreshold = 0;     // bytes awaited before the client is told; 1+ once set
};

struct ErrorCounters {
    int16_t modeNotSupported = 0;
    int16_t breakConditions = 0;
    int16_t ctsTimeouts = 0;
    int16_t dsrTimeouts = 0;
    int16_t framingErrors = 0;
    int16_t overruns = 0;
    int16_t receiveOverflows = 0;
    int16_t parityErrors = 0;
    int16_t transmitQueueFull = 0;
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

    int16_t errorCounting = 0;
    ErrorCounters errorCounters;
    COMSTAT comStat = {};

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
