#include "platform/comm/net/telnet_codec.h"

namespace brisk::platform::net {

using namespace telnet;

void TelnetDecoder::feed(const uint8_t* bytes, size_t count, std::vector<TelnetEvent>& events) {
    for (size_t i = 0; i < count; ++i) {
        const uint8_t byte = bytes[i];
        switch (state_) {
            case State::Data:
                if (byte == kIac) {
                    state_ = State::Iac;
                } else {
                    data(byte, events);
                }
                break;
            case State::Iac:
                command(byte);
                if (byte == kIac) data(byte, events);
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
                subTooLong_ = false;
                state_ = State::Sub;
                break;
            case State::Sub:
                if (byte == kIac) {
                    state_ = State::SubIac;
                } else if (sub_.size() < kLongestSubnegotiation) {
                    sub_.push_back(byte);
                } else {
                    subTooLong_ = true;
                }
                break;
            case State::SubIac:
                if (byte == kIac) {
                    state_ = State::Sub;
                    if (sub_.size() < kLongestSubnegotiation) {
                        sub_.push_back(byte);
                    } else {
                        subTooLong_ = true;
                    }
                } else if (byte == kSe) {
                    if (!subTooLong_) {
                        events.push_back({TelnetEvent::Kind::Subnegotiation, option_, sub_});
                    }
                    state_ = State::Data;
                } else {
                    // An unterminated subnegotiation: dropped, and the byte read as the
                    // command it starts.
                    command(byte);
                }
                break;
        }
    }
}

void TelnetDecoder::data(uint8_t byte, std::vector<TelnetEvent>& events) {
    if (events.empty() || events.back().kind != TelnetEvent::Kind::Data) {
        events.push_back({TelnetEvent::Kind::Data, 0, {}});
    }
    events.back().bytes.push_back(byte);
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
