// The line settings of an open: the mode text given to BuildCommDCB and the stop-bit code.
#pragma once

#include <brisklane/comm.h>

#include <cstdint>
#include <string>

namespace brisk {

// "COM1".."COM4" for the port numbers 1..4, "" for any other.
const char* portDeviceName(int16_t port);
// "COMk:baud,parity,data,stop", for example "COM1:9600,n,8,1"; for a port outside 1..4 the
// text has no device part. Values outside the tables take the defaults (2400, n, 7, 1).
std::string lineSettingsText(int16_t port, int32_t baud, char parityLetter, int16_t dataBits,
                             int16_t stopCode);
// StopBits for a stop code: 2 is one and a half, 3 is two, anything else one.
BYTE stopBitsCode(int16_t stopCode);

}  // namespace brisk
