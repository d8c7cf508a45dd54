// The driver's contract: names and handles, queue sizes, pending errors and the calls on a
// handle that names no open device.
#include <cstring>

#include "comm_test_support.h"
#include "platform/clock/scheduler.h"

namespace brisk::test {
namespace {

class DriverTest : public CommTest {};

TEST_F(DriverTest, OpenGivesCOMkTheHandleKMinusOneAndRefusesOtherNames) {
    const std::pair<const char*, int16_t> cases[] = {
        {"COM1", 0},       {"com2", 1},        {"CoM4", 3},         {"COM3", 2},
        {"", IE_BADID},    {"COM5", IE_BADID}, {"COM0", IE_BADID},  {"COM1 ", IE_BADID},
        {"COM", IE_BADID}, {"LPT1", IE_BADID}, {nullptr, IE_BADID},
    };
    for (const auto& [name, result] : cases) {
        EXPECT_EQ(OpenComm(name, 64, 64), result) << (name ? name : "null");
    }
    DCB dcb{};
    ASSERT_EQ(GetCommState(3, &dcb), 0);
    EXPECT_EQ(dcb.Id, 3);
}

TEST_F(DriverTest, AnOpenPortCannotBeOpenedAgainUntilItIsClosed) {
    ASSERT_EQ(OpenComm("COM2", 64, 64), 1);
    EXPECT_EQ(OpenComm("COM2", 64, 64), IE_OPEN);
    EXPECT_EQ(OpenComm("com2", 64, 64), IE_OPEN);
    EXPECT_EQ(OpenComm("COM1", 64, 64), 0);
    EXPECT_EQ(CloseComm(1), 0);
    EXPECT_EQ(CloseComm(1), IE_NOPEN);
    EXPECT_EQ(OpenComm("COM2", 64, 64), 1);
}

TEST_F(DriverTest, QueueSizesOutsideOneTo32767AreRefused) {
    const std::pair<UINT, UINT> refused[] = {{0, 64}, {64, 0}, {32768, 64}, {64, 65535}};
    for (const auto& [in, out] : refused) EXPECT_EQ(OpenComm("COM1", in, out), IE_MEMORY);
    EXPECT_EQ(OpenComm("COM1", 1, 32767), 0);
}

TEST_F(DriverTest, AHandleThatNamesNoOpenDeviceMovesNothingAndReportsZeroCounts) {
    ASSERT_EQ(OpenComm("COM1", 64, 64), 0);
    for (int16_t handle : {int16_t{1}, int16_t{-1}, int16_t{4}, int16_t{200}}) {
        const int16_t code = handle == 1 ? IE_NOPEN : IE_BADID;
        uint8_t buffer[4] = {1, 2, 3, 4};
        EXPECT_EQ(ReadComm(handle, buffer, 4), 0);
        EXPECT_EQ(WriteComm(handle, buffer, 4), 0);
        COMSTAT s;
        std::memset(&s, 0xFF, sizeof s);
        EXPECT_EQ(GetCommError(handle, &s), 0);
        EXPECT_EQ(s.cbInQue, 0);
        EXPECT_EQ(s.cbOutQue, 0);
        EXPECT_EQ(s.status, 0);
        EXPECT_EQ(GetCommEventMask(handle, -1), 0);
        EXPECT_EQ(EscapeCommFunction(handle, CLRDTR), code);
        EXPECT_EQ(FlushComm(handle, 0), code);
        EXPECT_EQ(CloseComm(handle), code);
        DCB dcb;
        std::memset(&dcb, 0x5A, sizeof dcb);
        EXPECT_EQ(GetCommState(handle, &dcb), code);
        EXPECT_EQ(dcb.BaudRate, 0x5A5A);
        dcb.Id = static_cast<BYTE>(handle);
        EXPECT_EQ(SetCommState(&dcb), code) << handle;
    }
}

TEST_F(DriverTest, WriteQueuesWhatFitsAndRaisesTxFullForTheRest) {
    const int16_t h = open(1, 64, 100);  // unwired: the bytes drain at 9600 and vanish
    std::vector<uint8_t> bytes(150, 'x');
    EXPECT_EQ(WriteComm(h, bytes.data(), 150), -100);
    COMSTAT s{};
    EXPECT_EQ(GetCommError(h, &s), CE_TXFULL);
    EXPECT_EQ(s.cbOutQue, 99);                    // the first byte is on the wire already
    EXPECT_EQ(WriteComm(h, bytes.data(), 1), 1);  // one byte's room again: no error
    EXPECT_EQ(GetCommError(h, nullptr), 0);
    // The queue drains at the line's pace: 100 frames of 10 bits at 9600 bits per second.
    advanceVirtualTime(103);
    EXPECT_GT(status(h).cbOutQue, 0);
    advanceVirtualTime(2);
    EXPECT_EQ(status(h).cbOutQue, 0);
}

TEST_F(DriverTest, AByteThatFindsTheReceiveQueueFullIsLostAndRaisesRxOver) {
    sim::connectPorts(1, 2);
    const int16_t a = open(1);
    const int16_t b = open(2, 10, 64);
    const std::vector<uint8_t> sent = bytesOf("0123456789abcde");
    writeAll(a, sent);
    advanceVirtualTime(50);
    uint8_t buffer[20];
    // The error stays pending: every read reports its count negated until it is collected.
    EXPECT_EQ(ReadComm(b, buffer, 4), -4);
    EXPECT_EQ(ReadComm(b, buffer + 4, 16), -6);
    EXPECT_EQ(std::string(buffer, buffer + 10), "0123456789");
    EXPECT_EQ(GetCommError(b, nullptr), CE_RXOVER);
    EXPECT_EQ(GetCommError(b, nullptr), 0);
    writeAll(a, bytesOf("fg"));
    advanceVirtualTime(5);
    EXPECT_EQ(ReadComm(b, buffer, 20), 2);
}

TEST_F(DriverTest, TheDriverDropsReceivedNulBytesWhenFNullIsSet) {
    for (BYTE fNull : {BYTE{0}, BYTE{1}}) {
        platformStart(platformConfig());
        sim::connectPorts(1, 2);
        const int16_t a = open(1);
        LineSpec line;
        if (fNull) line.adjust = [](DCB& d) { d.fNull = 1; };
        const int16_t b = open(2, 64, 64, line);
        const std::vector<uint8_t> sent = {'A', 0, 'B', 0, 0, 'C'};
        writeAll(a, sent);
        const std::vector<uint8_t> expected = fNull ? bytesOf("ABC") : sent;
        EXPECT_EQ(readFor(b, expected.size(), 100), expected) << int{fNull};
        advanceVirtualTime(10);
        EXPECT_EQ(status(b).cbInQue, 0);
    }
}

TEST_F(DriverTest, TheStateInForceComesBackWholeAndAppliesToTheDeviceItsIdNames) {
    const int16_t a = OpenComm("COM1", 64, 64);
    const int16_t b = OpenComm("COM3", 64, 64);
    DCB dcb{};
    ASSERT_EQ(GetCommState(a, &dcb), 0);
    ASSERT_EQ(BuildCommDCB("COM3:19200,e,7,2", &dcb), 0);
    dcb.XonLim = 12;
    dcb.XoffLim = 34;
    dcb.fOutX = 1;
    dcb.EvtChar = '!';
    ASSERT_EQ(SetCommState(&dcb), 0);
    DCB back{};
    ASSERT_EQ(GetCommState(b, &back), 0);
    EXPECT_EQ(std::memcmp(&back, &dcb, sizeof dcb), 0);
    DCB untouched{};
    ASSERT_EQ(GetCommState(a, &untouched), 0);
    EXPECT_EQ(untouched.BaudRate, 9600);
    EXPECT_EQ(untouched.Id, 0);
}

TEST_F(DriverTest, SetCommStateRefusesWhatNoDeviceTakesAndChangesNothing) {
    const int16_t h = OpenComm("COM1", 64, 64);
    DCB good{};
    ASSERT_EQ(GetCommState(h, &good), 0);
    struct Case {
        void (*spoil)(DCB&);
        int16_t code;
    };
    const Case cases[] = {
        {[](DCB& d) { d.BaudRate = 0; }, IE_BAUDRATE},
        {[](DCB& d) { d.BaudRate = 0xFF01; }, IE_BAUDRATE},
        {[](DCB& d) { d.ByteSize = 4; }, IE_DEFAULT},
        {[](DCB& d) { d.ByteSize = 9; }, IE_DEFAULT},
        {[](DCB& d) { d.Parity = 5; }, IE_DEFAULT},
        {[](DCB& d) { d.StopBits = 3; }, IE_DEFAULT},
        {[](DCB& d) {
             d.fInX = 1;
             d.XonChar = d.XoffChar = 0x11;
         },
         IE_DEFAULT},
    };
    for (const Case& c : cases) {
        DCB bad = good;
        bad.BaudRate = 1200;
        c.spoil(bad);
        EXPECT_EQ(SetCommState(&bad), c.code);
        DCB now{};
        GetCommState(h, &now);
        EXPECT_EQ(std::memcmp(&now, &good, sizeof now), 0);
    }
    EXPECT_EQ(SetCommState(nullptr), IE_DEFAULT);
}

TEST_F(DriverTest, RatesCarriedByCodesReachTheLine) {
    sim::connectPorts(1, 2);
    const std::pair<const char*, uint64_t> cases[] = {
        {"57600,n,8,1", (1000ull * 10 * 1'000'000 + 57599) / 57600},
        {"128000,n,8,1", 78125},
        {"256000,n,8,1", (1000ull * 10 * 1'000'000 + 255999) / 256000},
    };
    for (const auto& [mode, micros] : cases) {
        const int16_t a = open(1, 2048, 2048, {mode});
        const int16_t b = open(2, 2048, 2048, {mode});
        const uint64_t t0 = platformMicros();
        writeAll(a, std::vector<uint8_t>(1000, 0x55));
        EXPECT_EQ(readFor(b, 1000).size(), 1000u) << mode;
        EXPECT_EQ(platformMicros() - t0, micros) << mode;
        CloseComm(a);
        CloseComm(b);
    }
}

TEST_F(DriverTest, OnlyTheChosenEventsAreRecordedAndTakingThemClearsThem) {
    sim::connectPorts(1, 2);
    const int16_t a = open(1);
    const int16_t b = open(2);
    EXPECT_EQ(SetCommEventMask(a, EV_TXEMPTY), 0);
    SetCommEventMask(b, EV_RXCHAR | EV_ERR);
    writeAll(a, bytesOf("hello"));
    advanceVirtualTime(10);
    EXPECT_EQ(GetCommEventMask(a, static_cast<int16_t>(0xFFFF)), EV_TXEMPTY);
    EXPECT_EQ(GetCommEventMask(a, static_cast<int16_t>(0xFFFF)), 0);
    EXPECT_EQ(GetCommEventMask(b, EV_TXEMPTY), 0);
    EXPECT_EQ(GetCommEventMask(b, static_cast<int16_t>(0xFFFF)), EV_RXCHAR);
}

TEST_F(DriverTest, FlushEmptiesTheQueueItNames) {
    sim::connectPorts(1, 2);
    const int16_t a = open(1);
    const int16_t b = open(2);
    writeAll(b, bytesOf("old"));
    advanceVirtualTime(10);
    writeAll(a, bytesOf("abcdefgh"));
    EXPECT_EQ(FlushComm(a, 0), 0);
    EXPECT_EQ(status(a).cbOutQue, 0);
    EXPECT_EQ(FlushComm(a, 1), 0);
    EXPECT_EQ(status(a).cbInQue, 0);
    EXPECT_EQ(FlushComm(a, 2), IE_DEFAULT);
    advanceVirtualTime(20);
    EXPECT_EQ(readNow(b), bytesOf("a"));  // the byte on the wire when the queue was emptied
}

TEST_F(DriverTest, CloseDropsTheQueuesButTheByteOnTheWireStillArrives) {
    sim::connectPorts(1, 2);
    const int16_t a = open(1);
    const int16_t b = open(2);
    writeAll(a, bytesOf("xyz"));
    EXPECT_EQ(CloseComm(a), 0);
    advanceVirtualTime(20);
    EXPECT_EQ(readNow(b), bytesOf("x"));
}

TEST_F(DriverTest, StatusQueriesPassTimeSoThatAPollingLoopEnds) {
    auto peer = attachRecorder(1);
    const int16_t h = open(1);
    const uint64_t t0 = platformMicros();
    peer->send(bytesOf("!"), t0 + 2000);
    COMSTAT s{};
    int queries = 0;
    do {
        GetCommError(h, &s);
        ++queries;
    } while (s.cbInQue == 0);
    // The byte starts at 2 ms and takes 10 bits at 9600 bits per second.
    EXPECT_GE(platformMicros(), t0 + 3041);
    EXPECT_LT(platformMicros(), t0 + 3041 + platform::kQuantumMicros);
    // The loop polls back to back: after a few identical answers in a tick each query waits
    // for the next change (the start at 2 ms, the arrival), or the next tick.
    EXPECT_LT(queries, 4 * 5);
    // A query without a status costs nothing.
    const uint64_t t1 = platformMicros();
    GetCommError(h, nullptr);
    EXPECT_EQ(platformMicros(), t1);
}

TEST_F(DriverTest, PollingADrainingQueueBackToBackWaitsBetweenTheChanges) {
    const int16_t h = open(1, 64, 100);  // unwired: the bytes drain at 9600 and vanish
    const std::vector<uint8_t> bytes(20, 'x');
    ASSERT_EQ(WriteComm(h, bytes.data(), 20), 20);
    const uint64_t t0 = platformMicros();
    const uint64_t waits = platform::waitCount();
    COMSTAT s{};
    int queries = 0;
    do {
        GetCommError(h, &s);
        ++queries;
    } while (s.cbOutQue > 0);
    // The last byte leaves the queue when its frame starts, 19 frames of 1041.7 us in; the
    // loop sees it within the tick.
    EXPECT_GE(platformMicros(), t0 + 19'791);
    EXPECT_LT(platformMicros(), t0 + 19'791 + 1000);
    // About one wait per change or tick, and a few queries for each; never a spin of queries
    // 20 us apart (a thousand of them).
    EXPECT_GE(platform::waitCount() - waits, 19u);
    EXPECT_LE(platform::waitCount() - waits, 45u);
    EXPECT_LE(queries, 3 * 45);
}

TEST_F(DriverTest, AQueryAfterTheClientMovedBytesIsNoRepeat) {
    // The transmit queue is held, so what is written stays until the flush, and every query
    // reads the same counts: only the write between them tells them apart.
    const int16_t h = open(1);
    ASSERT_EQ(EscapeCommFunction(h, SETXOFF), 0);
    const uint8_t byte = 'x';
    for (const bool writing : {true, false}) {
        SCOPED_TRACE(writing);
        advanceVirtualTime(1);  // a tick of its own
        const uint64_t waits = platform::waitCount();
        COMSTAT s{};
        for (int i = 0; i < 10; ++i) {
            if (writing) {
                ASSERT_EQ(WriteComm(h, &byte, 1), 1);
                ASSERT_EQ(FlushComm(h, 0), 0);
            }
            GetCommError(h, &s);
            EXPECT_EQ(s.cbOutQue, 0);
        }
        if (writing) {
            EXPECT_EQ(platform::waitCount(), waits);
        } else {
            EXPECT_GT(platform::waitCount(), waits);  // a poll: it waits for the next tick
        }
    }
}

TEST_F(DriverTest, ANewSystemClosesEveryPortAndUnwiresEveryLine) {
    sim::connectPorts(1, 2);
    const int16_t a = open(1);
    open(2);
    writeAll(a, bytesOf("before"));
    platformStart(platformConfig());
    EXPECT_TRUE(sim::lineRecord(1).empty());
    const int16_t a2 = open(1);
    const int16_t b2 = open(2);
    writeAll(a2, bytesOf("after"));
    advanceVirtualTime(20);
    EXPECT_TRUE(readNow(b2).empty());
}

}  // namespace
}  // namespace brisk::test
