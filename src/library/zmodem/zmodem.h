// The ZMODEM engine: a session of any number of files, streamed in data subpackets that
// the receiver answers only where the sender asks (or where its buffer is full), errors
// mended by the receiver naming the position to go on from (ZRPOS).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <brisklane/platform.h>

#include "library/xmodem/engine.h"

namespace brisk::zmodem {

// lrzsz's defaults: a header or a byte of a subpacket awaited 10 s, 10 tries.
constexpr uint32_t kWait = 10000;
constexpr int kTries = 10;
// A ZRQINIT repeated this soon after our ZRINIT went out crossed it on the line: the answer
// is on its way, and a second one would make the sender offer its file twice. A sender
// that reads a ZRINIT after its offer waits this long for the answer behind it before it
// offers again.
constexpr uint32_t kCrossing = 500;
// Bytes before a header that do not start one; beyond them the read counts as an error.
constexpr size_t kGarbageLimit = 1400;

// Sends `paths` under their last path parts. Run inside runTransfer: the result code.
int16_t sendFiles(HWND owner, int16_t handle, const std::vector<std::string>& paths,
                  const xmodem::EngineOptions& options);
// Receives a session into the folder `folder`.
int16_t receiveFiles(HWND owner, int16_t handle, const char* folder, const xmodem::EngineOptions& options);

// Cancels from this side: eight CANs, then eight backspaces to wipe them off a terminal.
void sendCancel(int16_t handle);

}  // namespace brisk::zmodem
