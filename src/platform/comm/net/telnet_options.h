// Which Telnet options a serial client takes up, and the answers to the server's offers
// and requests. Each side of an option is off, asked for, or on; an option is answered only
// when its state changes, so that two ends never loop on the same negotiation (the rules of
// RFC 1143). An option nobody asked for is refused once: the server must take the refusal,
// so asking again changes nothing and gets no second answer, and a server that repeats a
// request cannot make the replies waiting to go out grow.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/comm/net/telnet_codec.h"

namespace brisk::platform::net {

class TelnetOptions {
public:
    enum class State { Off, Asked, On };

    // Asks for what a serial line needs: BINARY both ways, SUPPRESS-GO-AHEAD both ways and,
    // with `comPort`, COM-PORT-OPTION on this side.
    void start(std::vector<uint8_t>& out, bool comPort = true);
    // Answers a WILL, WONT, DO or DONT; anything not asked for is refused.
    void negotiate(const TelnetEvent& event, std::vector<uint8_t>& out);

    State local(uint8_t option) const { return local_[option]; }    // this side (WILL)
    State remote(uint8_t option) const { return remote_[option]; }  // the server's (DO)
    // The server turned down an option this side asked to do.
    bool refusedLocal(uint8_t option) const { return refusedLocal_[option]; }
    // The WILL, WONT, DO and DONT the server has sent.
    size_t requests() const { return requests_; }

private:
    bool wantedLocal(uint8_t option) const;
    static bool wantedRemote(uint8_t option);
    // A request to turn one side of `option` on (DO for this side, WILL for the server's):
    // taken when `wanted` and answered with `agree` only when it was off; else refused once.
    void turnOn(State& state, bool wanted, std::array<bool, 256>& refusalSent, uint8_t agree,
                uint8_t refusal, uint8_t option, std::vector<uint8_t>& out);
    // A demand to turn one side off (DONT, WONT): acknowledged only when it was on.
    static void turnOff(State& state, uint8_t acknowledgement, uint8_t option,
                        std::vector<uint8_t>& out);
    // A refusal of `option` (WONT or DONT, `verb`), sent the first time only.
    void refuse(std::array<bool, 256>& refused, uint8_t verb, uint8_t option,
                std::vector<uint8_t>& out);

    std::array<State, 256> local_{};
    std::array<State, 256> remote_{};
    std::array<bool, 256> refusedLocal_{};
    std::array<bool, 256> localRefusalSent_{};
    std::array<bool, 256> remoteRefusalSent_{};
    bool comPort_ = true;
    size_t requests_ = 0;
};

}  // namespace brisk::platform::net
