// A budget of virtual time for one fuzz input. The library's described waits are long (an
// arrival threshold waits 30 s on each tick that finds too few bytes, a dial 90 s), and the
// virtual clock walks through them in 1 ms steps, so an input that enters them again and
// again costs seconds of real time and would be reported as a hang although nothing is
// stuck. An input ends once it has spent its virtual time. One library call begun just
// before the end can still take a described wait or two (about a minute of virtual time,
// some 30 s of real time in the sanitized fuzz build), so the runs' time-out is 120 s:
// what it reports is a real hang, work that never lets virtual time pass, or endless work
// within it.
#pragma once

#include <brisklane/platform_control.hpp>

#include <cstdint>

namespace brisk::fuzz {

class VirtualBudget {
public:
    explicit VirtualBudget(uint64_t seconds)
        : end_(platformMicros() + seconds * 1'000'000) {}
    bool spent() const { return platformMicros() >= end_; }

private:
    uint64_t end_;
};

}  // namespace brisk::fuzz
