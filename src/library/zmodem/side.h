// What both ends of a ZMODEM session hold: the device, the reader of what arrives, the
// encoder of what goes out, and the checks every wait makes (a cancel asked for here, a
// lost device).
#pragma once

#include <brisklane/transfer.h>

#include <cstdint>

#include "library/zmodem/frame.h"
#include "library/zmodem/line_reader.h"

namespace brisk::zmodem {

// The result codes of the transfer calls (transfer.h) as the engine uses them.
constexpr int16_t kDone = SERIAL_TRANSFER_OK;
constexpr int16_t kFileFailed = SERIAL_TRANSFER_FILE_ERROR;
constexpr int16_t kCancelledHere = SERIAL_TRANSFER_CANCELLED;
constexpr int16_t kCancelledThere = SERIAL_TRANSFER_PEER_CANCELLED;
constexpr int16_t kFailed = SERIAL_TRANSFER_TIMED_OUT;
constexpr int16_t kNameRefused = SERIAL_TRANSFER_NAME_REFUSED;

class Side {
public:
    explicit Side(int16_t handle) : handle_(handle), line_(handle) {}

protected:
    // Each sends at once; false when the device did not take it all.
    bool sendHex(const Header& header);
    bool sendBinary(const Header& header);
    // A binary header and one subpacket, in one write.
    bool sendWithData(const Header& header, const uint8_t* data, size_t count, uint8_t end);
    bool flush();
    // The result that ends the run now, or 0 to go on: a cancel asked for here (the far end
    // is told), a lost device.
    int16_t stopped();
    void countError();
    // Shows the position reached in the progress dialog, in KB rounded up, as Kermit does:
    // a file's last part counts, so a whole file shows its whole size.
    void showPosition(uint32_t position);

    int16_t handle_;
    LineReader line_;
    Encoder out_;
    bool crc32_ = false;  // the binary headers and subpackets this side sends carry CRC-32
    uint32_t shownKb_ = 0xFFFFFFFF;
    unsigned calls_ = 0;
};

}  // namespace brisk::zmodem
