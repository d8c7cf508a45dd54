// The null-modem cable: bytes paced at the sender's rate and framing, read by the receiver's
// own UART, garbage where the two disagree.
#include "comm_test_support.h"

namespace brisk::test {
namespace {

class NullModemTest : public CommTest {
protected:
    void SetUp() override {
        CommTest::SetUp();
        sim::connectPorts(1, 2);
    }

    static std::vector<uint64_t> receivedTimes(int port) {
        std::vector<uint64_t> times;
        for (const sim::LineByte& b : sim::lineRecord(port)) {
            if (b.direction == sim::Direction::Received) times.push_back(b.micros);
        }
        return times;
    }
};

std::vector<uint8_t> pattern(size_t n) {
    std::vector<uint8_t> data(n);
    for (size_t i = 0; i < n; ++i) data[i] = static_cast<uint8_t>(i * 7 + 3);
    return data;
}

TEST_F(NullModemTest, ThousandBytesAt9600EightNOneTakeTheirFramingsTime) {
    const int16_t a = open(1);
    const int16_t b = open(2);
    const std::vector<uint8_t> data = pattern(1000);
    const uint64_t t0 = platformMicros();
    ASSERT_EQ(WriteComm(a, data.data(), 1000), 1000);
    EXPECT_EQ(readFor(b, 1000), data);
    // 10 bits a byte: 1000 * 10 / 9600 s = 1041666.7 us, due at the next microsecond.
    EXPECT_EQ(platformMicros() - t0, 1041667u);
}

TEST_F(NullModemTest, EachByteArrivesWhenItsFirstStopBitEnds) {
    struct Case {
        const char* mode;
        uint32_t baud;
        uint32_t frameHalfBits;    // the whole frame
        uint32_t arrivalHalfBits;  // from the start bit to the end of the first stop bit
    };
    const Case cases[] = {
        {"9600,n,8,1", 9600, 20, 20},   {"9600,e,7,1", 9600, 20, 20},
        {"19200,o,8,1", 19200, 22, 22}, {"9600,n,8,2", 9600, 22, 20},
        {"2400,n,5,1.5", 2400, 15, 14}, {"300,m,7,2", 300, 22, 20},
    };
    for (const Case& c : cases) {
        platformStart(platformConfig());
        sim::connectPorts(1, 2);
        const int16_t a = open(1, 256, 256, {c.mode});
        const int16_t b = open(2, 256, 256, {c.mode});
        const uint64_t t0 = platformMicros();
        writeAll(a, std::vector<uint8_t>(20, 0x41));
        ASSERT_EQ(readFor(b, 20).size(), 20u) << c.mode;
        const std::vector<uint64_t> times = receivedTimes(2);
        ASSERT_EQ(times.size(), 20u);
        for (size_t k = 0; k < times.size(); ++k) {
            const uint64_t ns = k * c.frameHalfBits * 1'000'000'000ull / (2ull * c.baud) +
                                c.arrivalHalfBits * 1'000'000'000ull / (2ull * c.baud);
            EXPECT_EQ(times[k] - t0, (ns + 999) / 1000) << c.mode << " byte " << k;
        }
    }
}

TEST_F(NullModemTest, AnIdleStepStopsAtTheNextByteTime) {
    const int16_t a = open(1, 64, 64, {"115200,n,8,1"});
    open(2, 64, 64, {"115200,n,8,1"});
    const uint64_t t0 = platformMicros();
    writeAll(a, bytesOf("ab"));
    SystemIdle();
    EXPECT_EQ(platformMicros() - t0, 87u);  // 10 bits at 115200: 86.8 us
    SystemIdle();
    EXPECT_EQ(platformMicros() - t0, 174u);
}

TEST_F(NullModemTest, SevenDataBitsCarryOnlyTheLowSevenBits) {
    const int16_t a = open(1, 64, 64, {"9600,e,7,1"});
    const int16_t b = open(2, 64, 64, {"9600,e,7,1"});
    writeAll(a, {0xC1, 0x7F, 0x80});
    EXPECT_EQ(readFor(b, 3), (std::vector<uint8_t>{0x41, 0x7F, 0x00}));
    EXPECT_EQ(GetCommError(b, nullptr), 0);
}

// Ends that disagree see what a real line shows: the bytes where the receiver happens to
// read them right, else garbage, with the error bits that go with it.
TEST_F(NullModemTest, EndsThatDisagreeOnRateOrFramingSeeWhatARealLineShows) {
    struct Case {
        const char* sender;
        const char* receiver;
        bool intact;
        UINT errorsIncluded;
    };
    const Case cases[] = {
        {"9600,n,8,1", "19200,n,8,1", false, CE_FRAME},
        {"19200,n,8,1", "9600,n,8,1", false, CE_FRAME},
        // ASCII text: the seven data bits read right, the eighth is taken for parity.
        {"9600,n,8,1", "9600,e,7,1", true, CE_RXPARITY},
        {"9600,e,8,1", "9600,o,8,1", true, CE_RXPARITY},
        {"9600,e,7,1", "9600,n,8,1", false, 0},  // the parity bit read as the eighth bit
        {"9600,n,8,1", "9600,n,8,2", true, 0},   // one stop bit is all a UART reads
        {"9600,n,8,2", "9600,n,8,1", true, 0},
        {"9600,n,8,1", "9500,n,8,1", true, 0},  // 1 % apart: within a UART's tolerance
    };
    const std::vector<uint8_t> data = bytesOf("The quick brown fox jumps over the lazy dog");
    for (const Case& c : cases) {
        platformStart(platformConfig());
        sim::connectPorts(1, 2);
        const int16_t a = open(1, 256, 256, {c.sender});
        const int16_t b = open(2, 256, 256, {c.receiver, [](DCB& d) { d.fParity = 1; }});
        writeAll(a, data);
        advanceVirtualTime(100);
        const std::vector<uint8_t> got = readNow(b);
        const UINT errors = static_cast<UINT>(GetCommError(b, nullptr));
        const std::string what = std::string(c.sender) + " -> " + c.receiver;
        EXPECT_EQ(got == data, c.intact) << what;
        EXPECT_EQ(errors & c.errorsIncluded, c.errorsIncluded) << what;
        if (c.errorsIncluded == 0) {
            EXPECT_EQ(errors, 0u) << what;
        }
        EXPECT_EQ(sim::sentBytes(1), data);  // the sender's side of the line is as sent
    }
}

// A receiver whose rate changes while a frame comes in reads it at its new rate: at 9600
// the frame that began 2 ms ago at 1200 has been read by now (in about 1 ms), long before
// the 1200-baud frame ends (8.3 ms after its start).
TEST_F(NullModemTest, AReceiverWhoseRateChangesMidFrameReadsItAtTheNewRate) {
    const int16_t a = open(1, 256, 256, {"1200,n,8,1"});
    const int16_t b = open(2, 256, 256, {"1200,n,8,1"});
    writeAll(a, {0x41});
    advanceVirtualTime(2);
    DCB dcb{};
    ASSERT_EQ(GetCommState(b, &dcb), 0);
    dcb.BaudRate = 9600;
    ASSERT_EQ(SetCommState(&dcb), 0);
    advanceVirtualTime(1);
    COMSTAT status{};
    GetCommError(b, &status);
    EXPECT_GT(status.cbInQue, 0u);
}

TEST_F(NullModemTest, ABreakArrivesAsOneNulWithCeBreak) {
    const int16_t a = open(1);
    const int16_t b = open(2);
    SetCommEventMask(b, EV_BREAK);
    EXPECT_EQ(EscapeCommFunction(a, SETBREAK), 0);
    advanceVirtualTime(10);
    writeAll(a, bytesOf("held"));  // queued while the break holds the line
    advanceVirtualTime(10);
    EXPECT_EQ(EscapeCommFunction(a, CLRBREAK), 0);
    advanceVirtualTime(10);
    uint8_t buffer[16];
    const int16_t n = ReadComm(b, buffer, 16);
    ASSERT_EQ(n, -5);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(std::string(buffer + 1, buffer + 5), "held");
    EXPECT_EQ(GetCommError(b, nullptr), CE_BREAK);
    EXPECT_EQ(GetCommEventMask(b, EV_BREAK), EV_BREAK);
}

}  // namespace
}  // namespace brisk::test
