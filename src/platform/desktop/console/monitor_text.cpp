#include "platform/desktop/console/monitor_text.h"

#include <brisklane/monitor_lines.h>
#include <brisklane/transfer.h>

#include <array>
#include <sstream>

namespace brisk::console {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";
constexpr uint8_t kSoh = SERIAL_XMODEM_SOH;  // a block of 128 data bytes
constexpr uint8_t kStx = SERIAL_XMODEM_STX;  // a block of 1024
constexpr uint8_t kEot = SERIAL_XMODEM_EOT;
constexpr uint8_t kNak = SERIAL_XMODEM_NAK;  // the invitation to checksum blocks (or a refusal)
constexpr uint8_t kCan = SERIAL_XMODEM_CAN;
constexpr uint8_t kCrcInvitation = SERIAL_XMODEM_CRC;
constexpr size_t kBlockHead = 3;      // header, number, complement
constexpr size_t kLongestRun = 1100;  // a 1 KB block, its check and answer, with room to spare
const std::string kZeroLine = SERIAL_MONITOR_ZERO_LINE;

// The monitor's names for control bytes, needed here to tell which lines stand for one byte.
const std::array<const char*, 32> kControlNames = SERIAL_MONITOR_CONTROL_NAMES;

bool startsABlock(uint8_t byte) {
    return byte == kSoh || byte == kStx || byte == kEot || byte == kCan;
}

std::string hexPair(uint8_t byte) { return {kHex[byte >> 4], kHex[byte & 0x0F]}; }

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string runLine(const std::vector<uint8_t>& run) {
    std::string out = "#";
    for (const uint8_t byte : run) out += " " + hexPair(byte);
    return out;
}

std::string unescaped(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
            const int high = hexDigit(text[i + 2]);
            const int low = hexDigit(text[i + 3]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += 3;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// "[   12.345] " at the start of a written line.
std::string withoutStamp(const std::string& text) {
    if (text.empty() || text[0] != '[') return text;
    const size_t close = text.find("] ");
    return close == std::string::npos ? text : text.substr(close + 2);
}

}  // namespace

std::string escapedLine(const std::string& line) {
    std::string out;
    for (size_t i = 0; i < line.size(); ++i) {
        const auto byte = static_cast<unsigned char>(line[i]);
        const bool marker = i == 0 && (byte == '#' || byte == '[');
        if (byte >= 0x20 && byte < 0x7F && byte != '\\' && !marker) {
            out += line[i];
        } else {
            out += "\\x" + hexPair(byte);
        }
    }
    return out;
}

std::optional<uint8_t> byteOfLine(const std::string& line) {
    if (line == kZeroLine) return uint8_t{0};
    if (line.size() == 1) return static_cast<uint8_t>(line[0]);
    for (size_t byte = 0; byte < kControlNames.size(); ++byte) {
        if (kControlNames[byte] != nullptr && line == kControlNames[byte]) {
            return static_cast<uint8_t>(byte);
        }
    }
    return std::nullopt;
}

std::string lineOfByte(uint8_t byte) {
    if (byte == 0) return kZeroLine;
    if (byte < kControlNames.size() && kControlNames[byte] != nullptr) return kControlNames[byte];
    return std::string(1, static_cast<char>(byte));
}

ByteRuns::Written ByteRuns::add(const std::string& line) {
    Written out;
    const std::optional<uint8_t> byte = byteOfLine(line);
    if (!byte) {
        out.run = flush();
        out.line = escapedLine(line);
        return out;
    }
    // A block's header starts a run, unless it is one of the block's own bytes.
    const bool inBlock = !run_.empty() && run_.size() < blockLength(run_[0]);
    if (!inBlock) noteOutsideBlock(*byte);
    if ((startsABlock(*byte) && !inBlock) || run_.size() >= kLongestRun) out.run = flush();
    run_.push_back(*byte);
    return out;
}

// The receiver's invitation sets the check: 'C' asks for a CRC (also the YMODEM invitation
// after block 0), NAK before a transfer's first block for a checksum; a NAK after a block
// refuses it and changes nothing. After EOT the next file may be invited afresh.
void ByteRuns::noteOutsideBlock(uint8_t byte) {
    if (byte == kSoh || byte == kStx) {
        invited_ = false;
    } else if (byte == kEot) {
        invited_ = true;
    } else if (byte == kCrcInvitation) {
        checkBytes_ = 2;
    } else if (byte == kNak && invited_) {
        checkBytes_ = 1;
    }
}

size_t ByteRuns::blockLength(uint8_t header) const {
    if (header == kSoh) return kBlockHead + 128 + checkBytes_;
    if (header == kStx) return kBlockHead + 1024 + checkBytes_;
    return 0;
}

std::optional<std::string> ByteRuns::flush() {
    if (run_.empty()) return std::nullopt;
    // A lone byte reads best as the line it is.
    std::string out = run_.size() == 1 ? escapedLine(lineOfByte(run_[0])) : runLine(run_);
    run_.clear();
    return out;
}

std::vector<std::string> linesOfLog(const std::string& log) {
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string written; std::getline(in, written);) {
        const std::string text = withoutStamp(written);
        if (text.rfind('#', 0) != 0) {
            lines.push_back(unescaped(text));
            continue;
        }
        for (size_t i = 1; i + 2 < text.size(); i += 3) {
            const int high = hexDigit(text[i + 1]);
            const int low = hexDigit(text[i + 2]);
            if (text[i] != ' ' || high < 0 || low < 0) break;
            lines.push_back(lineOfByte(static_cast<uint8_t>(high * 16 + low)));
        }
    }
    return lines;
}

}  // namespace brisk::console
