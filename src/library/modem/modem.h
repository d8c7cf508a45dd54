// The modem subsystem's own operations: recognising the modem's result texts and
// hanging up by a pulse on DTR. The dialing dialog builds on both.
#pragma once

#include <cstdint>

#include "library/core/library_state.h"

namespace brisk {

// The dial's state, from load to unload; start-up resets what it names.
struct DialState {
    int16_t dialPort = kNoDevice;  // the device being dialled, none between dials
    char dialCommand[kTextField] = {};
    int16_t dialCountdown = 0;  // seconds left for an answer; 0 once the dial has ended
    char lastResponse[kTextField] = {};
    char responseBuffer[kTextField] = {};
};

DialState& dialState();

constexpr int kResponseCount = 13;
constexpr int kResponseSlot = 20;  // bytes per entry: the text, then zero bytes
// The modem result texts that count as an answer, in the order they are tried.
extern const char ResponseTable[kResponseCount][kResponseSlot];

// Listens on `handle` for up to `limit` ms (at least one pass). Every pass with two or more
// bytes waiting reads up to 30 of them into responseBuffer; when the text contains an entry
// of ResponseTable it is kept in lastResponse and the result is 1. Otherwise 0, at once
// when the device is lost.
int16_t recognizeResponse(int16_t handle, int16_t limit);

// Drops DTR for 200 ms, raises it and lets 50 ms pass; pumps no messages.
void hangUpPulse(int16_t handle);

}  // namespace brisk
