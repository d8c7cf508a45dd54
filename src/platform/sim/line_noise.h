// Faults on a line at one port, one way: bytes corrupted, dropped, or preceded by an extra.
#pragma once

#include <brisklane/sim.hpp>

#include <vector>

#include "platform/sim/waveform.h"

namespace brisk::sim {

class LineNoise {
public:
    void add(const LineFault& fault) { faults_.push_back({fault}); }
    // Lets a byte pass every fault: false when it is dropped; extra bytes that arrive
    // before it are appended to `extras`.
    bool pass(Reading& byte, std::vector<Reading>& extras);

private:
    struct Active {
        LineFault spec;
        uint64_t seen = 0;
        uint64_t hits = 0;
        bool chooses();
    };
    std::vector<Active> faults_;
};

}  // namespace brisk::sim
