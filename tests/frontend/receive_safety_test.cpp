// brisk receive never destroys a file that was there: it writes beside the target and
// renames only a whole file over it; an existing target needs --force; what a failed
// receive got is dropped, or kept as TARGET.part with --keep-partial.
#include <gtest/gtest.h>

#include <filesystem>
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
    args.insert(args.begin(), briskProgram());
    args.push_back("--virtual-clock");
    return runChild(args, {}, std::chrono::seconds(60));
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

}  // namespace
}  // namespace brisk::test
