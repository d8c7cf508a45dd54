// brisk receive never destroys a file that was there: it writes beside the target and
// renames only a whole file over it; an existing target needs --force; what a failed
// receive got is dropped, or kept as TARGET.part with --keep-partial. A YMODEM batch into
// DIR follows the same rule for each of its files, and a failed batch leaves DIR alone.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/brisk_program.h"
#include "support/child_process.h"
#include "support/scratch_dir.h"

namespace brisk::test {
namespace {

const std::string kOld = "the file that was there\n";

ChildRun brisk(std::vector<std::string> args) {
    args.push_back("--virtual-clock");
    return runBrisk(args, std::chrono::seconds(60));
}

std::set<std::string> filesIn(const ScratchDir& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.file(""))) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

std::string blocksOf(char byte, size_t blocks) { return std::string(blocks * 128, byte); }

TEST(ReceiveSafety, AnExistingFileIsRefusedAndLeftAlone) {
    ScratchDir dir;
    const std::string source = dir.write("source.bin", blocksOf('n', 2));
    const std::string target = dir.write("keep.txt", kOld);
    const ChildRun run = brisk({"receive", "sim:sender,file=" + source, target});
    EXPECT_EQ(run.end.status, 2) << run.out << run.err;
    EXPECT_NE(run.err.find("brisk: " + target + " exists; --force replaces it"), std::string::npos)
        << run.err;
    EXPECT_EQ(dir.read("keep.txt"), kOld);
    EXPECT_EQ(filesIn(dir), (std::set<std::string>{"keep.txt", "source.bin"}));
}

TEST(ReceiveSafety, ForceReplacesItWithTheWholeFileKeepingItsPermissions) {
    ScratchDir dir;
    const std::string source = dir.write("source.bin", blocksOf('n', 2));
    const std::string target = dir.write("keep.txt", kOld);
    std::filesystem::permissions(target, std::filesystem::perms(0640));
    const ChildRun run = brisk({"receive", "sim:sender,file=" + source, target, "--force"});
    EXPECT_EQ(run.end.status, 0) << run.out << run.err;
    EXPECT_EQ(dir.read("keep.txt"), blocksOf('n', 2));
    EXPECT_EQ(std::filesystem::status(target).permissions(), std::filesystem::perms(0640));
    EXPECT_EQ(filesIn(dir), (std::set<std::string>{"keep.txt", "source.bin"}));
}

TEST(ReceiveSafety, ANewFileAppearsOnlyWhenWhole) {
    ScratchDir dir;
    const std::string source = dir.write("source.bin", blocksOf('n', 3));
    const ChildRun run = brisk({"receive", "sim:sender,file=" + source, dir.file("new.bin")});
    EXPECT_EQ(run.end.status, 0) << run.out << run.err;
    EXPECT_EQ(dir.read("new.bin"), blocksOf('n', 3));
    // The progress names the file the user asked for, not the temporary one.
    EXPECT_NE(run.err.find("XMODEM Receive " + dir.file("new.bin") + " "), std::string::npos)
        << run.err;
}

struct FailedCase {
    std::string name;
    std::string device;  // @ is the source file
    int status;
};

void PrintTo(const FailedCase& c, std::ostream* out) { *out << c.name; }

class FailedReceive : public ::testing::TestWithParam<FailedCase> {
protected:
    std::string device(const std::string& source) const {
        std::string text = GetParam().device;
        if (const size_t at = text.find('@'); at != std::string::npos) text.replace(at, 1, source);
        return text;
    }
};

TEST_P(FailedReceive, LeavesTheOldFileUntouchedAndNoPartialFile) {
    ScratchDir dir;
    const std::string source = dir.write("source.bin", blocksOf('n', 5));
    const std::string target = dir.write("keep.txt", kOld);
    const ChildRun run = brisk({"receive", device(source), target, "--force"});
    EXPECT_EQ(run.end.status, GetParam().status) << run.out << run.err;
    EXPECT_EQ(dir.read("keep.txt"), kOld);
    EXPECT_EQ(filesIn(dir), (std::set<std::string>{"keep.txt", "source.bin"}));
}

TEST_P(FailedReceive, KeepPartialKeepsWhatArrivedBesideIt) {
    ScratchDir dir;
    const std::string source = dir.write("source.bin", blocksOf('n', 5));
    const std::string target = dir.write("keep.txt", kOld);
    const ChildRun run = brisk({"receive", device(source), target, "--force", "--keep-partial"});
    EXPECT_EQ(run.end.status, GetParam().status) << run.out << run.err;
    EXPECT_EQ(dir.read("keep.txt"), kOld);
    EXPECT_EQ(filesIn(dir), (std::set<std::string>{"keep.txt", "keep.txt.part", "source.bin"}));
    EXPECT_NE(run.err.find("the part received is kept in " + target + ".part"), std::string::npos)
        << run.err;
    if (GetParam().device.find("cancel=4") != std::string::npos) {
        EXPECT_EQ(dir.read("keep.txt.part"), blocksOf('n', 3));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, FailedReceive,
    ::testing::Values(FailedCase{"SilentLine", "sim:echo", 16},
                      FailedCase{"SenderCancelsAtBlock4", "sim:sender,file=@,cancel=4", 15}),
    [](const auto& info) { return info.param.name; });

// ---- A YMODEM batch into DIR --------------------------------------------------------

class BatchReceive : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directory(dir_.file("in"));
        a_ = dir_.write("a.bin", std::string(3000, 'a'));
        b_ = dir_.write("b.bin", std::string(500, 'b'));
    }
    ChildRun receive(const std::string& batch, std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"receive", "--protocol", "ymodem",
                                         "sim:sender,batch=" + batch, dir_.file("in")};
        args.insert(args.end(), extra.begin(), extra.end());
        return brisk(args);
    }
    // What DIR holds: names and contents, the hidden ones included.
    std::map<std::string, std::string> inDir() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(dir_.file("in"))) {
            const std::string name = entry.path().filename().string();
            files[name] = entry.is_directory() ? "<folder>" : dir_.read("in/" + name);
        }
        return files;
    }

    ScratchDir dir_;
    std::string a_;
    std::string b_;
};

TEST_F(BatchReceive, AWholeBatchLandsInDirAndNothingElse) {
    const ChildRun run = receive(a_ + "+" + b_);
    EXPECT_EQ(run.end.status, 0) << run.out << run.err;
    EXPECT_EQ(inDir(), (std::map<std::string, std::string>{{"a.bin", std::string(3000, 'a')},
                                                           {"b.bin", std::string(500, 'b')}}));
    // The progress names DIR's files, not the temporary folder's.
    EXPECT_NE(run.err.find("YMODEM Receive " + dir_.file("in") + "/b.bin "), std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find(".brisk-batch"), std::string::npos) << run.err;
}

struct FailedBatchCase {
    std::string name;
    std::string batch;  // a and b stand for the two files
    int status;
    std::map<std::string, std::string> kept;  // --keep-partial: the parts beside the old file
};

void PrintTo(const FailedBatchCase& c, std::ostream* out) { *out << c.name; }

class FailedBatch : public BatchReceive, public ::testing::WithParamInterface<FailedBatchCase> {
protected:
    std::string batch() const {
        const std::string& given = GetParam().batch;
        const size_t files = std::min(given.find(','), given.size());
        std::string text;
        for (size_t i = 0; i < files; ++i) text += given[i] == 'a' ? a_ : given[i] == 'b' ? b_ : "+";
        return text + given.substr(files);
    }
};

TEST_P(FailedBatch, LeavesDirAsItWasOrKeepsPartsWithKeepPartial) {
    dir_.write("in/b.bin", kOld);
    const std::map<std::string, std::string> before = inDir();
    ChildRun run = receive(batch(), {"--force"});
    EXPECT_EQ(run.end.status, GetParam().status) << run.out << run.err;
    EXPECT_EQ(inDir(), before);

    run = receive(batch(), {"--force", "--keep-partial"});
    EXPECT_EQ(run.end.status, GetParam().status) << run.out << run.err;
    std::map<std::string, std::string> expected = before;
    expected.insert(GetParam().kept.begin(), GetParam().kept.end());
    EXPECT_EQ(inDir(), expected);
    for (const auto& [name, content] : GetParam().kept) {
        EXPECT_NE(run.err.find("the part received is kept in " + dir_.file("in/" + name)),
                  std::string::npos)
            << run.err;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, FailedBatch,
    ::testing::Values(
        // The sender cancels in the first file's second block: one block arrived.
        FailedBatchCase{"CancelledInTheFirstFile", "a+b,cancel=2", 15,
                        {{"a.bin.part", std::string(1024, 'a')}}},
        // The first file arrives whole, the second has its name again: refused, the batch
        // fails, and the whole first file is not moved in either.
        FailedBatchCase{"ANameSentTwice", "a+a", 13, {{"a.bin.part", std::string(3000, 'a')}}}),
    [](const auto& info) { return info.param.name; });

TEST_F(BatchReceive, AnExistingNameIsRefusedAndForceReplacesIt) {
    dir_.write("in/b.bin", kOld);
    ChildRun run = receive(a_ + "+" + b_);
    EXPECT_EQ(run.end.status, 13) << run.out << run.err;
    std::map<std::string, std::string> files = inDir();
    ASSERT_EQ(files.size(), 3u) << "a.bin, the old b.bin and the folder that holds the new one";
    EXPECT_EQ(files["a.bin"], std::string(3000, 'a'));
    EXPECT_EQ(files["b.bin"], kOld);
    const std::regex refusal("brisk: " + dir_.file("in") +
                             "/b.bin exists; --force replaces it; what arrived is in (" +
                             dir_.file("in") + "/\\.brisk-batch-\\w+/b.bin)\n");
    std::smatch kept;
    ASSERT_TRUE(std::regex_search(run.err, kept, refusal)) << run.err;
    EXPECT_EQ(dir_.read(kept[1].str().substr(dir_.file("").size())), std::string(500, 'b'));
    std::filesystem::remove_all(std::filesystem::path(kept[1].str()).parent_path());

    std::filesystem::permissions(dir_.file("in/b.bin"), std::filesystem::perms(0600));
    run = receive(a_ + "+" + b_, {"--force"});
    EXPECT_EQ(run.end.status, 0) << run.out << run.err;
    EXPECT_EQ(inDir(), (std::map<std::string, std::string>{{"a.bin", std::string(3000, 'a')},
                                                           {"b.bin", std::string(500, 'b')}}));
    EXPECT_EQ(std::filesystem::status(dir_.file("in/b.bin")).permissions(),
              std::filesystem::perms(0600));
}


// ---- Links, modes and names that come from elsewhere ----------------------------------

namespace hostile {

mode_t modeOf(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

mode_t defaultMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace hostile

// A link planted as the named target: refused without --force; with it the link itself is
// replaced by a plain file of the default mode, and the file it pointed to (setuid) is
// neither written nor read for its mode.
TEST(ReceiveSafety, ALinkAsTheTargetIsReplacedOnlyUnderForceAndNeverFollowed) {
    ScratchDir dir;
    std::filesystem::create_directories(dir.file("o"));
    std::filesystem::create_directories(dir.file("in"));
    const std::string pointed = dir.write("o/target", kOld);
    chmod(pointed.c_str(), 04755);
    const std::string source = dir.write("source.bin", blocksOf('n', 2));
    const std::string link = dir.file("in/x");
    std::filesystem::create_symlink("../o/target", link);

    ChildRun run = brisk({"receive", "sim:sender,file=" + source, link});
    EXPECT_EQ(run.end.status, 2) << run.out << run.err;
    EXPECT_TRUE(std::filesystem::is_symlink(link));

    run = brisk({"receive", "sim:sender,file=" + source, link, "--force"});
    EXPECT_EQ(run.end.status, 0) << run.out << run.err;
    EXPECT_FALSE(std::filesystem::is_symlink(link));
    EXPECT_EQ(dir.read("in/x"), blocksOf('n', 2));
    EXPECT_EQ(hostile::modeOf(link) & 07777, hostile::defaultMode());
    EXPECT_EQ(dir.read("o/target"), kOld);
    EXPECT_EQ(hostile::modeOf(pointed) & 07777, 04755u);
}

// Replacing a setuid file keeps its permissions but never the setuid, setgid or sticky bit.
TEST(ReceiveSafety, AReplacedFileLosesSetuidSetgidAndSticky) {
    ScratchDir dir;
    const std::string source = dir.write("source.bin", blocksOf('n', 2));
    const std::string target = dir.write("keep.bin", kOld);
    chmod(target.c_str(), 07750);
    const ChildRun run = brisk({"receive", "sim:sender,file=" + source, target, "--force"});
    EXPECT_EQ(run.end.status, 0) << run.out << run.err;
    EXPECT_EQ(hostile::modeOf(target) & 07777, 0750u);
}

// A link in DIR that a batch's file would land on is never replaced, --force or not.
TEST_F(BatchReceive, ALinkInDirIsNeverReplacedByAFileOfTheBatch) {
    std::filesystem::create_directories(dir_.file("o"));
    const std::string pointed = dir_.write("o/target", kOld);
    chmod(pointed.c_str(), 04755);
    std::filesystem::create_symlink("../o/target", dir_.file("in/b.bin"));
    const ChildRun run = receive(a_ + "+" + b_, {"--force"});
    EXPECT_EQ(run.end.status, 13) << run.out << run.err;
    EXPECT_TRUE(std::filesystem::is_symlink(dir_.file("in/b.bin")));
    EXPECT_NE(run.err.find(dir_.file("in/b.bin") + " is a symbolic link"), std::string::npos) << run.err;
    EXPECT_EQ(dir_.read("o/target"), kOld);
    EXPECT_EQ(hostile::modeOf(pointed) & 07777, 04755u);
}

// A sender's name with terminal escapes fails the batch; the name is told with its control
// bytes shown, none of them reaching the terminal. --map-names writes them as '_'.
TEST_F(BatchReceive, ANameWithControlBytesIsRefusedOrMapped) {
    const std::string evil = dir_.write("t\x1b]0;PWNED\x07\x1b[2J", "evil");
    ChildRun run = receive(evil);
    EXPECT_EQ(run.end.status, 18) << run.out << run.err;
    EXPECT_NE(run.err.find("\"t\\x1B]0;PWNED\\x07\\x1B[2J\""), std::string::npos) << run.err;
    EXPECT_EQ((run.out + run.err).find('\x1b'), std::string::npos);
    EXPECT_TRUE(inDir().empty());

    run = receive(evil, {"--map-names"});
    EXPECT_EQ(run.end.status, 0) << run.out << run.err;
    EXPECT_EQ(inDir(), (std::map<std::string, std::string>{{"t_]0;PWNED__[2J", "evil"}}));
}

// The sender's time always; its mode only under --preserve-mode, and never setuid.
TEST_F(BatchReceive, TheSendersTimeAndOnRequestItsMode) {
    chmod(a_.c_str(), 04750);
    const timespec times[2] = {{0, UTIME_OMIT}, {1600000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, a_.c_str(), times, 0), 0);
    for (const bool preserve : {false, true}) {
        SCOPED_TRACE(preserve);
        std::filesystem::remove_all(dir_.file("in"));
        std::filesystem::create_directory(dir_.file("in"));
        const ChildRun run = receive(a_, preserve ? std::vector<std::string>{"--preserve-mode"}
                                                  : std::vector<std::string>{});
        EXPECT_EQ(run.end.status, 0) << run.out << run.err;
        struct stat info {};
        ASSERT_EQ(stat(dir_.file("in/a.bin").c_str(), &info), 0);
        EXPECT_EQ(info.st_mtime, 1600000000);
        EXPECT_EQ(info.st_mode & 07777, preserve ? 0750u : hostile::defaultMode());
    }
}
}  // namespace
}  // namespace brisk::test
