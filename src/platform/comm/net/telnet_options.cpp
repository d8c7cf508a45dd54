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
        case TelnetEvent::Kind::Do: {
            State& state = local_[option];
            if (!wantedLocal(option)) {
                refuse(localRefusalSent_, kWont, option, out);
            } else if (state == State::Off) {
                appendNegotiation(out, kWill, option);
                state = State::On;
            } else {
                state = State::On;
            }
            refusedLocal_[option] = false;
            break;
        }
        case TelnetEvent::Kind::Dont: {
            State& state = local_[option];
            if (state == State::On) appendNegotiation(out, kWont, option);
            if (state == State::Asked) refusedLocal_[option] = true;
            state = State::Off;
            break;
        }
        case TelnetEvent::Kind::Will: {
            State& state = remote_[option];
            if (!wantedRemote(option)) {
                refuse(remoteRefusalSent_, kDont, option, out);
            } else if (state == State::Off) {
                appendNegotiation(out, kDo, option);
                state = State::On;
            } else {
                state = State::On;
            }
            break;
        }
        case TelnetEvent::Kind::Wont: {
            State& state = remote_[option];
            if (state == State::On) appendNegotiation(out, kDont, option);
            state = State::Off;
            break;
        }
        default:
            break;
    }
}

void TelnetOptions::refuse(std::array<bool, 256>& refused, uint8_t verb, uint8_t option,
                           std::vector<uint8_t>& out) {
    if (refused[option]) return;
    refused[option] = true;
    appendNegotiation(out, verb, option);
}

}  // namespace brisk::platform::net
