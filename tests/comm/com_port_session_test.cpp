// The COM-PORT-OPTION client without a socket: the settings a block asks for, requests as
// they go on the network, the server's answers and notifications as they come back.
#include <gtest/gtest.h>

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
