#include <brisklane/platform.h>
#include <brisklane/platform_control.hpp>

#include <algorithm>
#include <cstring>

#include "support/platform_fixture.h"

namespace brisk::test {
namespace {

class GlobalMemoryTest : public PlatformTest {};

TEST_F(GlobalMemoryTest, ZeroInitBlocksAreZeroedAndHaveTheirSize) {
    for (DWORD size : {1u, 131u, 65536u, 100000u}) {
        SCOPED_TRACE(size);
        const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
        ASSERT_NE(block, 0);
        EXPECT_EQ(GlobalSize(block), size);
        const auto* bytes = static_cast<const uint8_t*>(GlobalLock(block));
        ASSERT_NE(bytes, nullptr);
        EXPECT_TRUE(std::all_of(bytes, bytes + size, [](uint8_t b) { return b == 0; }));
        GlobalUnlock(block);
        EXPECT_EQ(GlobalFree(block), 0);
    }
    EXPECT_TRUE(outstandingBlocks().empty());
}

TEST_F(GlobalMemoryTest, SharedBlockKeepsItsBytesFromOneLockToTheNext) {
    const HGLOBAL block = GlobalAlloc(GMEM_DDESHARE, 6);
    std::memcpy(GlobalLock(block), "[cmd]", 6);
    EXPECT_EQ(GlobalUnlock(block), FALSE);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(block)), "[cmd]");  // the partner's view
    GlobalUnlock(block);
    ASSERT_EQ(outstandingBlocks().size(), 1u);
    EXPECT_EQ(outstandingBlocks()[0].handle, block);
    EXPECT_EQ(outstandingBlocks()[0].flags, GMEM_DDESHARE);
    EXPECT_EQ(outstandingBlocks()[0].size, 6u);
}

TEST_F(GlobalMemoryTest, LocksCountAndALockedBlockIsNotFreed) {
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 16);
    void* first = GlobalLock(block);
    EXPECT_EQ(GlobalLock(block), first);
    EXPECT_EQ(outstandingBlocks()[0].locks, 2);

    EXPECT_EQ(GlobalFree(block), block);   // locked: refused
    EXPECT_EQ(GlobalUnlock(block), TRUE);  // still locked once
    EXPECT_EQ(GlobalFree(block), block);
    EXPECT_EQ(GlobalUnlock(block), FALSE);
    EXPECT_EQ(GlobalUnlock(block), FALSE);  // not locked: nothing to undo
    EXPECT_EQ(outstandingBlocks()[0].locks, 0);

    EXPECT_EQ(GlobalFree(block), 0);
    EXPECT_TRUE(outstandingBlocks().empty());
}

TEST_F(GlobalMemoryTest, AHandleThatIsNoBlockIsRefusedEverywhere) {
    const HGLOBAL freed = GlobalAlloc(GMEM_MOVEABLE, 8);
    ASSERT_EQ(GlobalFree(freed), 0);
    const HGLOBAL next = GlobalAlloc(GMEM_MOVEABLE, 8);
    EXPECT_NE(next, freed);  // a stale handle does not reach the new block
    for (HGLOBAL handle : {freed, static_cast<HGLOBAL>(0x7777)}) {
        SCOPED_TRACE(handle);
        EXPECT_EQ(GlobalLock(handle), nullptr);
        EXPECT_EQ(GlobalUnlock(handle), FALSE);
        EXPECT_EQ(GlobalSize(handle), 0u);
        EXPECT_EQ(GlobalFree(handle), handle);
    }
    EXPECT_EQ(outstandingBlocks().size(), 1u);
}

TEST_F(GlobalMemoryTest, SizesOutsideTheLimitAreRefused) {
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 0), 0);
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 16u * 1024 * 1024 + 1), 0);
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 0xFFFFFFFFu), 0);
    const HGLOBAL largest = GlobalAlloc(GMEM_MOVEABLE, 16u * 1024 * 1024);
    EXPECT_NE(largest, 0);
    EXPECT_EQ(outstandingBlocks().size(), 1u);
}

TEST_F(GlobalMemoryTest, ANewSystemStartsWithNoBlocks) {
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 8);
    GlobalLock(block);
    PlatformConfig config;
    config.clock = ClockKind::Virtual;
    platformStart(config);
    EXPECT_TRUE(outstandingBlocks().empty());
    EXPECT_EQ(GlobalSize(block), 0u);
}

}  // namespace
}  // namespace brisk::test
