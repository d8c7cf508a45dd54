// The echo: every byte goes back as it arrives.
#include <brisklane/sim.hpp>

namespace brisk::sim {

void EchoPeer::byteReceived(uint8_t byte, uint64_t /*micros*/) {
    if (link_ != nullptr) link_->send(&byte, 1);
}

}  // namespace brisk::sim
