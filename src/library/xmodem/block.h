// The XMODEM block: control bytes, the layout of a block on the line, and the two checks
// that protect its data bytes (an 8-bit sum or CRC-16/XMODEM).
#pragma once

#include <brisklane/transfer.h>

#include <cstddef>
#include <cstdint>

namespace brisk::xmodem {

// The control bytes, from <brisklane/transfer.h>.
constexpr uint8_t SOH = SERIAL_XMODEM_SOH;  // first byte of a 128-byte block
constexpr uint8_t STX = SERIAL_XMODEM_STX;  // first byte of a 1024-byte block
constexpr uint8_t EOT = SERIAL_XMODEM_EOT;  // end of the file, after the last block was taken
constexpr uint8_t ACK = SERIAL_XMODEM_ACK;  // block (or EOT) accepted
constexpr uint8_t NAK = SERIAL_XMODEM_NAK;  // block rejected; as the invitation: checksum mode
constexpr uint8_t CAN = SERIAL_XMODEM_CAN;  // cancel; a side that cancels sends it twice
constexpr uint8_t CRC_INVITATION = SERIAL_XMODEM_CRC;  // start invitation for CRC mode
constexpr uint8_t SUB = SERIAL_XMODEM_SUB;  // marks the end of the file's data in the last block

constexpr int kBlockData = 128;  // data bytes per block
constexpr int kLongBlockData = 1024;  // data bytes per STX block
// After SOH: the block number, its one's complement and the data.
constexpr int kBlockBody = 2 + kBlockData;
constexpr int kChecksumLength = 1;
constexpr int kCrcLength = 2;
// The longest block on the line: STX, number, complement, 1024 data bytes, two CRC bytes.
constexpr int kLongestFrame = 3 + kLongBlockData + kCrcLength;

// The sum of the 128 data bytes modulo 256.
uint8_t checksum(const uint8_t* data);
// The sum of `count` data bytes modulo 256.
uint8_t checksum(const uint8_t* data, int count);
// The CRC register over `count` bytes (polynomial 0x1021, the message shifted in at the
// bottom): fed with the data followed by two zero bytes (as blockBuffer holds them) it gives
// CRC-16/XMODEM of the data alone.
uint16_t crc16Xmodem(const uint8_t* bytes, uint16_t count);
// The same register carried on over `count` more bytes, for a check fed in pieces.
uint16_t crc16Update(uint16_t reg, const uint8_t* bytes, size_t count);
// Completes a short last block: SUB right after its `count` bytes, then zeros to byte 128.
void padBlock(uint8_t* data, int count);
// The same for a block of `size` data bytes.
void padBlock(uint8_t* data, int count, int size);

}  // namespace brisk::xmodem
