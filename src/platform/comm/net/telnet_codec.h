// Telnet framing as a pure unit: bytes from the network in, events out; and the encodings
// of data, option negotiation and subnegotiation on the way out. No socket here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace brisk::platform::net {

namespace telnet {
constexpr uint8_t kIac = 255;
constexpr uint8_t kDont = 254;
constexpr uint8_t kDo = 253;
constexpr uint8_t kWont = 252;
constexpr uint8_t kWill = 251;
constexpr uint8_t kSb = 250;
constexpr uint8_t kSe = 240;

constexpr uint8_t kBinary = 0;
constexpr uint8_t kEcho = 1;
constexpr uint8_t kSuppressGoAhead = 3;
constexpr uint8_t kComPort = 44;
}  // namespace telnet

struct TelnetEvent {
    enum class Kind { Data, Will, Wont, Do, Dont, Subnegotiation };
    Kind kind = Kind::Data;
    uint8_t option = 0;          // the option of a negotiation or subnegotiation
    std::vector<uint8_t> bytes;  // data with IAC undoubled, or the subnegotiation's payload
};

class TelnetDecoder {
public:
    // A subnegotiation longer than this is dropped whole: no option we speak needs more.
    static constexpr size_t kLongestSubnegotiation = 64;
    // One that runs past this many bytes is no subnegotiation but a broken stream.
    static constexpr size_t kEndlessSubnegotiation = 65536;

    // Decodes `count` bytes, which may end anywhere (inside a doubled IAC, a command or a
    // subnegotiation); the rest is kept for the next call. Consecutive data bytes come as
    // one event, in order with the commands around them.
    void feed(const uint8_t* bytes, size_t count, std::vector<TelnetEvent>& events);

    // The subnegotiation being read has run past kEndlessSubnegotiation bytes.
    bool endless() const { return subLength_ > kEndlessSubnegotiation; }

private:
    enum class State { Data, Iac, Verb, Sub, SubOption, SubIac };

    // Data bytes from `bytes[at]` up to the next IAC, as one run; returns where it stopped.
    size_t dataRun(const uint8_t* bytes, size_t at, size_t count, std::vector<TelnetEvent>& events);
    void data(const uint8_t* bytes, size_t count, std::vector<TelnetEvent>& events);
    void subByte(uint8_t byte);
    void command(uint8_t byte);

    State state_ = State::Data;
    uint8_t verb_ = 0;
    uint8_t option_ = 0;
    std::vector<uint8_t> sub_;
    size_t subLength_ = 0;  // payload bytes of the subnegotiation being read, kept or not
};

// Appends `bytes` as Telnet data: every IAC doubled.
void appendData(std::vector<uint8_t>& out, const uint8_t* bytes, size_t count);
// IAC verb option, with verb one of WILL, WONT, DO, DONT.
void appendNegotiation(std::vector<uint8_t>& out, uint8_t verb, uint8_t option);
// IAC SB option payload IAC SE, IAC in the payload doubled.
void appendSubnegotiation(std::vector<uint8_t>& out, uint8_t option,
                          const std::vector<uint8_t>& payload);

}  // namespace brisk::platform::net
