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
constexpr int kBlockBufferSize = 130;
constexpr int kLongBlockBufferSize = 1026;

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

    int16_t dialPort = kNoDevice;
    char dialCommand[kTextField] = {};
    int16_t dialCountdown = 0;
    char lastResponse[kTextField] = {};
    char responseBuffer[kTextField] = {};

    int16_t transferPort = kNoDevice;
    HWND transferDialog = 0;
    int16_t cancelRequested = 0;
    int16_t readTimedOut = 0;
    int16_t retryCount = 0;
    // Beyond the described record: set once a status query of the transfer's device reports
    // it lost (CE_IOE), so that the engines end at once instead of waiting out their limits.
    int16_t transferLost = 0;
    // Beyond it too: the protocol the other side was found starting instead while a prompt
    // receive invited its sender (SERIAL_PROTOCOL_ZMODEM), -1 when none.
    int16_t farStart = -1;
    DCB savedDcb = {};
    DCB workDcb = {};
    uint8_t blockBuffer[kBlockBufferSize] = {};
    // Beyond the described record: the data of a 1024-byte block and, like blockBuffer, two
    // zero bytes after it that nothing writes.
    uint8_t longBlockBuffer[kLongBlockBufferSize] = {};
    // Beyond the described record: the file of the last YMODEM block 0 received.
    SerialTransferFile lastFile = {};
};

// The one state of the loaded library.
LibraryState& state();

// Copies `text` (null taken as empty) into a fixed field, cut to fit: never writes past
// `size` bytes and always terminates.
void copyToField(char* field, int size, const char* text);

}  // namespace brisk
