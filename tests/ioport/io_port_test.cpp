// Byte access at I/O addresses on the simulated I/O space.
#include <cstring>

#include "support/library_fixture.h"

namespace brisk::test {
namespace {

class IoPortTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        setIoSpace(IoSpaceKind::Simulated);
    }
};

struct ReadCase {
    BYTE value;
    const char* line;
};

TEST_F(IoPortTest, ReadReturnsTheByteAsNumberAndTextAndLogsIt) {
    ASSERT_EQ(SERIALSTARTUPHWND(1, 0, 0), 1);
    const ReadCase cases[] = {
        {0, "<Zero length string>"}, {13, "<cr>"}, {'A', "A"}, {200, "\xC8"}, {255, "\xFF"}};
    for (const ReadCase& c : cases) {
        ioSpaceSet(0x3F8, c.value);
        char text[2] = {'x', 'x'};
        EXPECT_EQ(SERIALLOWLEVELREAD(0x3F8, text), c.value);
        EXPECT_EQ(static_cast<BYTE>(text[0]), c.value);
        EXPECT_EQ(text[1], '\0');
        EXPECT_EQ(monitorLines().back(), c.line);
    }
}

// In the real space an unnamed port is answered by the simulated one; the monitor says so
// before the first such byte, and once only.
TEST_F(IoPortTest, TheMonitorSaysOnceThatAnUnnamedPortIsSimulated) {
    ASSERT_EQ(SERIALSTARTUPHWND(1, 0, 0), 1);
    setIoSpace(IoSpaceKind::Real);
    ioSpaceSet(0x3F8, 'A');
    const size_t before = monitorLines().size();
    char text[2];
    EXPECT_EQ(SERIALLOWLEVELREAD(0x3F8, text), 'A');
    EXPECT_EQ(SERIALLOWLEVELWRITE(0x2F8, "b"), 1);
    EXPECT_EQ(ioSpaceGet(0x2F8), 'b');
    const std::vector<std::string> all = monitorLines();
    const std::vector<std::string> lines(all.begin() + static_cast<long>(before), all.end());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "I/O port 0x03F8 is simulated: real ports are used only where named "
                        "(BRISK_IOPORTS=0x3f8-0x3ff,...)");
    EXPECT_EQ(lines[1], "A");
    EXPECT_EQ(lines[2], "b");
}

TEST_F(IoPortTest, ANegativeAddressNamesTheUpperHalf) {
    ioSpaceSet(0xFFFE, 0x5A);
    char text[2];
    EXPECT_EQ(SERIALLOWLEVELREAD(-2, text), 0x5A);
    SERIALLOWLEVELWRITE(-32768, "Q");
    EXPECT_EQ(ioSpaceGet(0x8000), 'Q');
}

TEST_F(IoPortTest, WriteSendsTheFirstByteAndLogsTheWholeText) {
    ASSERT_EQ(SERIALSTARTUPHWND(1, 0, 0), 1);
    EXPECT_EQ(SERIALLOWLEVELWRITE(0x2F8, "AB"), 1);
    EXPECT_EQ(monitorLines().back(), "AB");
    EXPECT_EQ(SERIALLOWLEVELWRITE(0x2F9, ""), 1);
    EXPECT_EQ(monitorLines().back(), "<Zero length string>");
    EXPECT_EQ(SERIALLOWLEVELWRITE(0x2FA, nullptr), 1);
    const std::vector<IoAccess>& accesses = ioAccesses();
    ASSERT_EQ(accesses.size(), 3u);
    const IoAccess expected[] = {{true, 0x2F8, 'A'}, {true, 0x2F9, 0}, {true, 0x2FA, 0}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(accesses[i].write);
        EXPECT_EQ(accesses[i].address, expected[i].address);
        EXPECT_EQ(accesses[i].value, expected[i].value);
    }
}

TEST_F(IoPortTest, BothWorkBeforeStartUpAndAfterShutdownWithoutLogging) {
    ioSpaceSet(0x80, 7);
    char text[2];
    EXPECT_EQ(SERIALLOWLEVELREAD(0x80, text), 7);
    EXPECT_EQ(SERIALLOWLEVELWRITE(0x81, "z"), 1);
    ASSERT_EQ(SERIALSTARTUPHWND(1, 0, 0), 1);
    SERIALSHUTDOWN();
    EXPECT_EQ(SERIALLOWLEVELREAD(0x80, text), 7);
    EXPECT_EQ(SERIALLOWLEVELWRITE(0x81, "y"), 1);
    EXPECT_EQ(ioSpaceGet(0x81), 'y');
    for (HWND window : topLevelWindows()) EXPECT_TRUE(childWindows(window).empty());
    EXPECT_TRUE(boxes().empty());
}

}  // namespace
}  // namespace brisk::test
