#include "platform/comm/net/telnet_codec.h"

#include <cstring>

namespace brisk::platform::net {

using namespace telnet;

void TelnetDecoder::feed(const uint8_t* bytes, size_t count, std::vector<TelnetEvent>& events) {
    size_t i = 0;
    while (i < count) {
        if (state_ == State::Data) {
            i = dataRun(bytes, i, count, events);
            if (i == count) break;
        }
        const uint8_t byte = bytes[i++];
        switch (state_) {
            case State::Data:
                state_ = State::Iac;  // the run stopped at an IAC
                break;
            case State::Iac:
                command(byte);
                if (byte == kIac) data(&byte, 1, events);
                break;
            case State::Verb: {
                static constexpr TelnetEvent::Kind kKinds[] = {
                    TelnetEvent::Kind::Will, TelnetEvent::Kind::Wont, TelnetEvent::Kind::Do,
                    TelnetEvent::Kind::Dont};
                events.push_back({kKinds[verb_ - kWill], byte, {}});
                state_ = State::Data;
                break;
            }
            case State::SubOption:
                option_ = byte;
                sub_.clear();
                subLength_ = 0;
                state_ = State::Sub;
                break;
            case State::Sub:
                if (byte == kIac) {
                    state_ = State::SubIac;
                } else {
                    subByte(byte);
                }
                break;
            case State::SubIac:
                if (byte == kIac) {
                    state_ = State::Sub;
                    subByte(byte);
                } else if (byte == kSe) {
                    if (subLength_ <= kLongestSubnegotiation) {
                        events.push_back({TelnetEvent::Kind::Subnegotiation, option_, sub_});
                    }
                    subLength_ = 0;
                    state_ = State::Data;
                } else {
                    // An unterminated subnegotiation: dropped, and the byte read as the
                    // command it starts.
                    subLength_ = 0;
                    command(byte);
                }
                break;
        }
    }
}

size_t TelnetDecoder::dataRun(const uint8_t* bytes, size_t at, size_t count,
                              std::vector<TelnetEvent>& events) {
    const auto* iac = static_cast<const uint8_t*>(std::memchr(bytes + at, kIac, count - at));
    const size_t end = iac != nullptr ? static_cast<size_t>(iac - bytes) : count;
    data(bytes + at, end - at, events);
    return end;
}

void TelnetDecoder::data(const uint8_t* bytes, size_t count, std::vector<TelnetEvent>& events) {
    if (count == 0) return;
    if (events.empty() || events.back().kind != TelnetEvent::Kind::Data) {
        events.push_back({TelnetEvent::Kind::Data, 0, {}});
    }
    events.back().bytes.insert(events.back().bytes.end(), bytes, bytes + count);
}

// A payload byte is kept while the subnegotiation is short enough to be one we speak; past
// that only its length is counted.
void TelnetDecoder::subByte(uint8_t byte) {
    if (subLength_ < kLongestSubnegotiation) sub_.push_back(byte);
    if (subLength_ <= kEndlessSubnegotiation) ++subLength_;
}

// The byte after an IAC. Commands without an option (NOP, GA, AYT and the like) carry
// nothing for a serial line and are dropped.
void TelnetDecoder::command(uint8_t byte) {
    if (byte >= kWill && byte <= kDont) {
        verb_ = byte;
        state_ = State::Verb;
    } else if (byte == kSb) {
        state_ = State::SubOption;
    } else {
        state_ = State::Data;
    }
}

void appendData(std::vector<uint8_t>& out, const uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        out.push_back(bytes[i]);
        if (bytes[i] == kIac) out.push_back(kIac);
    }
}

void appendNegotiation(std::vector<uint8_t>& out, uint8_t verb, uint8_t option) {
    out.insert(out.end(), {kIac, verb, option});
}

void appendSubnegotiation(std::vector<uint8_t>& out, uint8_t option,
                          const std::vector<uint8_t>& payload) {
    out.insert(out.end(), {kIac, kSb, option});
    appendData(out, payload.data(), payload.size());
    out.insert(out.end(), {kIac, kSe});
}

}  // namespace brisk::platform::net
