// Opening a port: the mode text, the final control block, and the failures.
#include <brisklane/comm.h>
#include <brisklane/sim.hpp>

#include "library/ports/line_settings.h"
#include "support/library_fixture.h"

namespace brisk::test {
namespace {

struct SettingsCase {
    int16_t port;
    int32_t baud;
    char parity;
    int16_t dataBits;
    int16_t stopCode;
    const char* text;
};

TEST(LineSettingsText, FollowsTheTablesWithTheirDefaults) {
    const SettingsCase cases[] = {
        {1, 9600, 'N', 8, 1, "COM1:9600,n,8,1"},
        {1, 256000, 'N', 7, 2, "COM1:256000,n,7,1.5"},
        {2, 110, 'E', 8, 3, "COM2:110,e,8,2"},
        {3, 300, 'M', 7, 1, "COM3:300,m,7,1"},
        {4, 600, 'O', 8, 1, "COM4:600,o,8,1"},
        {4, 1200, 'S', 8, 1, "COM4:1200,s,8,1"},
        {1, 2400, 'e', 8, 1, "COM1:2400,n,8,1"},  // lower case: no parity
        {1, 4800, '\0', 8, 1, "COM1:4800,n,8,1"},
        {1, 14400, 'X', 5, 0, "COM1:14400,n,7,1"},
        {2, 19200, 'N', 9, 4, "COM2:19200,n,7,1"},
        {2, 38400, 'N', 8, -1, "COM2:38400,n,8,1"},
        {2, 56000, 'N', 8, 1, "COM2:56000,n,8,1"},
        {2, 128000, 'N', 8, 1, "COM2:128000,n,8,1"},
        {2, 57600, 'N', 8, 1, "COM2:2400,n,8,1"},
        {2, 115200, 'N', 8, 1, "COM2:2400,n,8,1"},
        {2, 9600 + 65536, 'N', 8, 1, "COM2:2400,n,8,1"},  // the whole 32 bits compared
        {0, 9600, 'N', 8, 1, "9600,n,8,1"},
        {5, 9600, 'N', 8, 1, "9600,n,8,1"},
    };
    for (const SettingsCase& c : cases) {
        EXPECT_EQ(lineSettingsText(c.port, c.baud, c.parity, c.dataBits, c.stopCode), c.text);
    }
}

class OpenPortTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        ASSERT_EQ(SERIALSTARTUPHWND(1, 0, 0), 1);
    }
    void expectBox(size_t index, const char* text, const char* caption, UINT style) {
        ASSERT_LT(index, boxes().size());
        EXPECT_EQ(boxes()[index].text, text);
        EXPECT_EQ(boxes()[index].caption, caption);
        EXPECT_EQ(boxes()[index].style, style);
        EXPECT_EQ(boxes()[index].owner, lib().mainWindow);
    }
};

struct OpenCase {
    int16_t port, inQueue, outQueue;
    int32_t baud;
    int16_t dataBits, stopCode;
    const char* parityText;
    const char* handshakeText;
    WORD baudField;
    BYTE byteSize, parity, stopBits;
    char handshake;  // 'H', 'X', 'D' or 0
    WORD xoffLim;
};

TEST_F(OpenPortTest, TheLineGetsTheRequestedSettings) {
    const OpenCase cases[] = {
        {1, 0, 0, 9600, 8, 1, "N", "", 9600, 8, NOPARITY, ONESTOPBIT, 0, 2049},
        {2, 1000, 500, 57600, 5, 2, "even", "hard", 57600, 5, NOPARITY, ONE5STOPBITS, 'H', 501},
        {3, 1001, -1, 19200, 7, 3, "E", "X", 19200, 7, EVENPARITY, TWOSTOPBITS, 'X', 501},
        {4, -100, 0, 128000, 8, 0, "Odd", "dtr", CBR_128000, 8, ODDPARITY, ONESTOPBIT, 'D', 2049},
        {1, 4096, 4096, 256000, 8, 1, "M", "x", CBR_256000, 8, MARKPARITY, ONESTOPBIT, 'X', 2049},
        {2, 16, 16, 1200, 8, 1, "S", "Q", 1200, 8, SPACEPARITY, ONESTOPBIT, 0, 9},
        {3, 0, 0, 115200, 8, 1, "", "D", CBR_115200, 8, NOPARITY, ONESTOPBIT, 'D', 2049},
        {4, 0, 0, 300, 7, 1, nullptr, nullptr, 300, 7, NOPARITY, ONESTOPBIT, 0, 2049},
    };
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.port);
        const int16_t handle = SERIALOPENPORT(c.port, c.inQueue, c.outQueue, c.baud, c.dataBits,
                                              c.stopCode, c.parityText, c.handshakeText);
        ASSERT_EQ(handle, c.port - 1);
        EXPECT_EQ(lib().PortTable[c.port - 1].portHandle, handle);
        DCB dcb{};
        ASSERT_EQ(GetCommState(handle, &dcb), 0);
        EXPECT_EQ(dcb.Id, handle);
        EXPECT_EQ(dcb.BaudRate, c.baudField);
        EXPECT_EQ(dcb.ByteSize, c.byteSize);
        EXPECT_EQ(dcb.Parity, c.parity);
        EXPECT_EQ(dcb.StopBits, c.stopBits);
        EXPECT_EQ(dcb.RlsTimeout, 0);
        EXPECT_EQ(dcb.CtsTimeout, c.handshake == 'H' ? 50 : 0);
        EXPECT_EQ(dcb.fOutxCtsFlow, c.handshake == 'H');
        EXPECT_EQ(dcb.fRtsflow, c.handshake == 'H');
        EXPECT_EQ(dcb.fOutX, c.handshake == 'X');
        EXPECT_EQ(dcb.fInX, c.handshake == 'X');
        EXPECT_EQ(dcb.DsrTimeout, c.handshake == 'D' ? 50 : 0);
        EXPECT_EQ(dcb.fOutxDsrFlow, c.handshake == 'D');
        EXPECT_EQ(dcb.fDtrflow, c.handshake == 'D');
        EXPECT_EQ(dcb.fNull, 1);
        EXPECT_EQ(dcb.fBinary, 1);
        EXPECT_EQ(dcb.fParity, 1);
        EXPECT_EQ(dcb.XonLim, 30);
        EXPECT_EQ(dcb.XoffLim, c.xoffLim);
        SERIALCLOSEPORT(handle);
    }
    EXPECT_TRUE(boxes().empty());
}

TEST_F(OpenPortTest, APortNumberOutsideOneToFourCannotBeOpened) {
    for (int16_t port : {0, 5, -1}) {
        EXPECT_EQ(SERIALOPENPORT(port, 0, 0, 9600, 8, 1, "N", ""), IE_BADID);
    }
    ASSERT_EQ(boxes().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        expectBox(i, "Requested port could not be opened!", "Brisklane", MB_ICONHAND);
    }
    for (const PortSlot& slot : lib().PortTable) EXPECT_EQ(slot.portHandle, -1);
}

TEST_F(OpenPortTest, APortOpenAlreadyKeepsItsSlot) {
    const int16_t com2 = SERIALOPENPORT(2, 0, 0, 9600, 8, 1, "N", "");
    ASSERT_GE(com2, 0);
    EXPECT_EQ(SERIALOPENPORT(2, 0, 0, 2400, 7, 1, "E", ""), IE_OPEN);
    expectBox(0, "Requested port could not be opened!", "Brisklane", MB_ICONHAND);
    EXPECT_EQ(lib().PortTable[1].portHandle, com2);
}

TEST_F(OpenPortTest, ALineThatCannotBeSetLeavesThePortOpen) {
    // 100000 bit/s has neither a rate field nor an index code: the device refuses it.
    EXPECT_EQ(SERIALOPENPORT(3, 0, 0, 100000, 8, 1, "N", ""), -1);
    ASSERT_EQ(boxes().size(), 1u);
    expectBox(0, "Port does not support function\n     or is in use!", "COM3", MB_ICONEXCLAMATION);
    EXPECT_EQ(lib().PortTable[2].portHandle, 2);
    EXPECT_EQ(OpenComm("COM3", 64, 64), IE_OPEN);
    // The recovery serial.h describes: the port keeps its earlier line, refuses a new open,
    // and its handle, COM3 less one, closes it for another try.
    DCB dcb{};
    ASSERT_EQ(GetCommState(2, &dcb), 0);
    EXPECT_EQ(dcb.BaudRate, 9600);
    EXPECT_EQ(SERIALOPENPORT(3, 0, 0, 9600, 8, 1, "N", ""), IE_OPEN);
    EXPECT_EQ(SERIALCLOSEPORT(3 - 1), 0);
    EXPECT_EQ(lib().PortTable[2].portHandle, -1);
    EXPECT_EQ(SERIALOPENPORT(3, 0, 0, 115200, 8, 1, "N", ""), 2);
}

TEST_F(OpenPortTest, TheOpenCodeOfTheDeviceIsPassedOnUnchanged) {
    sim::failComm(sim::CommCall::Open, 1, IE_HARDWARE);
    EXPECT_EQ(SERIALOPENPORT(1, 0, 0, 9600, 8, 1, "N", ""), IE_HARDWARE);
    expectBox(0, "Requested port could not be opened!", "Brisklane", MB_ICONHAND);
    EXPECT_EQ(lib().PortTable[0].portHandle, -1);
}

TEST_F(OpenPortTest, ATextTheDriverCannotReadIsReportedAndTheOpenGoesOn) {
    const int16_t com1 = SERIALOPENPORT(1, 0, 0, 9600, 7, 1, "E", "");
    SERIALCLOSEPORT(com1);
    sim::failComm(sim::CommCall::BuildDcb);
    const int16_t com2 = SERIALOPENPORT(2, 0, 0, 19200, 8, 3, "O", "x");
    EXPECT_EQ(com2, 1);
    ASSERT_EQ(boxes().size(), 1u);
    expectBox(0, "Port can not be initialized!", "COM2", MB_ICONEXCLAMATION);
    DCB dcb{};
    GetCommState(com2, &dcb);
    EXPECT_EQ(dcb.Id, com2);
    EXPECT_EQ(dcb.BaudRate, 19200);
    EXPECT_EQ(dcb.ByteSize, 8);
    EXPECT_EQ(dcb.StopBits, TWOSTOPBITS);
    EXPECT_EQ(dcb.fOutX, 1);
    EXPECT_EQ(dcb.Parity, EVENPARITY);  // left from the earlier translation
}

TEST_F(OpenPortTest, AStateTheDeviceRefusesLeavesThePortOpen) {
    sim::failComm(sim::CommCall::SetState, 1, IE_DEFAULT);
    EXPECT_EQ(SERIALOPENPORT(4, 0, 0, 9600, 8, 1, "N", ""), -1);
    expectBox(0, "Port does not support function\n     or is in use!", "COM4", MB_ICONEXCLAMATION);
    EXPECT_EQ(lib().PortTable[3].portHandle, 3);
    EXPECT_EQ(SERIALOPENPORT(4, 0, 0, 9600, 8, 1, "N", ""), IE_OPEN);
    SERIALSHUTDOWN();
    EXPECT_EQ(OpenComm("COM4", 64, 64), 3);  // shutdown closed it
}

TEST_F(OpenPortTest, FailuresAreSilentOutsideMonitorMode) {
    SERIALSHUTDOWN();
    ASSERT_EQ(SERIALSTARTUPHWND(0, 0, 0), 1);
    EXPECT_EQ(SERIALOPENPORT(5, 0, 0, 9600, 8, 1, "N", ""), IE_BADID);
    EXPECT_EQ(SERIALOPENPORT(3, 0, 0, 100000, 8, 1, "N", ""), -1);
    sim::failComm(sim::CommCall::BuildDcb);
    EXPECT_EQ(SERIALOPENPORT(1, 0, 0, 9600, 8, 1, "N", ""), 0);
    EXPECT_TRUE(boxes().empty());
}

}  // namespace
}  // namespace brisk::test
