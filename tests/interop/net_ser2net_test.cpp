// COM1 over the network, in real time: the rfc2217:// route through ser2net to a
// pseudo-terminal whose other side the test holds, and the raw tcp:// route to socat.
#include <gtest/gtest.h>
#include <linux/serial.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <brisklane/comm.h>
#include <brisklane/comm_routes.h>
#include <brisklane/serial.h>

#include <chrono>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "support/brisk_program.h"
#include "support/child_process.h"
#include "support/dde_server.h"
#include "support/message_client.h"
#include "support/modem_answerer.h"
#include "support/pseudo_terminal.h"
#include "support/scratch_dir.h"
#include "support/ser2net_server.h"
#include "support/socat_peer.h"
#include "tty_fixture.h"
#include "telnet_script_server.h"
#include "tty_speed_probe.h"
#include "xmodem_through_ser2net.h"

namespace brisk::test {
namespace {

using namespace std::chrono_literals;

// Maps COM1 onto a route text; false with the reason printed when it names none.
bool mapCom1(const std::string& route) {
    char error[256] = "";
    const bool mapped = MapCommToRoute(1, route.c_str(), error, sizeof error) == TRUE;
    if (!mapped) std::cerr << route << ": " << error << "\n";
    return mapped;
}

// Dispatches the messages waiting for this thread.
void pumpMessages() {
    MSG msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

std::vector<uint8_t> everyByte() {
    std::vector<uint8_t> bytes(256);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
    return bytes;
}

// COM1 mapped onto ser2net, which serves the test's pseudo-terminal.
class Ser2netTest : public TtyTest {
protected:
    void SetUp() override {
        TtyTest::SetUp();
        server_ = std::make_unique<Ser2netServer>(slavePath_, scratch_.file(""));
        ASSERT_TRUE(server_->started()) << "ser2net did not start";
        ASSERT_TRUE(mapCom1(server_->route()));
    }
    void TearDown() override {
        TtyTest::TearDown();
        server_.reset();
    }

    termios farSide() const {
        termios t{};
        tcgetattr(master_, &t);
        return t;
    }

    ScratchDir scratch_;
    std::unique_ptr<Ser2netServer> server_;
};

TEST_F(Ser2netTest, SettingsReachTheDeviceBehindTheServer) {
    struct Case {
        const char* mode;
        void (*adjust)(DCB&);
        uint32_t speed;
        bool twoStopBits, rtsCts, xonXoff;
    };
    const Case cases[] = {
        {"19200,n,8,2", nullptr, 19200, true, false, false},
        {"12345,n,8,1", [](DCB& d) { d.fOutxCtsFlow = d.fRtsflow = 1; }, 12345, false, true, false},
        {"9600,e,7,1", [](DCB& d) { d.fOutX = d.fInX = 1; }, 9600, false, false, true},
        {"57600,m,5,1", nullptr, 57600, false, false, false},
        {"2400,s,6,2", nullptr, 2400, true, false, false},
    };
    const int16_t handle = OpenComm("COM1", 4096, 4096);
    ASSERT_EQ(handle, 0);
    for (const Case& c : cases) {
        DCB dcb{};
        GetCommState(handle, &dcb);
        ASSERT_EQ(BuildCommDCB((std::string("COM1:") + c.mode).c_str(), &dcb), 0);
        dcb.fOutxCtsFlow = dcb.fRtsflow = dcb.fOutX = dcb.fInX = 0;
        if (c.adjust != nullptr) c.adjust(dcb);
        // Data size and parity, which the pseudo-terminal drops, are in the server's answers
        // that SetCommState awaits.
        EXPECT_EQ(SetCommState(&dcb), 0) << c.mode;
        const termios t = farSide();
        EXPECT_EQ(ttyOutputSpeed(master_), c.speed) << c.mode;
        EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.twoStopBits) << c.mode;
        EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, c.rtsCts) << c.mode;
        EXPECT_EQ((t.c_iflag & IXON) != 0, c.xonXoff) << c.mode;
    }
    // ser2net leaves one and a half stop bits unanswered: refused after the time-out, and the
    // line is as it was again (the rate, which the server took, set back).
    DCB dcb{};
    GetCommState(handle, &dcb);
    dcb.StopBits = ONE5STOPBITS;
    dcb.BaudRate = 4800;
    EXPECT_EQ(SetCommState(&dcb), IE_DEFAULT);
    GetCommState(handle, &dcb);
    EXPECT_EQ(dcb.StopBits, TWOSTOPBITS);
    EXPECT_EQ(ttyOutputSpeed(master_), 2400u);
    EXPECT_TRUE(farSide().c_cflag & CSTOPB);
    CloseComm(handle);
}

TEST_F(Ser2netTest, EveryByteValueTravelsBothWays) {
    const int16_t handle = openCom1("115200,n,8,1");
    const std::vector<uint8_t> bytes = everyByte();
    ASSERT_EQ(WriteComm(handle, bytes.data(), static_cast<int16_t>(bytes.size())), 256);
    EXPECT_EQ(masterRead(256), bytes);
    masterWrite(bytes);
    EXPECT_EQ(comRead(handle, 256), bytes);
    COMSTAT status{};
    EXPECT_TRUE(waitFor([&] {
        GetCommError(handle, &status);
        return status.cbOutQue == 0;
    }));
    EXPECT_EQ(GetCommError(handle, nullptr), 0u);
    CloseComm(handle);
}

// A stream of ser2net's 64-byte segments, many times the receive queue: taken in receive
// pauses while the client reads as fast as it can, held back at the server while it reads a
// little per idle and the queue is full. Every byte comes, in order, without an overrun; and
// after the stream the socket is watched again, so bytes that come after a quiet spell fill
// the queue and raise EV_RXCHAR without a read to fetch them.
TEST_F(Ser2netTest, AStreamArrivesWholeAndTheLinkWakesForTheNextArrival) {
    const int16_t handle = openCom1("115200,n,8,1");
    SetCommEventMask(handle, EV_RXCHAR);
    std::vector<uint8_t> stream(256 * 1024);
    for (size_t i = 0; i < stream.size(); ++i) stream[i] = static_cast<uint8_t>(i * 7 + i / 251);
    std::thread farEnd([&] {
        size_t done = 0;
        while (done < stream.size()) {
            pollfd p{master_, POLLOUT, 0};
            if (::poll(&p, 1, 5000) <= 0) return;
            const ssize_t n = ::write(master_, stream.data() + done, stream.size() - done);
            if (n > 0) done += static_cast<size_t>(n);
        }
    });
    std::vector<uint8_t> got;
    UINT errors = 0;
    waitFor(
        [&] {
            uint8_t buffer[4096];
            const size_t want = got.size() < stream.size() / 2 ? sizeof buffer : 2048;
            const int16_t n = ReadComm(handle, buffer, static_cast<int16_t>(want));
            got.insert(got.end(), buffer, buffer + (n < 0 ? -n : n));
            errors |= GetCommError(handle, nullptr);
            return got.size() >= stream.size();
        },
        20000);
    farEnd.join();
    EXPECT_EQ(got.size(), stream.size());
    EXPECT_TRUE(got == stream);
    EXPECT_EQ(errors, 0u);

    waitFor([] { return false; }, 50);
    GetCommEventMask(handle, EV_RXCHAR);
    masterWrite({'e', 'n', 'd'});
    COMSTAT status{};
    EXPECT_TRUE(waitFor([&] {
        GetCommError(handle, &status);
        return status.cbInQue == 3;
    }));
    EXPECT_EQ(GetCommEventMask(handle, EV_RXCHAR), EV_RXCHAR);
    EXPECT_EQ(comRead(handle, 3), (std::vector<uint8_t>{'e', 'n', 'd'}));
    CloseComm(handle);
}

TEST_F(Ser2netTest, ArrivalsAreToldByWindowMessageAndByDde) {
    {
        MessageClient client;
        ASSERT_EQ(SERIALSTARTUPHWND(0, client.window(), MessageClient::kArrival), 1);
        ASSERT_EQ(SERIALOPENPORT(1, 0, 0, 9600, 8, 1, "N", ""), 0);
        masterWrite({'h', 'i'});
        waitFor([&] {
            pumpMessages();
            return client.received.size() == 2;
        });
        EXPECT_EQ(std::string(client.received.begin(), client.received.end()), "hi");
        ASSERT_FALSE(client.arrivals.empty());
        EXPECT_EQ(client.arrivals[0].wParam, 0u);
        SERIALSHUTDOWN();
    }
    DdeServer server("netapp", "nettopic");
    ASSERT_EQ(SERIALSTARTUP(0, "netapp", "nettopic", "[receive]"), 1);
    // ser2net lets one client at a time in; the port closed above may still be leaving.
    ASSERT_TRUE(waitFor([] { return SERIALOPENPORT(1, 0, 0, 9600, 8, 1, "N", "") == 0; }));
    masterWrite({'d', 'd', 'e'});
    waitFor([&] {
        pumpMessages();
        return server.received.size() == 3;
    });
    EXPECT_EQ(std::string(server.received.begin(), server.received.end()), "dde");
    ASSERT_FALSE(server.executes.empty());
    EXPECT_EQ(server.executes[0].command, "[receive]");
    SERIALSHUTDOWN();
}

TEST_F(Ser2netTest, AServerKilledMidTransferIsALostLineWithinTwoSeconds) {
    const int16_t handle = openCom1("115200,n,8,1");
    std::vector<uint8_t> block(1024, 'x');
    for (int i = 0; i < 8; ++i) WriteComm(handle, block.data(), static_cast<int16_t>(block.size()));
    masterWrite(block);
    server_->kill();
    const auto killed = std::chrono::steady_clock::now();
    UINT errors = 0;
    EXPECT_TRUE(waitFor([&] {
        errors |= GetCommError(handle, nullptr);
        uint8_t buffer[4096];
        ReadComm(handle, buffer, sizeof buffer);
        WriteComm(handle, block.data(), 16);
        return (errors & CE_IOE) != 0;
    }));
    EXPECT_LT(std::chrono::steady_clock::now() - killed, 2s);
    CloseComm(handle);
}

TEST_F(Ser2netTest, BriskSendsAndReceivesThroughTheServerWithLrzsz) {
    // ser2net serves a socat pseudo-terminal with rx, then one with sx, behind it.
    expectXmodemBothWaysThroughSer2net(std::string(3000, 'q') + "tail",
                                       Ser2netServer::Accepter::Rfc2217);
}

using NetworkRouteTest = TtyTest;

TEST_F(NetworkRouteTest, AServerThatRefusesComPortOptionFailsTheOpen) {
    const TelnetScriptServer server("rfc2217_script_server.py", "refuse");
    const int port = server.port();
    ASSERT_GT(port, 0);
    ASSERT_TRUE(mapCom1("rfc2217://127.0.0.1:" + std::to_string(port)));
    EXPECT_EQ(OpenComm("COM1", 1024, 1024), IE_DEFAULT);
}

TEST_F(NetworkRouteTest, RefusedRatesLineErrorsAndModemLinesFromTheServer) {
    const TelnetScriptServer server("rfc2217_script_server.py", "serve");
    const int port = server.port();
    ASSERT_GT(port, 0);
    ASSERT_TRUE(mapCom1("rfc2217://127.0.0.1:" + std::to_string(port)));
    const int16_t handle = openCom1("9600,n,8,1", [](DCB& d) { d.fOutxCtsFlow = 1; });
    DCB dcb{};
    GetCommState(handle, &dcb);
    dcb.BaudRate = 1200;  // answered as 2400
    EXPECT_EQ(SetCommState(&dcb), IE_BAUDRATE);
    GetCommState(handle, &dcb);
    EXPECT_EQ(dcb.BaudRate, 9600);

    SetCommEventMask(handle, EV_CTS);
    const uint8_t ask[] = {'L', 'C'};
    WriteComm(handle, ask, 2);
    UINT errors = 0;
    COMSTAT status{};
    EXPECT_TRUE(waitFor([&] {
        errors |= GetCommError(handle, &status);
        return (errors & CE_FRAME) && (GetCommEventMask(handle, EV_CTS) & EV_CTS);
    }));
    EXPECT_EQ(errors & (CE_FRAME | CE_BREAK), CE_FRAME | CE_BREAK);
    EXPECT_EQ(status.status & CSTF_CTSHOLD, 0);
    const uint8_t drop = 'c';
    WriteComm(handle, &drop, 1);
    EXPECT_TRUE(waitFor([&] {
        GetCommError(handle, &status);
        return (status.status & CSTF_CTSHOLD) != 0;
    }));
    CloseComm(handle);
}

TEST(Ser2netDial, BriskDialsAModemBehindTheServer) {
    ScratchDir dir;
    PseudoTerminal line;
    Ser2netServer server(line.path(), dir.file(""));
    ASSERT_TRUE(server.started());
    ChildProcess brisk({briskProgram(), "dial", server.route(), "ATDT5551234"});
    const ChildEnd end = answerAsModem(line, brisk, "CONNECT 9600");
    EXPECT_TRUE(end.exited && end.status == 0) << brisk.out() << brisk.err();
    EXPECT_NE(brisk.out().find("modem: CONNECT 9600"), std::string::npos) << brisk.out();
}

TEST(Ser2netTerm, KeysAndArrivalsCrossTheServer) {
    ScratchDir dir;
    PseudoTerminal user;
    PseudoTerminal line;
    Ser2netServer server(line.path(), dir.file(""));
    ASSERT_TRUE(server.started());
    ChildProcess brisk({briskProgram(), "term", server.route(), "-b", "19200"},
                       onTerminal(user.slave()));
    ASSERT_NE(user.read(10s, "terminal ready").find("terminal ready"), std::string::npos)
        << user.heard();
    user.write("hi\xFF");
    EXPECT_EQ(line.read(5s, "hi\xFF"), "hi\xFF");
    line.write("from afar\n");
    EXPECT_NE(user.read(5s, "from afar").find("from afar"), std::string::npos) << user.heard();
    user.write("\x1Dq");
    const ChildEnd end = brisk.wait(5s);
    EXPECT_TRUE(end.exited && end.status == 0);
}

// The raw route to socat listening on a free port, echoing what it gets.
TEST_F(NetworkRouteTest, RawBytesTravelAsTheyAreAndSettingsSucceedLocally) {
    const int port = freeLoopbackPort();
    ChildProcess echo({"socat", "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1",
                       "EXEC:cat"},
                      quietIn());
    ASSERT_TRUE(loopbackPortListens(port, 5000));
    ASSERT_TRUE(mapCom1("tcp://127.0.0.1:" + std::to_string(port)));
    const int16_t handle = OpenComm("COM1", 4096, 4096);
    ASSERT_EQ(handle, 0);
    DCB dcb{};
    GetCommState(handle, &dcb);
    BuildCommDCB("COM1:300,o,7,2", &dcb);
    EXPECT_EQ(SetCommState(&dcb), 0);
    const std::vector<uint8_t> bytes = everyByte();
    ASSERT_EQ(WriteComm(handle, bytes.data(), 256), 256);
    std::vector<uint8_t> back;
    const auto until = std::chrono::steady_clock::now() + 2s;
    while (back.size() < 256 && std::chrono::steady_clock::now() < until) {
        uint8_t buffer[512];
        const int16_t n = ReadComm(handle, buffer, sizeof buffer);
        back.insert(back.end(), buffer, buffer + (n < 0 ? -n : n));
        if (n == 0) SystemIdle();
    }
    EXPECT_EQ(back, bytes);
    CloseComm(handle);
}

TEST_F(NetworkRouteTest, ARefusedRouteIsAMissingDeviceAndAMalformedOneNoRoute) {
    const std::string refused = "127.0.0.1:" + std::to_string(freeLoopbackPort());
    for (const std::string& route : {"rfc2217://" + refused, "tcp://" + refused}) {
        ASSERT_TRUE(mapCom1(route));
        EXPECT_EQ(OpenComm("COM1", 1024, 1024), IE_HARDWARE) << route;
    }
    for (const char* route : {"tcp://127.0.0.1", "tcp://:23", "rfc2217://127.0.0.1:port",
                              "rfc2217://[]:23", "tcp://host:65536"}) {
        char error[128] = "";
        EXPECT_EQ(CheckCommRoute(route, error, sizeof error), FALSE) << route;
        EXPECT_NE(std::string(error).find("not HOST:PORT"), std::string::npos) << error;
    }
    EXPECT_EQ(CheckCommRoute("rfc2217://[::1]:2001", nullptr, 0), TRUE);
}

}  // namespace
}  // namespace brisk::test
