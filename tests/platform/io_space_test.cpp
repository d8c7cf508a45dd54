#include <fcntl.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#endif

#include <brisklane/platform.h>
#include <brisklane/platform_control.hpp>

#include <cstdlib>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "support/platform_fixture.h"

namespace brisk::test {
namespace {

constexpr WORD kPort = 0x2F8;

using Access = std::tuple<bool, WORD, BYTE>;  // written?, address, value

std::vector<Access> recorded() {
    std::vector<Access> result;
    for (const IoAccess& a : ioAccesses()) result.emplace_back(a.write, a.address, a.value);
    return result;
}

// Whether this process could reach the processor's ports; a test of the refused road must
// not touch real hardware.
bool processMayReachPorts() {
#if defined(__x86_64__) || defined(__i386__)
    if (ioperm(kPort, 1, 1) == 0 || iopl(3) == 0) return true;
#endif
    const int fd = open("/dev/port", O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    close(fd);
    return true;
}

class IoSpaceTest : public PlatformTest {};

TEST_F(IoSpaceTest, SimulatedSpaceReadsAsAnEmptyBusUntilSet) {
    for (WORD address : {0x0000, 0x03F8, 0x8000, 0xFFFF}) {
        SCOPED_TRACE(address);
        EXPECT_EQ(_inp(address), 0xFF);
    }
    ioSpaceSet(0x3FD, 0x60);
    EXPECT_EQ(_inp(0x3FD), 0x60);
    _outp(0x3F8, 'A');
    EXPECT_EQ(ioSpaceGet(0x3F8), 'A');
    EXPECT_EQ(ioSpaceGet(0x3F9), 0xFF);
}

TEST_F(IoSpaceTest, EveryAccessIsRecordedInOrder) {
    ioSpaceSet(0xFFFF, 13);
    EXPECT_EQ(_inp(0xFFFF), 13);
    _outp(0, 0);
    EXPECT_EQ(_inp(kPort), 0xFF);
    const std::vector<Access> expected{{false, 0xFFFF, 13}, {true, 0, 0}, {false, kPort, 0xFF}};
    EXPECT_EQ(recorded(), expected);
}

TEST_F(IoSpaceTest, ANewSystemStartsWithAnEmptySpaceAndRecord) {
    _outp(kPort, 0x41);
    PlatformConfig config;
    config.clock = ClockKind::Virtual;
    platformStart(config);
    EXPECT_EQ(ioSpaceGet(kPort), 0xFF);
    EXPECT_TRUE(ioAccesses().empty());
}

// Under the real clock the real space is the default, but only named ports reach the
// hardware; where the process may not reach them, a read gives 0xFF and a write changes
// nothing, neither in the simulated space.
TEST_F(IoSpaceTest, RefusedRealAccessToANamedPortReadsAsAnEmptyBusAndWritesNothing) {
    if (processMayReachPorts()) GTEST_SKIP() << "this process may reach real ports";
    struct Case {
        const char* name;
        std::function<void()> chooseRealSpace;
    };
    const Case cases[] = {
        {"chosen and named", [] {
             setIoSpace(IoSpaceKind::Real);
             std::string error;
             ASSERT_TRUE(nameIoPorts("0x2f8-0x2ff,65535", error)) << error;
         }},
        {"named by BRISK_IOPORTS", [] {
             setenv("BRISK_IOPORTS", "760-767,0xffff", 1);
             platformStart(PlatformConfig{});
             unsetenv("BRISK_IOPORTS");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.chooseRealSpace();
        ioSpaceSet(kPort, 0x12);
        _outp(kPort, 0x41);
        EXPECT_EQ(_inp(kPort), 0xFF);
        EXPECT_EQ(_inp(0xFFFF), 0xFF);
        EXPECT_EQ(ioSpaceGet(kPort), 0x12);
        EXPECT_TRUE(ioAccesses().empty());
        EXPECT_EQ(takeIoSpaceNote(), "");
        setIoSpace(IoSpaceKind::Simulated);
        EXPECT_EQ(_inp(kPort), 0x12);
    }
}

// Without a name nothing reaches the hardware under the real clock: the simulated space
// answers, records, and the monitor's note says so once.
TEST_F(IoSpaceTest, UnderTheRealClockAnUnnamedPortIsSimulatedAndSaidSoOnce) {
    unsetenv("BRISK_IOPORTS");
    platformStart(PlatformConfig{});
    std::string error;
    ASSERT_TRUE(nameIoPorts("0x3f8-0x3ff", error));
    ioSpaceSet(kPort, 0x5A);
    EXPECT_EQ(_inp(kPort), 0x5A);
    _outp(kPort + 1, 0x33);
    EXPECT_EQ(ioSpaceGet(kPort + 1), 0x33);
    EXPECT_EQ(recorded(), (std::vector<Access>{{false, kPort, 0x5A}, {true, kPort + 1, 0x33}}));
    EXPECT_EQ(takeIoSpaceNote(),
              "I/O port 0x02F8 is simulated: real ports are used only where named "
              "(BRISK_IOPORTS=0x3f8-0x3ff,...)");
    _inp(kPort);
    EXPECT_EQ(takeIoSpaceNote(), "");
}

TEST_F(IoSpaceTest, ANamingThatIsNoListOfPortsIsRefusedWhole) {
    for (const char* text : {"", "0x3f8-", "0x3ff-0x3f8", "0x10000", "com1", "0x3f8,,1",
                             "-1", "0x3f8 "}) {
        std::string error;
        EXPECT_FALSE(nameIoPorts(text, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
    setenv("BRISK_IOPORTS", "0x3f8-0x3fz", 1);
    platformStart(PlatformConfig{});
    unsetenv("BRISK_IOPORTS");
    EXPECT_NE(takeIoSpaceNote().find("BRISK_IOPORTS=0x3f8-0x3fz: not an I/O port"),
              std::string::npos);
    ioSpaceSet(0x3F8, 9);
    EXPECT_EQ(_inp(0x3F8), 9);  // nothing was named: simulated
}

}  // namespace
}  // namespace brisk::test
