// The telnet:// route, in real time, through ser2net's plain telnet accepter (no
// COM-PORT-OPTION) to a pseudo-terminal whose other side the test holds: every byte value
// both ways with none of the negotiation in the data, XMODEM through it with lrzsz, and an
// rfc2217:// route to the same server refused with a reason that names telnet://.
#include <gtest/gtest.h>

#include <brisklane/comm.h>
#include <brisklane/comm_routes.h>

#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "support/ser2net_server.h"
#include "tty_fixture.h"
#include "xmodem_through_ser2net.h"

namespace brisk::test {
namespace {

using namespace std::chrono_literals;

class TelnetRouteTest : public TtyTest {
protected:
    void SetUp() override {
        TtyTest::SetUp();
        server_ = std::make_unique<Ser2netServer>(slavePath_, scratch_.file(""),
                                                  Ser2netServer::Accepter::Telnet, false);
        ASSERT_TRUE(server_->started()) << "ser2net did not start";
    }
    void TearDown() override {
        TtyTest::TearDown();
        server_.reset();
    }
    bool map(const std::string& route) {
        char error[256] = "";
        return MapCommToRoute(1, route.c_str(), error, sizeof error) == TRUE;
    }

    ScratchDir scratch_;
    std::unique_ptr<Ser2netServer> server_;
};

TEST_F(TelnetRouteTest, EveryByteValueTravelsBothWaysWithNoNegotiationInTheData) {
    ASSERT_TRUE(map(server_->route()));
    const int16_t handle = openCom1("115200,n,8,1");
    ASSERT_EQ(handle, 0);
    std::vector<uint8_t> bytes(256);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
    bytes.insert(bytes.end(), {0xFF, 0xFF, 0xFF, 0x0D, 0x00, 0x0D, 0x0A});
    ASSERT_EQ(WriteComm(handle, bytes.data(), static_cast<int16_t>(bytes.size())),
              static_cast<int16_t>(bytes.size()));
    EXPECT_EQ(masterRead(bytes.size() + 1, 1000), bytes);
    masterWrite(bytes);
    EXPECT_EQ(comRead(handle, bytes.size() + 1, 1000), bytes);
    // The settings are local: they succeed whatever the server's device does.
    DCB dcb{};
    GetCommState(handle, &dcb);
    ASSERT_EQ(BuildCommDCB("COM1:300,e,7,2", &dcb), 0);
    EXPECT_EQ(SetCommState(&dcb), 0);
    EXPECT_EQ(GetCommError(handle, nullptr), 0u);
    CloseComm(handle);
}

TEST_F(TelnetRouteTest, AComPortRouteToAPlainTelnetPortSaysSoAndNamesTelnet) {
    const std::string route = server_->route();
    ASSERT_TRUE(map("rfc2217://" + route.substr(route.find("//") + 2)));
    EXPECT_EQ(OpenComm("COM1", 1024, 1024), IE_DEFAULT);
    const std::string problem = CommErrorText(1);
    EXPECT_NE(problem.find("refused COM-PORT-OPTION"), std::string::npos) << problem;
    EXPECT_NE(problem.find("telnet://"), std::string::npos) << problem;
}

TEST(TelnetRouteTransfer, BriskSendsAndReceivesXmodemThroughAPlainTelnetPort) {
    // Every byte value, 0xFF runs included, so that a doubled or lost IAC shows.
    std::string data;
    for (int i = 0; i < 3000; ++i) data += static_cast<char>(i % 7 == 0 ? 0xFF : i % 256);
    expectXmodemBothWaysThroughSer2net(data, Ser2netServer::Accepter::Telnet);
}

}  // namespace
}  // namespace brisk::test
