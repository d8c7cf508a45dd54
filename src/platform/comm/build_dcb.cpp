// BuildCommDCB: a mode text "COMk:baud,parity,data,stop" read into a DCB.
#include <brisklane/comm.h>

#include <cctype>
#include <cstring>
#include <optional>

#include "platform/comm/call_faults.h"
#include "platform/comm/driver_entry.h"

namespace brisk::platform {
namespace {

constexpr char kXon = 0x11;
constexpr char kXoff = 0x13;

// A cursor over the text that skips blanks before each field, as a mode text allows.
class ModeText {
public:
    // Keeps only the pointer, so the text must be NUL-terminated and outlive the cursor.
    explicit ModeText(const char* text) : p_(text) {}

    // The next character, either case, after blanks.
    bool literal(char c) {
        skipBlanks();
        return exact(c);
    }
    // The next character, either case, with nothing between.
    bool exact(char c) {
        // Only the text's side is lowered, so `c` must be given in lower case. A mismatch leaves
        // the cursor where it was, and the terminator matches none of the characters parse asks
        // for, which keeps the cursor inside the text.
        if (std::tolower(static_cast<unsigned char>(*p_)) != c) return false;
        ++p_;
        return true;
    }
    std::optional<uint32_t> number() {
        skipBlanks();
        if (!std::isdigit(static_cast<unsigned char>(*p_))) return std::nullopt;
        uint32_t value = 0;
        while (std::isdigit(static_cast<unsigned char>(*p_))) {
            value = value * 10 + static_cast<uint32_t>(*p_++ - '0');
            // Checked after each digit: the value is at most 100,000,000 before the next
            // multiplication, so it reaches at most 1,000,000,009 and cannot wrap 32 bits.
            if (value > 100'000'000) return std::nullopt;
        }
        return value;
    }
    std::optional<char> letter() {
        skipBlanks();
        if (!std::isalpha(static_cast<unsigned char>(*p_))) return std::nullopt;
        return static_cast<char>(std::tolower(static_cast<unsigned char>(*p_++)));
    }
    bool atEnd() {
        skipBlanks();
        return *p_ == '\0';
    }

private:
    void skipBlanks() {
        while (*p_ == ' ' || *p_ == '\t') ++p_;
    }
    const char* p_;
};

std::optional<BYTE> parityCode(char letter) {
    switch (letter) {
        case 'n':
            return NOPARITY;
        case 'o':
            return ODDPARITY;
        case 'e':
            return EVENPARITY;
        case 'm':
            return MARKPARITY;
        case 's':
            return SPACEPARITY;
        default:
            return std::nullopt;
    }
}

// "1", "1.5" or "2".
std::optional<BYTE> stopBitsCode(ModeText& text) {
    const std::optional<uint32_t> whole = text.number();
    // When no point follows, exact leaves the cursor in place and the 1 stands alone. For "2.5"
    // the ".5" stays unread, and parse refuses it at its atEnd check.
    if (whole == 1u && text.exact('.')) {
        return text.number() == 5u ? std::optional<BYTE>(ONE5STOPBITS) : std::nullopt;
    }
    if (whole == 1u) return ONESTOPBIT;
    if (whole == 2u) return TWOSTOPBITS;
    return std::nullopt;
}

// The fields of the text, or nothing when any of it cannot be read.
std::optional<DCB> parse(const char* source, DCB dcb) {
    // `dcb` is a copy of the caller's block, so fields the text does not set keep their values and
    // a refused text changes nothing. "COM2:9600,e,7,1.5" gives Id 1, BaudRate 9600, EVENPARITY,
    // ByteSize 7 and ONE5STOPBITS.
    ModeText text(source);
    if (!text.literal('c') || !text.exact('o') || !text.exact('m')) return std::nullopt;
    const std::optional<uint32_t> port = text.number();
    if (!port || *port < 1 || *port > kPorts || !text.literal(':')) return std::nullopt;

    const std::optional<uint32_t> rate = text.number();
    // Zero covers a missing number, a rate of 0 and a high rate without a code, so one test
    // refuses all three.
    const WORD field = rate ? CommBaudField(*rate) : 0;
    if (field == 0 || !text.literal(',')) return std::nullopt;

    const std::optional<char> letter = text.letter();
    const std::optional<BYTE> parity = letter ? parityCode(*letter) : std::nullopt;
    if (!parity || !text.literal(',')) return std::nullopt;

    const std::optional<uint32_t> dataBits = text.number();
    if (!dataBits || *dataBits < 5 || *dataBits > 8 || !text.literal(',')) return std::nullopt;

    const std::optional<BYTE> stopBits = stopBitsCode(text);
    if (!stopBits || !text.atEnd()) return std::nullopt;

    // Ids count from 0, as the handles from OpenComm do.
    dcb.Id = static_cast<BYTE>(*port - 1);
    dcb.BaudRate = field;
    dcb.Parity = *parity;
    dcb.ByteSize = static_cast<BYTE>(*dataBits);
    dcb.StopBits = *stopBits;
    dcb.fBinary = 1;
    dcb.XonChar = kXon;
    dcb.XoffChar = kXoff;
    return dcb;
}

}  // namespace
}  // namespace brisk::platform

int16_t BuildCommDCB(const char* text, DCB* dcb) {
    using namespace brisk::platform;
    enterDriver();
    if (text == nullptr || dcb == nullptr) return -1;
    // Asked after the null checks, so a call with a null argument uses up no counted failure.
    if (failingCall(brisk::sim::CommCall::BuildDcb)) return -1;
    const std::optional<DCB> built = parse(text, *dcb);
    if (!built) return -1;
    *dcb = *built;
    return 0;
}
