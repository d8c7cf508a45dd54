// How the console writes the monitor's lines, on the screen and in a monitor log, and how a
// log is read back into the very lines the library made.
//
//   a line         the library's text, with every byte outside printable ASCII, the
//                  backslash, and a '#' or '[' at the start written \xNN
//   a byte run     "# 01 FE 41 ...": consecutive lines that each stand for one byte (the
//                  transfers log every byte on a line of its own), one hex pair per line,
//                  one run per XMODEM block: SOH starts 128 data bytes, STX 1024, and the
//                  check is the one the receiver's invitation asked for ('C': two CRC
//                  bytes; NAK: one checksum byte; one until an invitation is seen); the
//                  answer to the block ends its run
//   a time stamp   "[   12.345] " before either, when asked for
//
// A line stands for one byte when it is one character, a control name of the monitor
// ("<soh>"), or "<Zero length string>" (a zero byte); the run gives that same text back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brisk::console {

// The text of one monitor line as the console writes it.
std::string escapedLine(const std::string& line);

// The byte a line stands for, when it stands for a single one.
std::optional<uint8_t> byteOfLine(const std::string& line);
// The library's line for a single byte.
std::string lineOfByte(uint8_t byte);

// Gathers the one-byte lines into runs: each call gives what is ready to be written.
class ByteRuns {
public:
    // What `line` lets be written: the run it ends, and the line itself when it is no byte
    // of a run.
    struct Written {
        std::optional<std::string> run;
        std::optional<std::string> line;
    };
    Written add(const std::string& line);
    // The run in hand, if any, as a written line.
    std::optional<std::string> flush();
    bool pending() const { return !run_.empty(); }
    size_t pendingBytes() const { return run_.size(); }

private:
    void noteOutsideBlock(uint8_t byte);
    // The bytes of a block that starts with `header`, its check included; 0 for no block.
    size_t blockLength(uint8_t header) const;

    std::vector<uint8_t> run_;
    bool invited_ = true;     // no block since the start or the last EOT
    size_t checkBytes_ = 1;   // as the last invitation asked
};

// The library's lines a monitor log holds, time stamps or not.
std::vector<std::string> linesOfLog(const std::string& log);

}  // namespace brisk::console
