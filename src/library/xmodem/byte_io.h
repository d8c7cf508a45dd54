// The byte primitives through which the transfer engines touch the device. The exported
// calls' engines go one device call per byte, every byte written (and every byte read with
// a time limit) logged in monitor mode as a line of its own, and poll for answers every
// 50 ms. The extended transfer moves whole blocks per call and takes an answer the moment
// it arrives; what it writes is logged the same way.
#pragma once

#include <cstdint>
#include <vector>

namespace brisk::xmodem {

// How a wait for the other side's bytes passes the time.
enum class AnswerWait {
    Paced,   // look every 50 ms, pumping messages in between (the exported calls' timing)
    Prompt,  // pump or idle on the system until the byte is there: no poll period
};

// Bytes in the receive queue; 0 for a negative handle. A device found lost marks the
// transfer lost (transferLost).
uint16_t bytesWaiting(int16_t handle);
// The next byte of the receive queue, 0 when none was there (its line error collected);
// -1 for a negative handle.
int16_t readByte(int16_t handle);
// A byte within `ms`; -1 (and readTimedOut set) when none came in time, a cancel was
// requested or the device is lost. The paced wait polls every 50 ms while pumping
// messages. With the prompt wait the limit counts from when the transmit queue last
// shrank, so that an answer is awaited for the full limit once what was sent has left, at
// any line rate.
int16_t readByteWithin(int16_t handle, uint32_t ms, AnswerWait wait);
// Sends the low 8 bits of `value`; 1 when the device took the byte, else 0.
int16_t writeByte(int16_t handle, uint16_t value);
// Sends `count` bytes, as many per call as the transmit queue takes, waiting promptly for
// room; gives up when the queue takes nothing for 5 s or the device is lost. The count sent.
int writeBytes(int16_t handle, const uint8_t* bytes, int count);
// Reads `count` bytes into `out` as they arrive, until `gapMs` pass without a byte, a
// cancel is requested or the device is lost. The count read.
int readBytes(int16_t handle, uint8_t* out, int count, uint32_t gapMs);
// Reads what the receive queue holds, up to `count` bytes, into `out`; when it holds nothing,
// waits promptly up to `ms` for a byte. With 0 it neither waits nor asks the device's status,
// so that a streaming engine may look between its writes at no cost. The count read, 0 when
// nothing came in time, a cancel was requested or the device is lost.
int readAvailable(int16_t handle, uint8_t* out, int count, uint32_t ms);
// Reads and drops what arrives until the line has been quiet a moment (at most 5 s, less
// when the device is lost): the rest of a bad block that is still on its way.
void dropUntilQuiet(int16_t handle, AnswerWait wait);
// Reads and drops what is in the receive queue now, without waiting: what the other side
// said before it was asked, kept in `dropped` when given. The last byte dropped, -1 when
// there was none.
int16_t dropWaiting(int16_t handle, std::vector<uint8_t>* dropped = nullptr);
// Drops what the receive queue holds already, asking the device for nothing (no system
// call): what the last wait for an answer took in beside that answer.
void dropReceived(int16_t handle);
// Cancels from this side: CAN twice.
void sendCancel(int16_t handle);
// The receiver's answer to a bad or missing block (NAK or CAN): counts the error, throws
// away what is left of the block, shows the count, sends the code and lets the line settle.
// With the prompt wait the rest of the block is let in and dropped until the line has been
// quiet a moment, and the answer goes out then, with no pause after it.
void replyError(uint8_t code, AnswerWait wait = AnswerWait::Paced);

}  // namespace brisk::xmodem
