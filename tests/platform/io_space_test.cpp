#include <fcntl.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#endif

#include <brisklane/platform.h>
#include <brisklane/platform_control.hpp>

#include <functional>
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

// Under the real clock the real space is the default; where the process may not reach the
// ports, a read gives 0xFF and a write changes nothing, neither in the simulated space.
TEST_F(IoSpaceTest, RefusedRealAccessReadsAsAnEmptyBusAndWritesNothing) {
    if (processMayReachPorts()) GTEST_SKIP() << "this process may reach real ports";
    struct Case {
        const char* name;
        std::function<void()> chooseRealSpace;
    };
    const Case cases[] = {
        {"chosen", [] { setIoSpace(IoSpaceKind::Real); }},
        {"real clock", [] { platformStart(PlatformConfig{}); }},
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
        setIoSpace(IoSpaceKind::Simulated);
        EXPECT_EQ(_inp(kPort), 0x12);
    }
}

}  // namespace
}  // namespace brisk::test
