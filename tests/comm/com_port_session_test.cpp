// The COM-PORT-OPTION client without a socket: the settings a block asks for, requests as
// they go on the network, the server's answers and notifications as they come back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/comm/net/com_port_session.h"

namespace brisk::platform::net {
namespace {

using namespace telnet;
using Bytes = std::vector<uint8_t>;

struct Sink final : ComPortSink {
    Bytes bytes;
    std::vector<int> lineStates;
    std::vector<int> modemStates;
    void data(const uint8_t* b, size_t n) override { bytes.insert(bytes.end(), b, b + n); }
    void lineState(uint8_t s) override { lineStates.push_back(s); }
    void modemState(uint8_t s) override { modemStates.push_back(s); }
};

Bytes sub(Bytes payload) {
    Bytes out;
    appendSubnegotiation(out, kComPort, payload);
    return out;
}

struct SessionTest : ::testing::Test {
    ComPortSession session;
    Sink sink;

    void SetUp() override {
        session.start();
        session.output().clear();
    }
    void feed(const Bytes& bytes) { session.feed(bytes.data(), bytes.size(), sink); }
};

TEST(ComPortLineTest, BlockFieldsBecomeComPortValues) {
    struct Case {
        WORD baud;
        BYTE size, parity, stop;
        bool cts, rtsflow, outx, inx;
        ComPortLine line;
    };
    auto line = [](uint32_t b, uint32_t s, uint32_t p, uint32_t st, uint32_t f) {
        ComPortLine l;
        l.values = {b, s, p, st, f};
        return l;
    };
    const Case cases[] = {
        {9600, 8, NOPARITY, ONESTOPBIT, false, false, false, false, line(9600, 8, 1, 1, 1)},
        {CBR_115200, 7, ODDPARITY, TWOSTOPBITS, true, false, false, false,
         line(115200, 7, 2, 2, 3)},
        {12345, 5, EVENPARITY, ONE5STOPBITS, false, true, true, false, line(12345, 5, 3, 3, 3)},
        {300, 6, MARKPARITY, ONESTOPBIT, false, false, true, false, line(300, 6, 4, 1, 2)},
        {300, 8, SPACEPARITY, ONESTOPBIT, false, false, false, true, line(300, 8, 5, 1, 2)},
    };
    for (const Case& c : cases) {
        DCB dcb{};
        dcb.BaudRate = c.baud;
        dcb.ByteSize = c.size;
        dcb.Parity = c.parity;
        dcb.StopBits = c.stop;
        dcb.fOutxCtsFlow = c.cts;
        dcb.fRtsflow = c.rtsflow;
        dcb.fOutX = c.outx;
        dcb.fInX = c.inx;
        EXPECT_EQ(comPortLine(dcb).values, c.line.values) << "rate " << c.baud;
    }
}

TEST_F(SessionTest, StartNegotiatesAndAsksForEveryLineErrorAndModemLine) {
    ComPortSession fresh;
    fresh.start();
    Bytes expected = {kIac, kWill, kBinary, kIac, kWill, kSuppressGoAhead, kIac, kWill, kComPort,
                      kIac, kDo,   kBinary, kIac, kDo,   kSuppressGoAhead};
    for (const uint8_t b : sub({10, 0x1E})) expected.push_back(b);
    for (const uint8_t b : sub({11, 0xFF})) expected.push_back(b);
    EXPECT_EQ(fresh.output(), expected);
    EXPECT_EQ(fresh.support(), ComPortSession::Support::Asked);
}

TEST_F(SessionTest, RequestsGoOutWithIacDoubledAndAnswersAreMatchedToTheirSetting) {
    session.request(Setting::BaudRate, 0x0001FFFF);
    session.request(Setting::StopSize, 3);
    Bytes expected = sub({1, 0, 1, 0xFF, 0xFF});
    const Bytes stop = sub({4, 3});
    expected.insert(expected.end(), stop.begin(), stop.end());
    EXPECT_EQ(session.output(), expected);
    EXPECT_FALSE(session.answer(Setting::BaudRate));

    feed(sub({101, 0, 1, 0xFF, 0xFF}));
    feed(sub({105, 8}));   // DTR's answer is no flow answer
    feed(sub({105, 14}));  // nor is inbound flow's
    EXPECT_EQ(session.answer(Setting::BaudRate), 0x0001FFFFu);
    EXPECT_FALSE(session.answer(Setting::Flow));
    feed(sub({105, 2}));
    feed(sub({104, 3}));
    feed(sub({101, 0, 0}));  // a rate that is not four bytes is no answer
    EXPECT_EQ(session.answer(Setting::Flow), 2u);
    EXPECT_EQ(session.answer(Setting::StopSize), 3u);
    EXPECT_EQ(session.answer(Setting::BaudRate), 0x0001FFFFu);
    // Asked again, the old answer is forgotten.
    session.request(Setting::BaudRate, 300);
    EXPECT_FALSE(session.answer(Setting::BaudRate));
}

TEST_F(SessionTest, DataAndNotificationsComeOutInOrderAndNegotiationIsAnswered) {
    Bytes stream = {'a', kIac, kIac};
    for (const uint8_t b : sub({106, 0x12})) stream.push_back(b);
    for (const uint8_t b : sub({107, 0x31})) stream.push_back(b);
    stream.insert(stream.end(), {kIac, kDo, 24, 'z', kIac, kDo, kComPort});
    for (const uint8_t b : stream) feed({b});
    EXPECT_EQ(sink.bytes, (Bytes{'a', 0xFF, 'z'}));
    EXPECT_EQ(sink.lineStates, std::vector<int>{0x12});
    EXPECT_EQ(sink.modemStates, std::vector<int>{0x31});
    EXPECT_EQ(session.output(), (Bytes{kIac, kWont, 24}));
    EXPECT_EQ(session.support(), ComPortSession::Support::Accepted);
}

TEST_F(SessionTest, AServerThatWillNotDoComPortIsARefusal) {
    feed({kIac, kDont, kComPort});
    EXPECT_EQ(session.support(), ComPortSession::Support::Refused);
}

// A hostile server: each way of breaking the session ends it with its reason, and nothing
// it sends makes the answers waiting for it grow past their bound.
TEST_F(SessionTest, AServerThatBreaksTheProtocolEndsTheSessionWithItsReason) {
    struct Case {
        const char* name;
        Bytes unit;  // sent over and over
        const char* reason;
    };
    const Case cases[] = {
        {"the same unknown option asked for", {kIac, kDo, 24}, "10 000 option requests"},
        {"every option offered", {kIac, kWill, 31, kIac, kDo, 200, kIac, kWont, 0},
         "10 000 option requests"},
        {"a subnegotiation that never ends", {7, 8, kIac, kIac}, "more than 65536 bytes"},
    };
    for (const Case& c : cases) {
        ComPortSession hostile;
        hostile.start();
        const size_t started = hostile.output().size();
        Bytes stream;
        if (c.unit[0] != kIac) stream = {kIac, kSb, kComPort};
        while (stream.size() < 200000) stream.insert(stream.end(), c.unit.begin(), c.unit.end());
        for (size_t at = 0; at < stream.size() && !hostile.broken(); at += 4096) {
            hostile.feed(stream.data() + at, std::min<size_t>(4096, stream.size() - at), sink);
        }
        ASSERT_TRUE(hostile.broken()) << c.name;
        EXPECT_NE(hostile.broken()->find(c.reason), std::string::npos) << *hostile.broken();
        EXPECT_LE(hostile.output().size(), started + 3 * 256) << c.name;
        EXPECT_TRUE(sink.bytes.empty()) << c.name;
        const Bytes more = {'x'};
        hostile.feed(more.data(), more.size(), sink);
        EXPECT_TRUE(sink.bytes.empty()) << "nothing is decoded once broken: " << c.name;
    }
}

TEST_F(SessionTest, CommandsAServerNeverTakesBreakTheSessionAtTheirBound) {
    while (!session.broken() && session.output().size() <= 2 * ComPortSession::kMostWaiting) {
        session.command(comport::kSetControl, comport::kDtrOn);
    }
    ASSERT_TRUE(session.broken());
    EXPECT_NE(session.broken()->find("has not taken"), std::string::npos);
    EXPECT_LE(session.output().size(), ComPortSession::kMostWaiting + 16);
}

TEST(PlainTelnetSessionTest, NegotiatesBinaryAndSuppressGoAheadAndRefusesComPort) {
    ComPortSession session(false);
    Sink sink;
    session.start();
    EXPECT_EQ(session.output(), (Bytes{kIac, kWill, kBinary, kIac, kWill, kSuppressGoAhead,
                                       kIac, kDo, kBinary, kIac, kDo, kSuppressGoAhead}));
    session.output().clear();
    Bytes stream = {kIac, kDo, kComPort, 'a', kIac, kIac, 'b'};
    const Bytes notify = sub({107, 0x31});  // ignored: no COM-PORT-OPTION here
    stream.insert(stream.end(), notify.begin(), notify.end());
    session.feed(stream.data(), stream.size(), sink);
    EXPECT_EQ(session.output(), (Bytes{kIac, kWont, kComPort}));
    EXPECT_EQ(sink.bytes, (Bytes{'a', kIac, 'b'}));
    EXPECT_TRUE(sink.modemStates.empty());
}

TEST(LineErrorsTest, LineStateBitsBecomeLineErrors) {
    EXPECT_EQ(lineErrorsOf(0x02), CE_OVERRUN);
    EXPECT_EQ(lineErrorsOf(0x04), CE_RXPARITY);
    EXPECT_EQ(lineErrorsOf(0x08), CE_FRAME);
    EXPECT_EQ(lineErrorsOf(0x10), CE_BREAK);
    EXPECT_EQ(lineErrorsOf(0x61), 0u);  // data ready, transmit holding and shift empty
    EXPECT_EQ(lineErrorsOf(0x1E), CE_OVERRUN | CE_RXPARITY | CE_FRAME | CE_BREAK);
}

}  // namespace
}  // namespace brisk::platform::net
