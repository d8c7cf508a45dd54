// Helpers for the comm driver's tests: opening a port with a given line, moving bytes
// through it in virtual time.
#pragma once

#include <brisklane/comm.h>
#include <brisklane/platform_control.hpp>
#include <brisklane/sim.hpp>

#include <string>
#include <vector>

#include "support/platform_fixture.h"

namespace brisk::test {

struct LineSpec {
    const char* mode = "9600,n,8,1";  // as BuildCommDCB reads it after "COMk:"
    void (*adjust)(DCB&) = nullptr;   // further fields, set before SetCommState
};

class CommTest : public PlatformTest {
protected:
    // Opens COMk with the queue sizes and line given; fails the test when it cannot.
    int16_t open(int port, UINT inQueue = 4096, UINT outQueue = 4096, LineSpec line = {});
    // Writes all of `bytes`, letting virtual time pass while the queue is full.
    void writeAll(int16_t handle, const std::vector<uint8_t>& bytes);
    // Reads what has arrived (up to `max`), without waiting.
    std::vector<uint8_t> readNow(int16_t handle, size_t max = 32767);
    // Lets virtual time pass until `count` bytes have been read or `limitMs` has passed.
    std::vector<uint8_t> readFor(int16_t handle, size_t count, uint32_t limitMs = 60000);
    COMSTAT status(int16_t handle);
    static std::vector<uint8_t> bytesOf(const std::string& text) {
        return {text.begin(), text.end()};
    }
};

}  // namespace brisk::test
