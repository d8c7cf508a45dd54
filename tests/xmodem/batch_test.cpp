// YMODEM batches: several files each way under their names and exact sizes, the names a
// receiver refuses, and files that exist already.
#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

#include "xmodem_fixture.h"

namespace brisk::test {
namespace {

using sim::XmodemFile;
using sim::XmodemOutcome;
using sim::XmodemReceiverOptions;
using sim::XmodemReceiverPeer;
using sim::XmodemSenderOptions;
using sim::XmodemSenderPeer;

const LineSettings kFastLine{.baud = 115200};

std::vector<XmodemFile> sampleBatch() {
    return {{"empty.bin", {}}, {"tail.bin", sampleData(1025, 1)}, {"five.bin", sampleData(5000, 2)},
            {"block.bin", sampleData(128, 3)}};
}

using BatchTest = XmodemTest;

TEST_F(BatchTest, SendsSeveralFilesUnderTheirNames) {
    std::vector<std::string> paths;
    std::filesystem::create_directories(path("deep/er"));
    for (const XmodemFile& file : sampleBatch()) {
        paths.push_back(path("deep/er/" + file.name));
        writeFile(paths.back(), file.data);
    }
    auto peer = std::make_shared<XmodemReceiverPeer>(XmodemReceiverOptions{.ymodem = true});
    ASSERT_EQ(send(startWith(peer, false, kFastLine), paths, transferOptions(SERIAL_PROTOCOL_YMODEM)), 1);
    EXPECT_EQ(peer->outcome(), XmodemOutcome::Completed);
    const std::vector<XmodemFile> batch = sampleBatch();
    ASSERT_EQ(peer->files().size(), batch.size());
    for (size_t i = 0; i < batch.size(); ++i) {
        const XmodemFile& expected = batch[i];
        EXPECT_EQ(peer->files()[i].name, expected.name);  // the last path part alone
        EXPECT_EQ(peer->files()[i].size, expected.data.size());
        EXPECT_EQ(peer->files()[i].data, expected.data);
    }
}

TEST_F(BatchTest, ReceivesSeveralFilesIntoTheFolder) {
    auto peer = std::make_shared<XmodemSenderPeer>(sampleBatch(), XmodemSenderOptions{.blockSize = 1024});
    ASSERT_EQ(take(startWith(peer, false, kFastLine), folder(), transferOptions(SERIAL_PROTOCOL_YMODEM)), 1);
    EXPECT_EQ(peer->outcome(), XmodemOutcome::Completed);
    for (const XmodemFile& file : sampleBatch()) {
        ASSERT_TRUE(fileExists(path(file.name))) << file.name;
        EXPECT_EQ(readFile(path(file.name)), file.data) << file.name;
    }
}

TEST_F(BatchTest, AnEmptyBatchIsJustItsClosingBlock) {
    auto receiver = std::make_shared<XmodemReceiverPeer>(XmodemReceiverOptions{.ymodem = true});
    EXPECT_EQ(send(startWith(receiver), {}, transferOptions(SERIAL_PROTOCOL_YMODEM)), 1);
    EXPECT_EQ(receiver->outcome(), XmodemOutcome::Completed);
    EXPECT_TRUE(receiver->files().empty());
}

struct Name {
    const char* label;
    std::string name;
    int16_t result;
};

void PrintTo(const Name& c, std::ostream* out) { *out << c.label; }

const std::string kAbsolute = "/tmp/brisk_absolute_" + std::to_string(getpid()) + ".bin";

class ReceivedNames : public BatchTest, public ::testing::WithParamInterface<Name> {};

TEST_P(ReceivedNames, StayInsideTheFolder) {
    const Name& c = GetParam();
    std::filesystem::create_directories(path("in/sub"));
    const std::vector<uint8_t> data = sampleData(300, 4);
    // A sound first file, then the one under test.
    auto peer = std::make_shared<XmodemSenderPeer>(
        std::vector<XmodemFile>{{"first.bin", data}, {c.name, data}}, XmodemSenderOptions{});
    EXPECT_EQ(take(startWith(peer), path("in"), transferOptions(SERIAL_PROTOCOL_YMODEM)), c.result);
    EXPECT_EQ(readFile(path("in/first.bin")), data);  // what came before stays
    const std::filesystem::path landed = std::filesystem::path(path("in")) / c.name;
    if (c.result == 1) {
        EXPECT_EQ(peer->outcome(), XmodemOutcome::Completed);
        EXPECT_EQ(readFile(landed.string()), data);
    } else {
        EXPECT_EQ(peer->outcome(), XmodemOutcome::Cancelled);
        // No file but the first anywhere in the scratch folder, nor at an absolute name.
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder())) {
            if (entry.is_regular_file()) files.push_back(entry.path().string());
        }
        EXPECT_EQ(files, std::vector<std::string>{path("in/first.bin")});
        EXPECT_FALSE(std::filesystem::exists(kAbsolute));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReceivedNames,
    ::testing::Values(Name{"Plain", "second.bin", 1},
                      Name{"InASubfolder", "sub/second.bin", 1},
                      Name{"ThreeDotsAreAName", "...", 1},
                      Name{"Parent", "../second.bin", -8},
                      Name{"ParentAlone", "..", -8},
                      Name{"ParentDeeper", "sub/../../second.bin", -8},
                      Name{"ParentAtTheEnd", "sub/..", -8},
                      Name{"Absolute", kAbsolute, -8},
                      Name{"MissingSubfolder", "none/second.bin", -3}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(BatchTest, AFileThatExistsIsReplacedOnlyWhenAskedFor) {
    const std::vector<uint8_t> old{'o', 'l', 'd'};
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace);
        writeFile(path("five.bin"), old);
        auto peer = std::make_shared<XmodemSenderPeer>(sampleBatch(), XmodemSenderOptions{});
        SerialTransferOptions options = transferOptions(SERIAL_PROTOCOL_YMODEM);
        if (replace) options.flags = SERIAL_TRANSFER_REPLACE;
        EXPECT_EQ(take(startWith(peer, false, kFastLine), folder(), options), replace ? 1 : -3);
        EXPECT_EQ(readFile(path("five.bin")), replace ? sampleBatch()[2].data : old);
        EXPECT_EQ(peer->outcome(), replace ? XmodemOutcome::Completed : XmodemOutcome::Cancelled);
        SERIALSHUTDOWN();
    }
}

}  // namespace
}  // namespace brisk::test
