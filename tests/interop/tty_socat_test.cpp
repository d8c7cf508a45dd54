// COM1 on a pseudo-terminal that socat joins to another program (cat, which sends back
// what it reads): every byte value crosses both ways intact at every rate of the table.
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "tty_fixture.h"

extern char** environ;

namespace brisk::test {
namespace {

class TtySocatTest : public TtyTest {
protected:
    void SetUp() override {
        TtyTest::SetUp();
        dir_ = std::filesystem::temp_directory_path() / ("brisk-socat-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        link_ = (dir_ / "com1").string();
        const std::string pty = "PTY,link=" + link_ + ",raw,echo=0";
        const char* argv[] = {"socat", pty.c_str(), "EXEC:cat", nullptr};
        ASSERT_EQ(
            posix_spawnp(&socat_, "socat", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
        ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(link_); }, 5000));
        ASSERT_TRUE(mapCommToDevice(1, link_.c_str()));
    }
    void TearDown() override {
        TtyTest::TearDown();
        if (socat_ > 0) {
            kill(socat_, SIGTERM);
            waitpid(socat_, nullptr, 0);
        }
        std::filesystem::remove_all(dir_);
    }

    pid_t socat_ = 0;
    std::filesystem::path dir_;
    std::string link_;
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
