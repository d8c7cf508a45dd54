// The scripted far end of a sim: device (see device.h).
#pragma once

#include <brisklane/sim.hpp>
#include <brisklane/sim_xmodem.hpp>

#include <memory>
#include <optional>
#include <string>

#include "device.h"

namespace brisk::app {

class SimulatedPeer {
public:
    // The peer a sim: device names; nullopt with `error` set when it cannot be made.
    static std::optional<SimulatedPeer> make(const Device& device, std::string& error);

    std::shared_ptr<sim::Peer> peer() const { return peer_; }
    // At the end of the run: a receiver with save=PATH writes what it took.
    bool finish(std::string& error) const;

private:
    std::shared_ptr<sim::Peer> peer_;
    std::shared_ptr<sim::XmodemReceiverPeer> receiver_;
    std::string savePath_;
};

}  // namespace brisk::app
