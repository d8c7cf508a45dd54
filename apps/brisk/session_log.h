// brisk term's --log: every byte that crossed the line, both ways, with its direction and
// time, one line per read or write, readable by a person and easy to split by a script:
//
//   # brisk term log: COM1 /dev/ttyUSB0 19200 8N1, started 2026-12-22 09:10:11 UTC
//   0.512034 out 68 69 0D |hi.|
//   0.530110 in 68 69 0D 0A |hi..|
//   1.002000 event break
//
// The first field is seconds since the session started; then "out" (sent), "in" (arrived)
// or "event" (break, DTR, RTS, rate); then the bytes in hex; then, between bars, the same
// bytes as text with every byte outside printable ASCII written '.'. Lines starting with
// '#' are comments.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

namespace brisk::app {

class TrafficLog {
public:
    // Nothing is written unless open() succeeded.
    bool open(const std::string& path, const std::string& heading, uint64_t startMicros);
    bool isOpen() const { return file_.is_open(); }

    void sent(std::string_view bytes, uint64_t micros) { line("out", bytes, micros); }
    void arrived(std::string_view bytes, uint64_t micros) { line("in", bytes, micros); }
    void event(const std::string& what, uint64_t micros);

private:
    void line(const char* way, std::string_view bytes, uint64_t micros);
    std::string stamp(uint64_t micros) const;

    std::ofstream file_;
    uint64_t startMicros_ = 0;
};

}  // namespace brisk::app
