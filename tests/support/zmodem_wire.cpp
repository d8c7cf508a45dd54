#include "support/zmodem_wire.h"

#include <cstdio>

namespace brisk::test::zmodem_wire {

namespace {

int hexDigit(uint8_t c) {
    c &= 0x7F;
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads escaped bytes from `at` on: a data byte (0-255), 0x100 | end code for a frame end,
// -1 when the stream ends or the escape means nothing.
int unescaped(const std::vector<uint8_t>& stream, size_t& at) {
    while (at < stream.size()) {
        const uint8_t b = stream[at++];
        if (flowControl(b)) continue;
        if (b != kZdle) return b;
        while (at < stream.size() && flowControl(stream[at])) ++at;
        if (at == stream.size()) return -1;
        const uint8_t c = stream[at++];
        if (c >= kEndE && c <= kEndW) return 0x100 | c;
        if (c == 'l') return 0x7F;
        if (c == 'm') return 0xFF;
        if ((c & 0x60) == 0x40) return c ^ 0x40;
        return -1;
    }
    return -1;
}

}  // namespace

uint16_t crc16(const std::vector<uint8_t>& bytes) {
    uint16_t reg = 0;
    for (const uint8_t b : bytes) {
        reg ^= static_cast<uint16_t>(b << 8);
        for (int i = 0; i < 8; ++i) reg = static_cast<uint16_t>((reg & 0x8000) ? (reg << 1) ^ 0x1021 : reg << 1);
    }
    return reg;
}

uint32_t crc32(const std::vector<uint8_t>& bytes) {
    uint32_t reg = 0xFFFFFFFF;
    for (const uint8_t b : bytes) {
        reg ^= b;
        for (int i = 0; i < 8; ++i) reg = (reg & 1) ? (reg >> 1) ^ 0xEDB88320 : reg >> 1;
    }
    return ~reg;
}

std::vector<uint8_t> fourBytes(uint32_t value) {
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
            static_cast<uint8_t>(value >> 24)};
}

std::vector<uint8_t> checkOf(const std::vector<uint8_t>& covered, bool wide) {
    if (wide) return fourBytes(crc32(covered));
    const uint16_t crc = crc16(covered);
    return {static_cast<uint8_t>(crc >> 8), static_cast<uint8_t>(crc)};
}

bool flowControl(uint8_t b) { return (b & 0x7F) == 0x11 || (b & 0x7F) == 0x13; }

void put(std::vector<uint8_t>& out, uint8_t b, bool escapeAll) {
    const uint8_t low = b & 0x7F;
    if (low == kZdle || low == 0x10 || low == 0x11 || low == 0x13 || (escapeAll && (b & 0x60) == 0)) {
        out.push_back(kZdle);
        out.push_back(b ^ 0x40);
        return;
    }
    out.push_back(b);
}

std::vector<uint8_t> hexHeader(uint8_t type, uint32_t value) {
    std::vector<uint8_t> body = {type};
    const std::vector<uint8_t> v = fourBytes(value);
    body.insert(body.end(), v.begin(), v.end());
    const uint16_t crc = crc16(body);
    body.push_back(static_cast<uint8_t>(crc >> 8));
    body.push_back(static_cast<uint8_t>(crc));
    std::vector<uint8_t> out = {kPad, kPad, kZdle, 'B'};
    for (const uint8_t b : body) {
        char text[3];
        std::snprintf(text, sizeof text, "%02x", b);
        out.insert(out.end(), text, text + 2);
    }
    out.insert(out.end(), {'\r', '\n'});
    return out;
}

std::vector<uint8_t> binaryHeader(uint8_t type, uint32_t value, bool wide, bool escapeAll) {
    std::vector<uint8_t> body = {type};
    const std::vector<uint8_t> v = fourBytes(value);
    body.insert(body.end(), v.begin(), v.end());
    std::vector<uint8_t> out = {kPad, kZdle, static_cast<uint8_t>(wide ? 'C' : 'A')};
    const std::vector<uint8_t> check = checkOf(body, wide);
    for (const uint8_t b : body) put(out, b, escapeAll);
    for (const uint8_t b : check) put(out, b, escapeAll);
    return out;
}

std::vector<uint8_t> subpacket(const std::vector<uint8_t>& data, uint8_t end, bool wide, bool escapeAll,
                               bool damaged) {
    std::vector<uint8_t> out;
    for (const uint8_t b : data) put(out, b, escapeAll);
    out.push_back(kZdle);
    out.push_back(end);
    std::vector<uint8_t> covered = data;
    covered.push_back(end);
    std::vector<uint8_t> check = checkOf(covered, wide);
    if (damaged) check[0] ^= 0x55;
    for (const uint8_t b : check) put(out, b, escapeAll);
    return out;
}

std::optional<HeaderAt> headerAt(const std::vector<uint8_t>& stream, size_t offset) {
    size_t at = offset;
    if (at >= stream.size() || stream[at] != kPad) return std::nullopt;
    while (at < stream.size() && stream[at] == kPad) ++at;
    if (at < stream.size() && stream[at] == kZdle) ++at;
    if (at >= stream.size()) return std::nullopt;
    const char format = static_cast<char>(stream[at++]);
    std::vector<uint8_t> body;
    if (format == 'B') {
        for (int i = 0; i < 7; ++i) {
            if (at + 2 > stream.size() || hexDigit(stream[at]) < 0 || hexDigit(stream[at + 1]) < 0)
                return std::nullopt;
            body.push_back(static_cast<uint8_t>(hexDigit(stream[at]) << 4 | hexDigit(stream[at + 1])));
            at += 2;
        }
    } else if (format == 'A' || format == 'C') {
        const size_t length = format == 'C' ? 9 : 7;
        while (body.size() < length) {
            const int c = unescaped(stream, at);
            if (c < 0 || c > 0xFF) return std::nullopt;
            body.push_back(static_cast<uint8_t>(c));
        }
    } else {
        return std::nullopt;
    }
    const std::vector<uint8_t> covered(body.begin(), body.begin() + 5);
    if (checkOf(covered, format == 'C') != std::vector<uint8_t>(body.begin() + 5, body.end())) return std::nullopt;
    const uint32_t value = body[1] | body[2] << 8 | body[3] << 16 | static_cast<uint32_t>(body[4]) << 24;
    return HeaderAt{body[0], value, format, at};
}

std::optional<SubpacketAt> subpacketAt(const std::vector<uint8_t>& stream, size_t offset, bool wide) {
    SubpacketAt read;
    size_t at = offset;
    for (;;) {
        const int c = unescaped(stream, at);
        if (c < 0) return std::nullopt;
        if (c > 0xFF) {
            read.end = static_cast<uint8_t>(c & 0xFF);
            break;
        }
        read.data.push_back(static_cast<uint8_t>(c));
    }
    std::vector<uint8_t> check;
    while (check.size() < (wide ? 4u : 2u)) {
        const int c = unescaped(stream, at);
        if (c < 0 || c > 0xFF) return std::nullopt;
        check.push_back(static_cast<uint8_t>(c));
    }
    std::vector<uint8_t> covered = read.data;
    covered.push_back(read.end);
    if (checkOf(covered, wide) != check) return std::nullopt;
    read.next = at;
    return read;
}

}  // namespace brisk::test::zmodem_wire
