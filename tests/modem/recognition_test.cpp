// Recognising the modem's answers in what arrives on a port, and fetching the last one.
#include <brisklane/comm.h>
#include <brisklane/serial.h>
#include <brisklane/sim.hpp>
#include <gtest/gtest.h>

#include <cstring>

#include "library/core/library_state.h"
#include "library/modem/modem.h"
#include "support/library_fixture.h"

namespace brisk::test {
namespace {

struct Piece {
    uint32_t afterMs;  // after the recognition starts
    std::string bytes;
};

// For a result of 0, lastResponse stays empty; leftWaiting counts the bytes still unread in the
// receive queue.
struct RecognitionCase {
    const char* name;
    std::vector<Piece> arriving;
    int16_t limit;
    int16_t result;
    std::string lastResponse;
    uint16_t leftWaiting;
};

class RecognitionTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        sim::attachPeer(1, talker);
        // Opened at the driver, with its defaults: zero bytes are kept.
        handle = OpenComm("COM1", 256, 256);
        ASSERT_GE(handle, 0);
    }
    void arrive(const std::vector<Piece>& pieces) {
        // One base time for all pieces, so their offsets do not drift; call this right before the
        // recognition starts.
        const uint64_t now = platformMicros();
        for (const Piece& piece : pieces) {
            talker->send(std::vector<uint8_t>(piece.bytes.begin(), piece.bytes.end()),
                         now + uint64_t{piece.afterMs} * 1000);
        }
    }
    uint16_t waiting() {
        COMSTAT status{};
        GetCommError(handle, &status);
        return status.cbInQue;
    }

    // Created with the fixture object, so it exists when SetUp attaches it.
    std::shared_ptr<sim::RecorderPeer> talker = std::make_shared<sim::RecorderPeer>();
    int16_t handle = -1;
};

TEST_F(RecognitionTest, JudgesWhatOneReadBrings) {
    const std::string echoAndConnect = "ATDT5551234567890\r\r\nCONNECT 2400\r\n";  // 34 bytes
    // Each read takes at most 30 bytes and is judged alone. The 34-byte text is cut after "CONNECT
    // 24", which is enough to recognise, and leaves 4 bytes. With 28 x's and a line end the first
    // read is full, so "OK\r\n" comes alone in the second. "NO CAR" and "RIER" are never joined,
    // though both are consumed. Matching minds the case, and a zero byte ends the text before the
    // answer behind it.
    const RecognitionCase cases[] = {
        {"answer with its line ends", {{0, "\r\nOK\r\n"}}, 2000, 1, "\r\nOK\r\n", 0},
        {"lower case", {{0, "\r\nok\r\nconnect\r\n"}}, 300, 0, "", 0},
        {"echo and answer cut at 30 bytes",
         {{0, echoAndConnect}},
         2000,
         1,
         echoAndConnect.substr(0, 30),
         4},
        {"the bytes past 30 wait for the next pass",
         {{0, std::string(28, 'x') + "\r\nOK\r\n"}},
         2000,
         1,
         "OK\r\n",
         0},
        {"a single byte is never read", {{0, "K"}}, 300, 0, "", 1},
        {"an answer split by a gap", {{0, "\r\nNO CAR"}, {200, "RIER\r\n"}}, 400, 0, "", 0},
        {"a zero byte ahead hides the answer",
         {{0, std::string("\0\r\nOK\r\n", 7)}},
         300,
         0,
         "",
         0},
        {"an answer after the limit", {{400, "\r\nOK\r\n"}}, 300, 0, "", 6},
    };
    for (const RecognitionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the text of the case before, which a failed recognition would otherwise seem to
        // have stored.
        std::memset(dialState().lastResponse, 0, kTextField);
        arrive(c.arriving);
        const uint32_t start = GetTickCount();
        EXPECT_EQ(recognizeResponse(handle, c.limit), c.result);
        if (c.result == 0) {
            // Failure is reported only once the whole limit has passed; the unsigned difference
            // holds across a wrap.
            EXPECT_GE(GetTickCount() - start, uint32_t(c.limit));
        }
        EXPECT_EQ(std::string(dialState().lastResponse), c.lastResponse);
        runMessageLoop(500);  // whatever was still on its way has arrived
        EXPECT_EQ(waiting(), c.leftWaiting);
        // Queue 1 is the receive queue. Bytes left by this case, such as the lone "K", would
        // otherwise be read by the next.
        FlushComm(handle, 1);
    }
}

TEST_F(RecognitionTest, PumpsMessagesWhileItListens) {
    int ran = 0;
    TimedActions actions;
    // Three waits of 500 ms end by 1500 ms even one after another, inside the 2000 ms limit.
    actions.then(500, [&] { ++ran; }).then(500, [&] { ++ran; }).then(500, [&] { ++ran; });
    const uint32_t start = GetTickCount();
    EXPECT_EQ(recognizeResponse(handle, 2000), 0);
    EXPECT_GE(GetTickCount() - start, 2000u);
    EXPECT_EQ(ran, 3);
}

class RecognitionAcrossTheWrapTest : public RecognitionTest {
protected:
    // The count wraps 101 ms after this start. A limit of 2000 added to it gives 1899, so a plain
    // comparison of now with the end would stop at once.
    uint32_t startTick() const override { return 0xFFFFFFFFu - 100; }
};

// The tick count wraps during the limit; the listening still lasts the whole limit and
// hears an answer that comes after the wrap.
TEST_F(RecognitionAcrossTheWrapTest, ListensForTheWholeLimit) {
    // 250 ms is later than the wrap and well before the limit.
    arrive({{250, "\r\nOK\r\n"}});
    EXPECT_EQ(recognizeResponse(handle, 2000), 1);
    EXPECT_EQ(std::string(dialState().lastResponse), "\r\nOK\r\n");
}

class ModemResponseTest : public LibraryTest {};

TEST_F(ModemResponseTest, GivesTheLastRecognisedTextUntilTheNextStartUp) {
    // Room for the longest text, 30 bytes from one read, and its terminator.
    char text[32];
    EXPECT_EQ(SERIALGETMODEMRESPONE(text), -1);  // not started

    ASSERT_EQ(SERIALSTARTUPHWND(0, 0, 0), 1);
    // The filler shows whether the call touches the buffer when there is no response to give.
    std::memset(text, '#', sizeof text);
    EXPECT_EQ(SERIALGETMODEMRESPONE(text), 0);
    EXPECT_EQ(text[0], '#');  // nothing written

    auto talker = attachRecorder(1);
    const int16_t handle = OpenComm("COM1", 256, 256);
    talker->send({'\r', '\n', 'B', 'U', 'S', 'Y', '\r', '\n'});
    ASSERT_EQ(recognizeResponse(handle, 500), 1);
    // Fetching does not use the text up. The 8 counts the line ends but not the terminator.
    for (int fetch = 0; fetch < 2; ++fetch) {
        EXPECT_EQ(SERIALGETMODEMRESPONE(text), 8);
        EXPECT_STREQ(text, "\r\nBUSY\r\n");
    }
    // A null buffer gives 0 even though a response is held.
    EXPECT_EQ(SERIALGETMODEMRESPONE(nullptr), 0);

    SERIALSHUTDOWN();
    EXPECT_EQ(SERIALGETMODEMRESPONE(text), -1);
    // A new start forgets BUSY: the result is 0 again, while between shutdown and start it is -1.
    ASSERT_EQ(SERIALSTARTUPHWND(0, 0, 0), 1);
    EXPECT_EQ(SERIALGETMODEMRESPONE(text), 0);
}

}  // namespace
}  // namespace brisk::test
