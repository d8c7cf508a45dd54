#include "library/ports/line_settings.h"

namespace brisk {
namespace {

const char* baudPart(int32_t baud) {
    switch (baud) {
        case 110:
            return "110,";
        case 300:
            return "300,";
        case 600:
            return "600,";
        case 1200:
            return "1200,";
        case 2400:
            return "2400,";
        case 4800:
            return "4800,";
        case 9600:
            return "9600,";
        case 14400:
            return "14400,";
        case 19200:
            return "19200,";
        case 38400:
            return "38400,";
        case 56000:
            return "56000,";
        case 128000:
            return "128000,";
        case 256000:
            return "256000,";
        default:
            return "2400,";
    }
}

// Upper case only: a lower-case letter gives no parity.
const char* parityPart(char letter) {
    switch (letter) {
        case 'E':
            return "e,";
        case 'M':
            return "m,";
        case 'O':
            return "o,";
        case 'S':
            return "s,";
        default:
            return "n,";
    }
}

const char* dataBitsPart(int16_t dataBits) { return dataBits == 8 ? "8," : "7,"; }

const char* stopBitsPart(int16_t stopCode) {
    switch (stopCode) {
        case 2:
            return "1.5";
        case 3:
            return "2";
        default:
            return "1";
    }
}

}  // namespace

const char* portDeviceName(int16_t port) {
    switch (port) {
        case 1:
            return "COM1";
        case 2:
            return "COM2";
        case 3:
            return "COM3";
        case 4:
            return "COM4";
        default:
            return "";
    }
}

std::string lineSettingsText(int16_t port, int32_t baud, char parityLetter, int16_t dataBits,
                             int16_t stopCode) {
    std::string text = portDeviceName(port);
    if (!text.empty()) text += ':';
    text += baudPart(baud);
    text += parityPart(parityLetter);
    text += dataBitsPart(dataBits);
    text += stopBitsPart(stopCode);
    return text;
}

BYTE stopBitsCode(int16_t stopCode) {
    switch (stopCode) {
        case 2:
            return ONE5STOPBITS;
        case 3:
            return TWOSTOPBITS;
        default:
            return ONESTOPBIT;
    }
}

}  // namespace brisk
