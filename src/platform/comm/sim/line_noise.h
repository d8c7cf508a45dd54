// Faults on a line at one port, one way: bytes corrupted, dropped, or preceded by an extra,
// as scripted, and bits flipped, bytes dropped or doubled at random rates.
#pragma once

#include <brisklane/sim.hpp>

#include <vector>

#include "platform/comm/sim/waveform.h"

namespace brisk::sim {

class LineNoise {
public:
    void add(const LineFault& fault) { faults_.push_back({fault}); }
    void setRandom(const RandomNoise& noise) { random_ = Random(noise); }
    RandomNoiseCounts randomCounts() const { return random_.counts; }
    // Lets a byte pass every fault: false when it is dropped; extra bytes that arrive
    // before it (a doubled byte's copy among them) are appended to `extras`.
    bool pass(Reading& byte, std::vector<Reading>& extras);

private:
    struct Active {
        LineFault spec;
        uint64_t seen = 0;
        uint64_t hits = 0;
        bool chooses();
    };
    // splitmix64: small, fast, and the same sequence everywhere for a seed.
    struct Random {
        Random() = default;
        explicit Random(const RandomNoise& noise) : spec(noise), state(noise.seed) {}
        bool chooses(uint32_t oneIn) { return oneIn != 0 && next() % oneIn == 0; }
        uint64_t next();
        bool active() const { return spec.flipOneIn | spec.dropOneIn | spec.duplicateOneIn; }

        RandomNoise spec{};
        uint64_t state = 0;
        RandomNoiseCounts counts{};
    };
    bool passScripted(Reading& byte, std::vector<Reading>& extras);
    bool passRandom(Reading& byte, std::vector<Reading>& extras);

    std::vector<Active> faults_;
    Random random_;
};

}  // namespace brisk::sim
