// A real-clock system with COM1 on the slave side of a fresh pseudo-terminal; the test
// holds the master side, as another program on the line would.
#pragma once

#include <brisklane/comm.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/platform_fixture.h"

namespace brisk::test {

class TtyTest : public PlatformTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Idles in real time until `done` holds or `limitMs` has passed; returns `done()`.
    static bool waitFor(const std::function<bool()>& done, int limitMs = 2000);
    // Opens COM1 and sets the line from a mode text ("9600,n,8,1").
    int16_t openCom1(const char* mode = "9600,n,8,1", void (*adjust)(DCB&) = nullptr);
    // Bytes written by the program at the master side.
    void masterWrite(const std::vector<uint8_t>& bytes);
    // Everything the master side can read within `limitMs`, up to `count` bytes.
    std::vector<uint8_t> masterRead(size_t count, int limitMs = 2000);
    // Reads COM1 until `count` bytes have come or `limitMs` has passed.
    std::vector<uint8_t> comRead(int16_t handle, size_t count, int limitMs = 2000);

    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
};

}  // namespace brisk::test
