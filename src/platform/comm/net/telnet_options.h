// Which Telnet options a serial client takes up, and the answers to the server's offers
// and requests. Each side of an option is off, asked for, or on; an option is answered only
// when its state changes, so that two ends never loop on the same negotiation.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/comm/net/telnet_codec.h"

namespace brisk::platform::net {

class TelnetOptions {
public:
    enum class State { Off, Asked, On };

    // Asks for what a serial line needs: BINARY both ways, SUPPRESS-GO-AHEAD both ways,
    // COM-PORT-OPTION on this side.
    void start(std::vector<uint8_t>& out);
    // Answers a WILL, WONT, DO or DONT; anything not asked for is refused.
    void negotiate(const TelnetEvent& event, std::vector<uint8_t>& out);

    State local(uint8_t option) const { return local_[option]; }    // this side (WILL)
    State remote(uint8_t option) const { return remote_[option]; }  // the server's (DO)
    // The server turned down an option this side asked to do.
    bool refusedLocal(uint8_t option) const { return refusedLocal_[option]; }

private:
    static bool wantedLocal(uint8_t option);
    static bool wantedRemote(uint8_t option);

    std::array<State, 256> local_{};
    std::array<State, 256> remote_{};
    std::array<bool, 256> refusedLocal_{};
};

}  // namespace brisk::platform::net
