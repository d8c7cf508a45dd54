// COM1 on a pseudo-terminal: the settings as the device shows them, bytes both ways,
// queue counts, the exclusive open, missing devices and the state put back at close.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "tty_fixture.h"
#include "tty_speed_probe.h"

namespace brisk::test {
namespace {

class TtyDeviceTest : public TtyTest {};

std::vector<uint8_t> everyByte() {
    std::vector<uint8_t> bytes(256);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
    return bytes;
}

// A pseudo-terminal keeps 8 data bits and no parity whatever it is asked; the rest of the
// line shows on it, and the driver keeps the whole block.
TEST_F(TtyDeviceTest, TheLineSettingsShowOnTheDevice) {
    struct Case {
        const char* mode;
        void (*adjust)(DCB&);
        speed_t speed;
        bool twoStop;
        bool rtsCts;
        bool xonXoff;
    };
    const Case cases[] = {
        {"9600,n,8,1", nullptr, B9600, false, false, false},
        {"19200,e,7,2", nullptr, B19200, true, false, false},
        {"2400,o,5,1.5", nullptr, B2400, true, false, false},
        {"38400,m,7,1", [](DCB& d) { d.fOutxCtsFlow = d.fRtsflow = 1; }, B38400, false, true,
         false},
        {"57600,s,6,1", [](DCB& d) { d.fOutX = d.fInX = 1; }, B57600, false, false, true},
    };
    for (const Case& c : cases) {
        const int16_t h = openCom1(c.mode, c.adjust);
        termios t{};
        ASSERT_EQ(tcgetattr(master_, &t), 0);
        EXPECT_EQ(cfgetospeed(&t), c.speed) << c.mode;
        EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.twoStop) << c.mode;
        EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, c.rtsCts) << c.mode;
        EXPECT_EQ((t.c_iflag & IXON) != 0, c.xonXoff) << c.mode;
        EXPECT_EQ((t.c_iflag & IXOFF) != 0, c.xonXoff) << c.mode;
        EXPECT_EQ(t.c_cc[VSTART], 0x11) << c.mode;
        EXPECT_EQ(t.c_cc[VSTOP], 0x13) << c.mode;
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u) << c.mode;
        EXPECT_EQ(t.c_oflag & OPOST, 0u) << c.mode;
        DCB dcb{};
        GetCommState(h, &dcb);
        DCB asked{};
        BuildCommDCB((std::string("COM1:") + c.mode).c_str(), &asked);
        EXPECT_EQ(dcb.ByteSize, asked.ByteSize) << c.mode;
        EXPECT_EQ(dcb.Parity, asked.Parity) << c.mode;
        CloseComm(h);
    }
}

TEST_F(TtyDeviceTest, RatesWithoutAConstantOfTheirOwnReachTheDevice) {
    for (uint32_t rate : {128000u, 256000u, 14400u, 56000u}) {
        const int16_t h = openCom1();
        DCB dcb{};
        GetCommState(h, &dcb);
        dcb.BaudRate = CommBaudField(rate);
        ASSERT_EQ(SetCommState(&dcb), 0) << rate;
        EXPECT_EQ(ttyOutputSpeed(master_), rate);
        GetCommState(h, &dcb);
        EXPECT_EQ(CommBaudRate(dcb.BaudRate), rate);
        CloseComm(h);
    }
}

TEST_F(TtyDeviceTest, EveryByteValueCrossesBothWaysAtEveryRateOfTheTable) {
    const uint32_t rates[] = {110,   300,   600,   1200,  2400,   4800,  9600,
                              14400, 19200, 38400, 56000, 128000, 256000};
    const std::vector<uint8_t> bytes = everyByte();
    for (uint32_t rate : rates) {
        const int16_t h = openCom1();
        DCB dcb{};
        GetCommState(h, &dcb);
        dcb.BaudRate = CommBaudField(rate);
        ASSERT_EQ(SetCommState(&dcb), 0) << rate;
        masterWrite(bytes);
        EXPECT_EQ(comRead(h, bytes.size()), bytes) << rate;
        ASSERT_EQ(WriteComm(h, bytes.data(), static_cast<int16_t>(bytes.size())), 256);
        EXPECT_EQ(masterRead(bytes.size()), bytes) << rate;
        EXPECT_EQ(GetCommError(h, nullptr), 0) << rate;
        CloseComm(h);
    }
}

TEST_F(TtyDeviceTest, TheQueueCountsFollowTheBytes) {
    const int16_t h = openCom1();
    masterWrite(std::vector<uint8_t>(100, 'i'));
    COMSTAT s{};
    EXPECT_TRUE(waitFor([&] {
        GetCommError(h, &s);
        return s.cbInQue == 100;
    }));
    EscapeCommFunction(h, SETXOFF);
    const std::vector<uint8_t> out(1000, 'o');
    ASSERT_EQ(WriteComm(h, out.data(), 1000), 1000);
    GetCommError(h, &s);
    EXPECT_EQ(s.cbOutQue, 1000);
    EXPECT_EQ(s.status & CSTF_XOFFHOLD, CSTF_XOFFHOLD);
    EscapeCommFunction(h, SETXON);
    EXPECT_EQ(masterRead(1000), out);
    GetCommError(h, &s);
    EXPECT_EQ(s.cbOutQue, 0);
    FlushComm(h, 1);
    GetCommError(h, &s);
    EXPECT_EQ(s.cbInQue, 0);
}

TEST_F(TtyDeviceTest, ASecondOpenOfTheDeviceIsRefusedUntilTheFirstCloses) {
    ASSERT_TRUE(MapCommToDevice(2, slavePath_.c_str()));
    const int16_t h = openCom1();
    EXPECT_EQ(OpenComm("COM2", 64, 64), IE_OPEN);
    // Another program that asks for the lock does not get it either.
    const int other = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(other, 0);
    EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
    CloseComm(h);
    EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    ::close(other);
    EXPECT_EQ(OpenComm("COM2", 64, 64), 1);
}

TEST_F(TtyDeviceTest, AMissingDeviceOrOneThatIsNoTtyCannotBeOpened) {
    for (const char* path : {"/dev/brisk-no-such-device", "/dev/null"}) {
        ASSERT_TRUE(MapCommToDevice(1, path));
        EXPECT_EQ(OpenComm("COM1", 64, 64), IE_HARDWARE) << path;
    }
}

// A program without the right to the device: a child without root's privileges, since
// root may open anything.
TEST_F(TtyDeviceTest, ADeviceThePermissionsRefuseGivesItsOwnCode) {
    ASSERT_EQ(fchmod(slave_, 0), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
        _exit(OpenComm("COM1", 64, 64) == IE_NOACCESS ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(TtyDeviceTest, CloseGivesTheDeviceBackTheStateItHadBefore) {
    termios before{};
    ASSERT_EQ(tcgetattr(master_, &before), 0);
    before.c_lflag |= ECHO | ICANON;
    cfsetspeed(&before, B1200);
    ASSERT_EQ(tcsetattr(master_, TCSANOW, &before), 0);
    ASSERT_EQ(tcgetattr(master_, &before), 0);
    const int16_t h = openCom1("115200,e,7,2", [](DCB& d) { d.fOutX = d.fInX = 1; });
    CloseComm(h);
    termios after{};
    ASSERT_EQ(tcgetattr(master_, &after), 0);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(cfgetospeed(&after), B1200);
}

TEST_F(TtyDeviceTest, ModemLinesOnAPseudoTerminalDoNothingAndDoNotFail) {
    const int16_t h = openCom1();
    for (int16_t code : {CLRDTR, SETDTR, CLRRTS, SETRTS}) {
        EXPECT_EQ(EscapeCommFunction(h, code), 0) << code;
    }
    masterWrite({'o', 'k'});
    EXPECT_EQ(comRead(h, 2), (std::vector<uint8_t>{'o', 'k'}));
}

TEST_F(TtyDeviceTest, AFullReceiveQueueLosesTheRestAndSaysSo) {
    const int16_t h = OpenComm("COM1", 16, 64);
    masterWrite(std::vector<uint8_t>(40, 'f'));
    COMSTAT s{};
    EXPECT_TRUE(waitFor([&] { return (GetCommError(h, &s) & CE_RXOVER) != 0; }));
    EXPECT_EQ(s.cbInQue, 16);
}

}  // namespace
}  // namespace brisk::test

namespace brisk::test {
namespace {

class TtyHangUpTest : public TtyTest {};

// The far end of the pseudo-terminal goes away: the port is lost (CE_IOE stays pending),
// writes move nothing, and the descriptor no longer wakes the idle wait.
TEST_F(TtyHangUpTest, AClosedFarEndLosesThePortAndLeavesTheWait) {
    const int16_t h = openCom1();
    ::close(slave_);  // only the port holds the device now
    slave_ = -1;
    ::close(master_);
    master_ = -1;
    COMSTAT s{};
    EXPECT_TRUE(waitFor([&] { return (GetCommError(h, &s) & CE_IOE) != 0; }));
    EXPECT_EQ(GetCommError(h, &s) & CE_IOE, CE_IOE);
    EXPECT_EQ(WriteComm(h, "x", 1), 0);
    // Ten idle steps sleep their time: none returns at once on the gone descriptor.
    const uint64_t start = platformMicros();
    for (int i = 0; i < 10; ++i) SystemIdle();
    EXPECT_GE(platformMicros() - start, 9'000u);
    CloseComm(h);
}

}  // namespace
}  // namespace brisk::test
