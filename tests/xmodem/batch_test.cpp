// YMODEM batches: several files each way under their names and exact sizes, the names a
// receiver refuses, and files that exist already.
#include <gtest/gtest.h>

#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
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
                      Name{"MissingSubfolder", "none/second.bin", -3},
                      Name{"TerminalEscapes", "t\x1b]0;PWNED\x07\x1b[2J", -8},
                      Name{"Newline", "a\nb.bin", -8},
                      Name{"Delete", "a\x7f", -8},
                      Name{"C1ControlInUtf8", "a\xc2\x9b" "2J", -8},
                      Name{"Utf8Letters", "caf\xc3\xa9.bin", 1}),
    [](const auto& info) { return std::string(info.param.label); });

// A name refused for its control bytes is told through SERIALTRANSFERLASTFILE as it came;
// with SERIAL_TRANSFER_MAP_NAMES each control (a C1 control's two bytes) becomes '_'.
TEST_F(BatchTest, ControlBytesInANameAreRefusedOrMapped) {
    const std::string name = "t\x1b]0;X\x07\xc2\x9b.bin";
    const std::vector<uint8_t> data = sampleData(300, 5);
    for (const bool map : {false, true}) {
        SCOPED_TRACE(map);
        auto peer = std::make_shared<XmodemSenderPeer>(std::vector<XmodemFile>{{name, data}}, XmodemSenderOptions{});
        SerialTransferOptions options = transferOptions(SERIAL_PROTOCOL_YMODEM);
        if (map) options.flags = SERIAL_TRANSFER_MAP_NAMES;
        EXPECT_EQ(take(startWith(peer, false, kFastLine), folder(), options), map ? 1 : -8);
        SerialTransferFile told{};
        ASSERT_EQ(SERIALTRANSFERLASTFILE(&told), 1);
        if (map) {
            EXPECT_EQ(readFile(path("t_]0;X__.bin")), data);
        } else {
            EXPECT_EQ(std::string(told.name), name);
            EXPECT_EQ(told.declared, 300);
            EXPECT_TRUE(std::filesystem::is_empty(folder()));
        }
        SERIALSHUTDOWN();
    }
}

// The blocks end before the size block 0 declared: the file is short, the transfer fails
// with both sizes told; one that brings more than it declared is cut to it. (Fill that
// reaches the declared size cannot be told from data.)
TEST_F(BatchTest, AFileShortOfItsDeclaredSizeFails) {
    struct Case {
        size_t declared;
        size_t sent;
        int16_t result;
    };
    for (const Case c : {Case{5000, 128, -10}, Case{5000, 0, -10}, Case{5000, 4096, -10}, Case{100, 300, 1}}) {
        SCOPED_TRACE(c.declared * 100000 + c.sent);
        const std::vector<uint8_t> data = sampleData(c.sent, 6);
        auto peer = std::make_shared<XmodemSenderPeer>(
            std::vector<XmodemFile>{{"short.bin", data, c.declared}}, XmodemSenderOptions{.blockSize = 1024});
        EXPECT_EQ(take(startWith(peer, false, kFastLine), folder(), transferOptions(SERIAL_PROTOCOL_YMODEM)), c.result);
        SerialTransferFile told{};
        SERIALTRANSFERLASTFILE(&told);
        EXPECT_EQ(std::string(told.name), "short.bin");
        EXPECT_EQ(told.declared, static_cast<int32_t>(c.declared));
        EXPECT_EQ(told.received, static_cast<int32_t>(std::min(c.sent, c.declared)));
        if (c.result == 1) {
            EXPECT_EQ(readFile(path("short.bin")), std::vector<uint8_t>(data.begin(), data.begin() + c.declared));
        } else {
            EXPECT_EQ(peer->outcome(), XmodemOutcome::Cancelled);
        }
        SERIALSHUTDOWN();
        std::filesystem::remove(path("short.bin"));
    }
}

// Block 0 carries the modification time and the mode in octal after the size; a receive
// stamps the file with the time, and with the mode only when asked, never setuid, setgid
// or sticky.
TEST_F(BatchTest, BlockZeroCarriesTheTimeAndTheMode) {
    writeFile(path("stamped.bin"), sampleData(200, 7));
    chmod(path("stamped.bin").c_str(), 0750);
    const timespec times[2] = {{0, UTIME_OMIT}, {1700000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path("stamped.bin").c_str(), times, 0), 0);
    auto receiver = std::make_shared<XmodemReceiverPeer>(XmodemReceiverOptions{.ymodem = true});
    ASSERT_EQ(send(startWith(receiver, false, kFastLine), {path("stamped.bin")}, transferOptions(SERIAL_PROTOCOL_YMODEM)), 1);
    ASSERT_EQ(receiver->files().size(), 1u);
    EXPECT_EQ(receiver->files()[0].fields, "14524770400 100750");
    SERIALSHUTDOWN();

    struct Case {
        std::string fields;
        bool preserve;
        mode_t mode;  // 0: the process's default
        time_t modified;
    };
    const mode_t mask = umask(022);
    for (const Case& c : {Case{"14524770400 100750", false, 0, 1700000000}, Case{"14524770400 100750", true, 0750, 1700000000},
                          Case{"14524770400 107755", true, 0755, 1700000000}, Case{"", true, 0, 0},
                          Case{"777777777777777777777777 100644", true, 0, 0}}) {
        SCOPED_TRACE(c.fields);
        const std::string in = path("in");
        std::filesystem::create_directories(in);
        auto peer = std::make_shared<XmodemSenderPeer>(
            std::vector<XmodemFile>{{.name = "got.bin", .data = sampleData(200, 8), .fields = c.fields}}, XmodemSenderOptions{});
        SerialTransferOptions options = transferOptions(SERIAL_PROTOCOL_YMODEM);
        if (c.preserve) options.flags = SERIAL_TRANSFER_PRESERVE_MODE;
        ASSERT_EQ(take(startWith(peer, false, kFastLine), in, options), 1);
        struct stat info {};
        ASSERT_EQ(stat((in + "/got.bin").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, c.mode != 0 ? c.mode : 0644);
        if (c.modified != 0) {
            EXPECT_EQ(info.st_mtime, c.modified);
        } else {
            EXPECT_GT(info.st_mtime, 1700000000);  // received now
        }
        SERIALSHUTDOWN();
        std::filesystem::remove_all(in);
    }
    umask(mask);
}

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
