// COM1 on a pseudo-terminal that socat joins to another program (cat, which sends back
// what it reads): every byte value crosses both ways intact at every rate of the table.
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "support/socat_peer.h"
#include "tty_fixture.h"

namespace brisk::test {
namespace {

class TtySocatTest : public TtyTest {
protected:
    void SetUp() override {
        TtyTest::SetUp();
        dir_ = std::filesystem::temp_directory_path() / ("brisk-socat-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        const std::string link = (dir_ / "com1").string();
        socat_ = std::make_unique<SocatPeer>(link, "cat", dir_.string());
        ASSERT_TRUE(socat_->started());
        ASSERT_TRUE(MapCommToDevice(1, link.c_str()));
    }
    void TearDown() override {
        TtyTest::TearDown();
        socat_.reset();
        std::filesystem::remove_all(dir_);
    }

    std::unique_ptr<SocatPeer> socat_;
    std::filesystem::path dir_;
};

TEST_F(TtySocatTest, EveryByteComesBackFromTheOtherProgramAtEveryRate) {
    std::vector<uint8_t> bytes(256);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
    const int16_t h = openCom1();
    for (uint32_t rate : {110u, 300u, 600u, 1200u, 2400u, 4800u, 9600u, 14400u, 19200u, 38400u,
                          56000u, 128000u, 256000u}) {
        DCB dcb{};
        GetCommState(h, &dcb);
        dcb.BaudRate = CommBaudField(rate);
        ASSERT_EQ(SetCommState(&dcb), 0) << rate;
        ASSERT_EQ(WriteComm(h, bytes.data(), static_cast<int16_t>(bytes.size())), 256);
        EXPECT_EQ(comRead(h, bytes.size(), 5000), bytes) << rate;
    }
    EXPECT_EQ(GetCommError(h, nullptr), 0);
}

}  // namespace
}  // namespace brisk::test
