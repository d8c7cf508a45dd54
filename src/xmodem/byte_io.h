// The byte primitives through which both transfer engines touch the device: one device
// call per byte, every byte written (and every byte read with a time limit) logged in
// monitor mode as a line of its own.
#pragma once

#include <cstdint>

namespace brisk::xmodem {

// Bytes in the receive queue; 0 for a negative handle.
uint16_t bytesWaiting(int16_t handle);
// The next byte of the receive queue, 0 when none was there (its line error collected);
// -1 for a negative handle.
int16_t readByte(int16_t handle);
// A byte within `seconds`, polling every 50 ms while pumping messages; -1 (and
// readTimedOut set) when none came in time or a cancel was requested.
int16_t readByteTimed(int16_t handle, int16_t seconds);
// Sends the low 8 bits of `value`; 1 when the device took the byte, else 0.
int16_t writeByte(int16_t handle, uint16_t value);
// Cancels from this side: CAN twice.
void sendCancel(int16_t handle);
// The receiver's answer to a bad or missing block (NAK or CAN): counts the error, throws
// away what is left of the block, shows the count, sends the code and lets the line settle.
void replyError(uint8_t code);

}  // namespace brisk::xmodem
