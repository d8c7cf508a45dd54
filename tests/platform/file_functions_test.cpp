#include <brisklane/platform.h>
#include <brisklane/platform_control.hpp>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/platform_fixture.h"
#include "support/scratch_dir.h"

namespace brisk::test {
namespace {

constexpr UINT kTransferError = 0xFFFF;

class FileFunctionsTest : public PlatformTest {
protected:
    std::string readAll(HFILE file) {
        std::string content;
        char buffer[64];
        UINT got;
        while ((got = _lread(file, buffer, sizeof buffer)) != 0 && got != kTransferError) {
            content.append(buffer, got);
        }
        return content;
    }

    ScratchDir dir;
};

TEST_F(FileFunctionsTest, ReadsComeShortAtTheEndOfTheFile) {
    const HFILE file = _lopen(dir.write("data", std::string(130, 'a')).c_str(), OF_READ);
    ASSERT_GT(file, 0);
    char block[128];
    EXPECT_EQ(_lread(file, block, 128), 128u);
    EXPECT_EQ(_lread(file, block, 128), 2u);
    EXPECT_EQ(_lread(file, block, 128), 0u);
    EXPECT_EQ(_lclose(file), 0);
}

TEST_F(FileFunctionsTest, OpeningFailsForWhatCannotBeReadAsAFile) {
    const std::string existing = dir.write("there", "x");
    struct Case {
        std::string path;
        int16_t mode;
    };
    for (const Case& c :
         {Case{dir.file("missing"), OF_READ}, Case{dir.file(""), OF_READ}, Case{existing, 3}}) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(_lopen(c.path.c_str(), c.mode), HFILE_ERROR);
    }
    EXPECT_EQ(_lopen(nullptr, OF_READ), HFILE_ERROR);
    EXPECT_EQ(_lcreat(nullptr, FILE_ATTR_NORMAL), HFILE_ERROR);
    EXPECT_EQ(_lcreat(dir.file("no/such/dir").c_str(), FILE_ATTR_NORMAL), HFILE_ERROR);
}

TEST_F(FileFunctionsTest, CreatingEmptiesAnExistingFileAndWritesReachTheDisk) {
    const std::string path = dir.write("received", "old contents that must go");
    const HFILE file = _lcreat(path.c_str(), FILE_ATTR_NORMAL);
    ASSERT_GT(file, 0);
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
    EXPECT_EQ(_lwrite(file, "block one", 9), 9u);
    EXPECT_EQ(_lclose(file), 0);
    EXPECT_EQ(dir.read("received"), "block one");
}

TEST_F(FileFunctionsTest, ANewFileIsCreatedReadableByAllAndWritableByItsOwner) {
    const mode_t mask = umask(022);
    const HFILE file = _lcreat(dir.file("new").c_str(), FILE_ATTR_NORMAL);
    umask(mask);
    ASSERT_GT(file, 0);
    _lclose(file);
    EXPECT_EQ(std::filesystem::status(dir.file("new")).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read | std::filesystem::perms::others_read);
}

TEST_F(FileFunctionsTest, SeeksFromEachOriginAndNeverBeforeTheStart) {
    const HFILE file = _lcreat(dir.file("seek").c_str(), FILE_ATTR_NORMAL);
    ASSERT_EQ(_lwrite(file, "0123456789", 10), 10u);
    struct Case {
        LONG offset;
        int16_t origin;
        LONG position;  // after the seek; -1 when it fails
        char next;      // the byte read there
    };
    const Case cases[] = {
        {2, SEEK_FROM_START, 2, '2'},   {3, SEEK_FROM_CURRENT, 6, '6'},
        {-2, SEEK_FROM_END, 8, '8'},    {-9, SEEK_FROM_CURRENT, 0, '0'},
        {-1, SEEK_FROM_START, -1, '1'}, {-20, SEEK_FROM_CURRENT, -1, '2'},
        {-11, SEEK_FROM_END, -1, '3'},  {0, 3, -1, '4'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << " from " << c.origin);
        EXPECT_EQ(_llseek(file, c.offset, c.origin), c.position);
        char byte = 0;
        EXPECT_EQ(_lread(file, &byte, 1), 1u);
        EXPECT_EQ(byte, c.next);
    }
    _lclose(file);
}

TEST_F(FileFunctionsTest, ARepeatedBlockOverwritesTheOneWrittenLast) {
    const HFILE file = _lcreat(dir.file("blocks").c_str(), FILE_ATTR_NORMAL);
    ASSERT_EQ(_lwrite(file, "first", 5), 5u);
    ASSERT_EQ(_lwrite(file, "stale", 5), 5u);
    EXPECT_EQ(_llseek(file, -5, SEEK_FROM_CURRENT), 5);
    ASSERT_EQ(_lwrite(file, "again", 5), 5u);
    _lclose(file);
    EXPECT_EQ(dir.read("blocks"), "firstagain");
}

TEST_F(FileFunctionsTest, ReadsAndWritesFailOutsideTheModeOfTheHandle) {
    const std::string path = dir.write("modes", "content");
    const HFILE reading = _lopen(path.c_str(), OF_READ);
    EXPECT_EQ(_lwrite(reading, "x", 1), kTransferError);
    const HFILE writing = _lopen(path.c_str(), OF_WRITE);
    char byte;
    EXPECT_EQ(_lread(writing, &byte, 1), kTransferError);
    EXPECT_EQ(_lwrite(writing, "C", 1), 1u);
    const HFILE both = _lopen(path.c_str(), OF_READWRITE);
    EXPECT_EQ(readAll(both), "Content");
    for (HFILE file : {reading, writing, both}) EXPECT_EQ(_lclose(file), 0);
    EXPECT_EQ(dir.read("modes"), "Content");
}

TEST_F(FileFunctionsTest, AWriteThatCannotBeCompletedFails) {
    const HFILE full = _lopen("/dev/full", OF_WRITE);
    if (full == HFILE_ERROR) GTEST_SKIP() << "no /dev/full";
    EXPECT_EQ(_lwrite(full, "lost", 4), kTransferError);
    _lclose(full);
}

TEST_F(FileFunctionsTest, AClosedOrUnknownHandleIsRefusedEverywhere) {
    const HFILE closed = _lopen(dir.write("once", "x").c_str(), OF_READ);
    ASSERT_EQ(_lclose(closed), 0);
    for (HFILE file : {closed, HFILE_ERROR, static_cast<HFILE>(0), static_cast<HFILE>(4321)}) {
        SCOPED_TRACE(file);
        char byte;
        EXPECT_EQ(_lread(file, &byte, 1), kTransferError);
        EXPECT_EQ(_lwrite(file, "x", 1), kTransferError);
        EXPECT_EQ(_llseek(file, 0, SEEK_FROM_START), HFILE_ERROR);
        EXPECT_EQ(_lclose(file), HFILE_ERROR);
    }
}

TEST_F(FileFunctionsTest, ANewSystemClosesTheFilesLeftOpen) {
    const auto openDescriptors = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                             std::filesystem::directory_iterator());
    };
    const auto before = openDescriptors();
    const HFILE left = _lcreat(dir.file("left").c_str(), FILE_ATTR_NORMAL);
    _lwrite(left, "kept", 4);
    ASSERT_EQ(openDescriptors(), before + 1);

    PlatformConfig config;
    config.clock = ClockKind::Virtual;
    platformStart(config);
    EXPECT_EQ(openDescriptors(), before);
    EXPECT_EQ(_lwrite(left, "x", 1), kTransferError);
    EXPECT_EQ(dir.read("left"), "kept");
}

}  // namespace
}  // namespace brisk::test
