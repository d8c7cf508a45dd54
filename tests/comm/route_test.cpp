// Routes named by a text: sim: peers wired to a port, device paths, the refusals with their
// reasons, a receiver's save at the end of the run, and the routes read from BRISK_COMk
// when the platform starts under the real clock.
#include <brisklane/comm_routes.h>

#include <cstdlib>
#include <string>

#include "comm_test_support.h"
#include "support/scratch_dir.h"

namespace brisk::test {
namespace {

class RouteTest : public CommTest {
protected:
    std::string error() const { return error_; }
    bool map(int port, const std::string& route) {
        return MapCommToRoute(port, route.c_str(), error_, sizeof error_) == 1;
    }

    char error_[256] = "";
};

TEST_F(RouteTest, AnEchoRouteWiresItsPeerAndNamesNoDevicePath) {
    ASSERT_TRUE(map(2, "sim:echo")) << error();
    EXPECT_STREQ(CommRouteText(2), "sim:echo");
    EXPECT_STREQ(CommDevicePath(2), "");
    const int16_t h = open(2);
    writeAll(h, bytesOf("ping"));
    EXPECT_EQ(readFor(h, 4), bytesOf("ping"));
}

TEST_F(RouteTest, ASenderRouteSendsTheFileWhenInvited) {
    ScratchDir dir;
    ASSERT_TRUE(map(1, "sim:sender,file=" + dir.write("data.bin", "hello"))) << error();
    const int16_t h = open(1);
    writeAll(h, bytesOf("C"));
    const std::vector<uint8_t> block = readFor(h, 133);
    ASSERT_EQ(block.size(), 133u);
    EXPECT_EQ(std::vector<uint8_t>(block.begin(), block.begin() + 8),
              (std::vector<uint8_t>{0x01, 0x01, 0xFE, 'h', 'e', 'l', 'l', 'o'}));
}

TEST_F(RouteTest, APeerStartsWhenThePortIsFirstOpenedSoItsFirstWordArrives) {
    ASSERT_TRUE(map(1, "sim:receiver"));
    advanceVirtualTime(500);
    const int16_t h = open(1);
    EXPECT_EQ(readFor(h, 1, 100), bytesOf("C"));
}

TEST_F(RouteTest, ASenderWithCancelSendsCanInPlaceOfThatBlock) {
    ScratchDir dir;
    const std::string file = dir.write("data.bin", "hello");
    EXPECT_FALSE(map(1, "sim:sender,file=" + file + ",cancel=first"));
    EXPECT_EQ(error(), "sim:sender cancel is a block number");
    ASSERT_TRUE(map(1, "sim:sender,file=" + file + ",cancel=1")) << error();
    const int16_t h = open(1);
    writeAll(h, bytesOf("C"));
    EXPECT_EQ(readFor(h, 2), (std::vector<uint8_t>{0x18, 0x18}));
}

TEST_F(RouteTest, AnEchoWithRecordWritesTheLineWhenTheRouteIsFinished) {
    ScratchDir dir;
    ASSERT_TRUE(map(3, "sim:echo,record=" + dir.file("line.txt"))) << error();
    const int16_t h = open(3);
    writeAll(h, bytesOf("A"));
    ASSERT_EQ(readFor(h, 1), bytesOf("A"));
    ASSERT_EQ(FinishCommRoute(3, error_, sizeof error_), 1) << error();
    std::vector<std::string> events;
    std::ifstream record(dir.file("line.txt"));
    for (std::string line; std::getline(record, line);) {
        events.push_back(line.substr(line.find(' ') + 1));
    }
    EXPECT_EQ(events, (std::vector<std::string>{"dtr high", "rts high", "sent 41", "received 41"}));
}

TEST_F(RouteTest, AReceiverSavesWhatItTookWhenTheRouteIsFinishedOnce) {
    ScratchDir dir;
    ASSERT_TRUE(map(1, "sim:receiver,check=checksum,save=" + dir.file("taken.bin")));
    ASSERT_EQ(FinishCommRoute(1, error_, sizeof error_), 1) << error();
    EXPECT_TRUE(std::ifstream(dir.file("taken.bin")).good());
    std::filesystem::remove(dir.file("taken.bin"));
    EXPECT_EQ(FinishCommRoute(1, error_, sizeof error_), 1);
    EXPECT_FALSE(std::ifstream(dir.file("taken.bin")).good());

    ASSERT_TRUE(map(1, "sim:receiver,save=" + dir.file("no/such/dir")));
    EXPECT_EQ(FinishCommRoute(1, error_, sizeof error_), 0);
    EXPECT_EQ(error(), "cannot write " + dir.file("no/such/dir"));
}

TEST_F(RouteTest, MappingAnotherRouteUnwiresThePeer) {
    ASSERT_TRUE(map(2, "sim:echo"));
    const int16_t echoed = open(2);
    writeAll(echoed, bytesOf("e"));
    ASSERT_EQ(readFor(echoed, 1), bytesOf("e"));
    ASSERT_EQ(CloseComm(echoed), 0);
    ASSERT_TRUE(map(2, "/nonexistent/tty"));
    EXPECT_STREQ(CommDevicePath(2), "/nonexistent/tty");
    EXPECT_EQ(OpenComm("COM2", 64, 64), IE_HARDWARE);
    ASSERT_TRUE(MapCommToSimulation(2));
    const int16_t h = open(2);
    writeAll(h, bytesOf("ping"));
    EXPECT_TRUE(readFor(h, 1, 100).empty());
}

struct Refusal {
    std::string name;
    int port;
    std::string route;
    bool formOk;          // CheckCommRoute takes it: only making the peer fails
    std::string reason;   // what the error says
};

void PrintTo(const Refusal& c, std::ostream* out) { *out << c.name; }

class RouteRefused : public RouteTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(RouteRefused, LeavesThePortAsItWasAndSaysWhy) {
    const Refusal& c = GetParam();
    ASSERT_TRUE(map(1, "sim:echo"));
    EXPECT_EQ(CheckCommRoute(c.route.c_str(), nullptr, 0), c.formOk ? 1 : 0);
    EXPECT_FALSE(map(c.port, c.route));
    EXPECT_NE(error().find(c.reason), std::string::npos) << error();
    EXPECT_STREQ(CommRouteText(1), "sim:echo");
}

INSTANTIATE_TEST_SUITE_P(
    Routes, RouteRefused,
    ::testing::Values(
        Refusal{"UnknownPeer", 1, "sim:printer", false, "no simulated device 'printer'"},
        Refusal{"UnknownSetting", 1, "sim:modem,colour=red", false, "no setting 'colour=red'"},
        Refusal{"SettingWithoutValue", 1, "sim:receiver,save", false, "no setting 'save'"},
        Refusal{"SenderWithoutFile", 1, "sim:sender", false, "needs file=PATH"},
        Refusal{"Empty", 1, "", false, "empty route"},
        Refusal{"DelayNoNumber", 1, "sim:modem,delay=soon", true, "number of milliseconds"},
        Refusal{"CheckUnknown", 1, "sim:receiver,check=md5", true, "crc or checksum"},
        Refusal{"SenderFileMissing", 1, "sim:sender,file=/nonexistent/f", true, "cannot read"},
        Refusal{"SenderOfAFolder", 1, "sim:sender,file=/tmp", true, "/tmp: a folder, not a file"},
        Refusal{"SenderOfADevice", 1, "sim:sender,file=/dev/zero", true, "not a regular file"},
        Refusal{"BatchWithAFolder", 1, "sim:sender,batch=/etc/hostname+/", true, "a folder"},
        Refusal{"PortFive", 5, "sim:echo", true, "no COM5"},
        Refusal{"TcpPortZero", 1, "tcp://127.0.0.1:0", false, "no port 0"},
        Refusal{"TelnetPortZero", 1, "telnet://[::1]:00", false, "no port 0"},
        Refusal{"TelnetWithoutPort", 1, "telnet://localhost", false, "not HOST:PORT"}),
    [](const auto& info) { return info.param.name; });

TEST_F(RouteTest, AnErrorIsCutToTheBufferGiven) {
    char small[8];
    EXPECT_EQ(CheckCommRoute("sim:printer", small, sizeof small), 0);
    EXPECT_STREQ(small, "no simu");
}

// Sets BRISK_COM1..4 for one test and takes them away again.
class EnvironmentRoutes : public RouteTest {
protected:
    void TearDown() override {
        for (const char* name : {"BRISK_COM1", "BRISK_COM2", "BRISK_COM3", "BRISK_COM4"}) {
            unsetenv(name);
        }
        RouteTest::TearDown();
    }
    static void startWith(ClockKind clock) {
        PlatformConfig config;
        config.clock = clock;
        platformStart(config);
    }
};

TEST_F(EnvironmentRoutes, AreReadWhenThePlatformStartsUnderTheRealClock) {
    setenv("BRISK_COM1", "sim:echo", 1);
    setenv("BRISK_COM2", "sim:bogus", 1);
    setenv("BRISK_COM3", "/dev/null/x", 1);
    startWith(ClockKind::Real);
    EXPECT_STREQ(CommRouteText(1), "sim:echo");
    EXPECT_STREQ(CommRouteText(2), "sim:bogus");
    EXPECT_EQ(OpenComm("COM2", 64, 64), IE_HARDWARE);
    EXPECT_STREQ(CommDevicePath(3), "/dev/null/x");
    EXPECT_STREQ(CommDevicePath(4), "/dev/ttyS3");
    const int16_t h = OpenComm("COM1", 64, 64);
    ASSERT_EQ(h, 0);
    EXPECT_EQ(sim::signalHistory(1).empty(), false);  // a simulated port: its DTR rose
    EXPECT_EQ(CloseComm(h), 0);

    startWith(ClockKind::Virtual);
    EXPECT_STREQ(CommRouteText(1), "");
}

TEST_F(EnvironmentRoutes, AReceiverInTheEnvironmentSavesWhenThePlatformStops) {
    ScratchDir dir;
    setenv("BRISK_COM4", ("sim:receiver,save=" + dir.file("taken.bin")).c_str(), 1);
    startWith(ClockKind::Real);
    EXPECT_FALSE(std::ifstream(dir.file("taken.bin")).good());
    platformStop();
    EXPECT_TRUE(std::ifstream(dir.file("taken.bin")).good());
}

}  // namespace
}  // namespace brisk::test
