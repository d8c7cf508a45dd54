#include "platform/comm/sim/line_noise.h"

#include <algorithm>

namespace brisk::sim {

bool LineNoise::Active::chooses() {
    const uint64_t index = seen++;
    if (spec.count != 0 && hits >= spec.count) return false;
    const bool chosen = index == spec.first || (spec.every != 0 && index > spec.first &&
                                                (index - spec.first) % spec.every == 0);
    if (chosen) ++hits;
    return chosen;
}

uint64_t LineNoise::Random::next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

bool LineNoise::pass(Reading& byte, std::vector<Reading>& extras) {
    return passScripted(byte, extras) && passRandom(byte, extras);
}

bool LineNoise::passScripted(Reading& byte, std::vector<Reading>& extras) {
    bool kept = true;
    for (Active& fault : faults_) {
        if (!fault.chooses()) continue;
        switch (fault.spec.kind) {
            case Noise::Corrupt:
                byte.byte ^= fault.spec.xorMask;
                byte.errors |= fault.spec.errors;
                break;
            case Noise::Drop:
                kept = false;
                break;
            case Noise::Extra:
                extras.push_back({fault.spec.extra, fault.spec.errors});
                break;
        }
        if (!kept) break;
    }
    std::erase_if(faults_,
                  [](const Active& f) { return f.spec.count != 0 && f.hits >= f.spec.count; });
    return kept;
}

// Every kind draws for every byte, whatever the others chose, so that the faults one kind
// meets do not depend on the rates of the others.
bool LineNoise::passRandom(Reading& byte, std::vector<Reading>& extras) {
    if (!random_.active()) return true;
    ++random_.counts.bytes;
    const uint64_t bit = random_.next() % 8;
    const bool flip = random_.chooses(random_.spec.flipOneIn);
    const bool drop = random_.chooses(random_.spec.dropOneIn);
    const bool duplicate = random_.chooses(random_.spec.duplicateOneIn);
    if (flip) {
        byte.byte ^= static_cast<uint8_t>(1u << bit);
        ++random_.counts.flips;
    }
    if (drop) {
        ++random_.counts.drops;
        return false;
    }
    if (duplicate) {
        ++random_.counts.duplicates;
        extras.push_back(byte);
    }
    return true;
}

}  // namespace brisk::sim
