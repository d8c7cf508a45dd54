// The recorder: keeps what arrives and sends what a test scripts.
#include <brisklane/sim.hpp>

namespace brisk::sim {

std::vector<uint8_t> RecorderPeer::bytes() const {
    std::vector<uint8_t> out;
    out.reserve(arrivals_.size());
    for (const Arrival& a : arrivals_) out.push_back(a.byte);
    return out;
}

void RecorderPeer::send(const std::vector<uint8_t>& bytes, std::optional<uint64_t> atMicros) {
    if (link_ != nullptr) link_->send(bytes.data(), bytes.size(), atMicros);
}

void RecorderPeer::byteReceived(uint8_t byte, uint64_t micros) {
    arrivals_.push_back({byte, micros});
}

void RecorderPeer::dtrChanged(bool high, uint64_t micros) { dtrChanges_.push_back({high, micros}); }

}  // namespace brisk::sim
