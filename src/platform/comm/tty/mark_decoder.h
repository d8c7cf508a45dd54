// Undoes the marking a tty puts into its input stream with PARMRK: "\377\377" is a data
// byte 0xFF, "\377\0X" is the byte X received with a line error (a break when X is NUL).
// A mark split between two reads is completed by the next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace brisk::platform {

class MarkDecoder {
public:
    struct Byte {
        uint8_t value;
        bool marked;
    };
    void feed(const uint8_t* bytes, size_t count, std::vector<Byte>& out);
    void reset() { state_ = State::Plain; }
    // No mark is begun: bytes without 0xFF among them stand for themselves.
    bool plain() const { return state_ == State::Plain; }

private:
    enum class State { Plain, AfterFF, AfterFF00 };
    State state_ = State::Plain;
};

}  // namespace brisk::platform
