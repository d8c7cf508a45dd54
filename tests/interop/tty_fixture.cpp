#include "tty_fixture.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>

namespace brisk::test {

void TtyTest::SetUp() {
    PlatformTest::SetUp();
    PlatformConfig config;
    config.clock = ClockKind::Real;
    platformStart(config);
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    slavePath_ = ttyname(slave_);
    ASSERT_TRUE(MapCommToDevice(1, slavePath_.c_str()));
}

void TtyTest::TearDown() {
    PlatformTest::TearDown();
    ::close(master_);
    ::close(slave_);
}

bool TtyTest::waitFor(const std::function<bool()>& done, int limitMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        SystemIdle();
    }
    return true;
}

int16_t TtyTest::openCom1(const char* mode, void (*adjust)(DCB&)) {
    const int16_t handle = OpenComm("COM1", 4096, 4096);
    EXPECT_EQ(handle, 0);
    DCB dcb{};
    GetCommState(handle, &dcb);
    EXPECT_EQ(BuildCommDCB((std::string("COM1:") + mode).c_str(), &dcb), 0) << mode;
    if (adjust != nullptr) adjust(dcb);
    EXPECT_EQ(SetCommState(&dcb), 0) << mode;
    return handle;
}

void TtyTest::masterWrite(const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    waitFor([&] {
        const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n > 0) done += static_cast<size_t>(n);
        return done == bytes.size();
    });
    ASSERT_EQ(done, bytes.size());
}

std::vector<uint8_t> TtyTest::masterRead(size_t count, int limitMs) {
    std::vector<uint8_t> out;
    waitFor(
        [&] {
            uint8_t buffer[4096];
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n > 0) out.insert(out.end(), buffer, buffer + n);
            return out.size() >= count;
        },
        limitMs);
    return out;
}

std::vector<uint8_t> TtyTest::comRead(int16_t handle, size_t count, int limitMs) {
    std::vector<uint8_t> out;
    waitFor(
        [&] {
            uint8_t buffer[4096];
            const int16_t n = ReadComm(handle, buffer, sizeof buffer);
            out.insert(out.end(), buffer, buffer + (n < 0 ? -n : n));
            return out.size() >= count;
        },
        limitMs);
    return out;
}

}  // namespace brisk::test
