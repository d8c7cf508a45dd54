#include "platform/sim/line_noise.h"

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

bool LineNoise::pass(Reading& byte, std::vector<Reading>& extras) {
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

}  // namespace brisk::sim
