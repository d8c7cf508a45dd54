/*
 * Opens simulated ports and moves bytes through the comm calls for the tests. The handle returned
 * by opening is what the write, read and status helpers work on. Both loops call SystemIdle while
 * short of their goal, so that virtual time passes and the line can carry bytes.
 */
#include "comm_test_support.h"

#include <algorithm>

namespace brisk::test {

int16_t CommTest::open(int port, UINT inQueue, UINT outQueue, LineSpec line) {
    const std::string name = "COM" + std::to_string(port);
    const int16_t handle = OpenComm(name.c_str(), inQueue, outQueue);
    EXPECT_EQ(handle, port - 1) << name;
    DCB dcb{};
    EXPECT_EQ(GetCommState(handle, &dcb), 0);
    const std::string mode = name + ":" + line.mode;
    EXPECT_EQ(BuildCommDCB(mode.c_str(), &dcb), 0) << mode;
    // Runs after BuildCommDCB, so a field set here wins over the mode string.
    if (line.adjust != nullptr) line.adjust(dcb);
    EXPECT_EQ(SetCommState(&dcb), 0) << mode;
    return handle;
}

void CommTest::writeAll(int16_t handle, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const auto chunk = static_cast<int16_t>(std::min<size_t>(bytes.size() - done, 32767));
        const int16_t n = WriteComm(handle, bytes.data() + done, chunk);
        // A pending error negates the count: -100 still means 100 bytes were queued, and sending
        // them again would double them.
        done += static_cast<size_t>(n < 0 ? -n : n);
        if (done < bytes.size()) SystemIdle();
    }
}

std::vector<uint8_t> CommTest::readNow(int16_t handle, size_t max) {
    std::vector<uint8_t> out(max);
    const int16_t n = ReadComm(handle, out.data(), static_cast<int16_t>(max));
    out.resize(static_cast<size_t>(n < 0 ? -n : n));
    return out;
}

std::vector<uint8_t> CommTest::readFor(int16_t handle, size_t count, uint32_t limitMs) {
    std::vector<uint8_t> out;
    // Widened before multiplying, since 32 bits would overflow beyond 4,294,967 ms.
    const uint64_t end = platformMicros() + uint64_t{limitMs} * 1000;
    while (out.size() < count && platformMicros() < end) {
        const std::vector<uint8_t> got = readNow(handle, count - out.size());
        out.insert(out.end(), got.begin(), got.end());
        if (out.size() < count) SystemIdle();
    }
    return out;
}

COMSTAT CommTest::status(int16_t handle) {
    COMSTAT s{};
    GetCommError(handle, &s);
    return s;
}

}  // namespace brisk::test
