#include "platform/comm/net/telnet_options.h"

namespace brisk::platform::net {

using namespace telnet;

bool TelnetOptions::wantedLocal(uint8_t option) const {
    return option == kBinary || option == kSuppressGoAhead || (comPort_ && option == kComPort);
}

bool TelnetOptions::wantedRemote(uint8_t option) {
    return option == kBinary || option == kSuppressGoAhead;
}

void TelnetOptions::start(std::vector<uint8_t>& out, bool comPort) {
    comPort_ = comPort;
    for (const uint8_t option : {kBinary, kSuppressGoAhead, kComPort}) {
        if (wantedLocal(option) && local_[option] == State::Off) {
            local_[option] = State::Asked;
            appendNegotiation(out, kWill, option);
        }
    }
    for (const uint8_t option : {kBinary, kSuppressGoAhead}) {
        if (remote_[option] == State::Off) {
            remote_[option] = State::Asked;
            appendNegotiation(out, kDo, option);
        }
    }
}

void TelnetOptions::negotiate(const TelnetEvent& event, std::vector<uint8_t>& out) {
    const uint8_t option = event.option;
    ++requests_;
    switch (event.kind) {
        case TelnetEvent::Kind::Do:
            turnOn(local_[option], wantedLocal(option), localRefusalSent_, kWill, kWont, option,
                   out);
            refusedLocal_[option] = false;
            break;
        case TelnetEvent::Kind::Dont:
            if (local_[option] == State::Asked) refusedLocal_[option] = true;
            turnOff(local_[option], kWont, option, out);
            break;
        case TelnetEvent::Kind::Will:
            turnOn(remote_[option], wantedRemote(option), remoteRefusalSent_, kDo, kDont, option,
                   out);
            break;
        case TelnetEvent::Kind::Wont:
            turnOff(remote_[option], kDont, option, out);
            break;
        default:
            break;
    }
}

void TelnetOptions::turnOn(State& state, bool wanted, std::array<bool, 256>& refusalSent,
                           uint8_t agree, uint8_t refusal, uint8_t option,
                           std::vector<uint8_t>& out) {
    if (!wanted) {
        refuse(refusalSent, refusal, option, out);
        return;
    }
    if (state == State::Off) appendNegotiation(out, agree, option);
    state = State::On;
}

void TelnetOptions::turnOff(State& state, uint8_t acknowledgement, uint8_t option,
                            std::vector<uint8_t>& out) {
    if (state == State::On) appendNegotiation(out, acknowledgement, option);
    state = State::Off;
}

void TelnetOptions::refuse(std::array<bool, 256>& refused, uint8_t verb, uint8_t option,
                           std::vector<uint8_t>& out) {
    if (refused[option]) return;
    refused[option] = true;
    appendNegotiation(out, verb, option);
}

}  // namespace brisk::platform::net
