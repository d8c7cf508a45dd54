// Flow control that holds on a pseudo-terminal: a far end floods COM1 while the client reads
// slowly; with flow control the driver stops reading at XoffLim and the kernel holds the far
// end, so every byte arrives and nothing overflows; without it the queue overflows
// (CE_RXOVER), as on a serial port.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tty_fixture.h"

namespace brisk::test {
namespace {

using namespace std::chrono_literals;

class TtyFlowTest : public TtyTest {
protected:
    // 1 MB without the XON and XOFF characters, which a line with XON/XOFF takes as holds.
    static std::vector<uint8_t> flood() {
        std::vector<uint8_t> data(1 << 20);
        for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>('a' + i % 26);
        return data;
    }

    // Writes `data` at the master side as fast as the kernel takes it, on a thread of its own.
    void startFlood(const std::vector<uint8_t>& data) {
        flooder_ = std::thread([this, &data] {
            size_t done = 0;
            while (done < data.size() && !stop_) {
                pollfd p{master_, POLLOUT, 0};
                if (::poll(&p, 1, 50) <= 0) continue;
                const ssize_t n = ::write(master_, data.data() + done, data.size() - done);
                if (n > 0) done += static_cast<size_t>(n);
            }
        });
    }
    void TearDown() override {
        stop_ = true;
        if (flooder_.joinable()) flooder_.join();
        TtyTest::TearDown();
    }

    // Reads at most 1500 bytes at a time, with an idle step between (in which the driver
    // takes what the device has), until `count` bytes came or `limit` passed; the line
    // errors seen on the way are in `errors`.
    std::vector<uint8_t> readSlowly(int16_t handle, size_t count, UINT& errors,
                                    std::chrono::seconds limit) {
        std::vector<uint8_t> out;
        const auto until = std::chrono::steady_clock::now() + limit;
        uint8_t buffer[1500];
        while (out.size() < count && std::chrono::steady_clock::now() < until) {
            const int16_t n = ReadComm(handle, buffer, sizeof buffer);
            out.insert(out.end(), buffer, buffer + (n < 0 ? -n : n));
            errors |= static_cast<UINT>(static_cast<uint16_t>(GetCommError(handle, nullptr)));
            SystemIdle();
        }
        return out;
    }

    std::thread flooder_;
    std::atomic<bool> stop_{false};
};

// The limits SERIALOPENPORT sets (held at half the queue, released at 30 bytes), and a
// hold that comes only when the queue is nearly full, where one read of the device can
// bring more than the room left.
TEST_F(TtyFlowTest, AFloodIntoASlowReaderLosesNothingWithXonXoff) {
    struct Limits {
        WORD xoff, xon;
    };
    for (const Limits limits : {Limits{2049, 30}, Limits{100, 30}, Limits{0, 0}}) {
        static Limits chosen;
        chosen = limits;
        const int16_t handle = openCom1("115200,n,8,1", [](DCB& d) {
            d.fInX = d.fOutX = 1;
            d.XoffLim = chosen.xoff;
            d.XonLim = chosen.xon;
        });
        const std::vector<uint8_t> data = flood();
        stop_ = false;
        startFlood(data);
        UINT errors = 0;
        const std::vector<uint8_t> got = readSlowly(handle, data.size(), errors, 20s);
        EXPECT_EQ(got.size(), data.size()) << "XoffLim " << limits.xoff;
        EXPECT_TRUE(got == data) << "the bytes that came are not the bytes sent";
        EXPECT_EQ(errors & CE_RXOVER, 0u) << "XoffLim " << limits.xoff;
        CloseComm(handle);
        stop_ = true;
        flooder_.join();
        tcflush(slave_, TCIOFLUSH);  // what a failed round left
    }
}

TEST_F(TtyFlowTest, WithoutFlowControlAFullQueueOverflows) {
    const int16_t handle = openCom1("115200,n,8,1");
    const std::vector<uint8_t> data = flood();
    startFlood(data);
    // Nothing is read while the flood fills the queue and more comes.
    EXPECT_TRUE(waitFor([&] {
        COMSTAT s{};
        return (GetCommError(handle, &s) & CE_RXOVER) != 0;
    }, 5000));
    CloseComm(handle);
}

}  // namespace
}  // namespace brisk::test
