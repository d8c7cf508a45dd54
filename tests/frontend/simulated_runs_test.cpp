// brisk run on simulated lines under the virtual clock, as a user runs it for experiments:
// files moved with XMODEM both ways, dials that connect or fail, the exit status of each
// result, the line in force, monitor lines, and the demo.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "support/brisk_program.h"
#include "support/child_process.h"
#include "support/scratch_dir.h"

namespace brisk::test {
namespace {

ChildRun brisk(std::vector<std::string> args, std::string_view input = {}) {
    args.push_back("--virtual-clock");
    return runBrisk(args, std::chrono::seconds(60), input);
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::string pattern(size_t size) {
    std::string data(size, '\0');
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
    return data;
}

// What a receiver that keeps whole blocks ends up with.
std::string padded(const std::string& data, const std::string& fill) {
    std::string out = data;
    if (out.size() % 128 != 0) out += fill.substr(0, 128 - out.size() % 128);
    return out;
}

struct TransferCase {
    size_t size;
    std::string check;  // crc or checksum
};

std::string caseName(const ::testing::TestParamInfo<TransferCase>& info) {
    return std::to_string(info.param.size) + "_" + info.param.check;
}

void PrintTo(const TransferCase& c, std::ostream* out) {
    *out << caseName(::testing::TestParamInfo<TransferCase>(c, 0));
}

const auto kTransferCases = ::testing::Values(
    TransferCase{0, "crc"}, TransferCase{1, "crc"}, TransferCase{128, "crc"},
    TransferCase{129, "crc"}, TransferCase{5000, "crc"}, TransferCase{0, "checksum"},
    TransferCase{1, "checksum"}, TransferCase{128, "checksum"}, TransferCase{129, "checksum"},
    TransferCase{5000, "checksum"});

class SendTo : public ::testing::TestWithParam<TransferCase> {};

TEST_P(SendTo, SimulatedReceiverGetsTheFileWithItsFill) {
    ScratchDir dir;
    const std::string data = pattern(GetParam().size);
    const std::string file = dir.write("data.bin", data);
    const ChildRun run =
        brisk({"send", "sim:receiver,check=" + GetParam().check + ",save=" + dir.file("taken.bin"),
               file, "-b", "38400"});
    ASSERT_TRUE(run.end.exited) << run.err;
    EXPECT_EQ(run.end.status, 0) << run.out << run.err;
    EXPECT_TRUE(contains(run.out, "result 1: file sent")) << run.out;
    EXPECT_EQ(dir.read("taken.bin"), padded(data, std::string("\x1A") + std::string(127, '\0')));
}

INSTANTIATE_TEST_SUITE_P(Files, SendTo, kTransferCases, caseName);

class ReceiveFrom : public ::testing::TestWithParam<size_t> {};

TEST_P(ReceiveFrom, SimulatedSenderWritesTheFileWithItsFill) {
    ScratchDir dir;
    const std::string data = pattern(GetParam());
    const std::string source = dir.write("source.bin", data);
    const ChildRun run =
        brisk({"receive", "sim:sender,file=" + source, dir.file("got.bin"), "-b", "38400"});
    ASSERT_TRUE(run.end.exited) << run.err;
    EXPECT_EQ(run.end.status, 0) << run.out << run.err;
    EXPECT_TRUE(contains(run.out, "result 1: file received")) << run.out;
    EXPECT_EQ(dir.read("got.bin"), padded(data, std::string(128, '\x1A')));
}

INSTANTIATE_TEST_SUITE_P(Files, ReceiveFrom, ::testing::Values(0, 1, 128, 129, 5000));

struct ResultCase {
    std::string name;
    std::vector<std::string> args;  // "@" stands for a file of 300 bytes, "@out" for a new one
    int status;
    std::string says;  // on standard output
};

void PrintTo(const ResultCase& c, std::ostream* out) { *out << c.name; }

class Result : public ::testing::TestWithParam<ResultCase> {};

TEST_P(Result, HasItsOwnExitStatusAndMeaning) {
    ScratchDir dir;
    std::vector<std::string> args = GetParam().args;
    const std::string data = dir.write("data.bin", pattern(300));
    for (std::string& arg : args) {
        if (const size_t at = arg.find("@out"); at != std::string::npos) {
            arg.replace(at, 4, dir.file("out.bin"));
        } else if (const size_t at = arg.find('@'); at != std::string::npos) {
            arg.replace(at, 1, data);
        }
    }
    const ChildRun run = brisk(args);
    ASSERT_TRUE(run.end.exited) << run.err;
    EXPECT_EQ(run.end.status, GetParam().status) << run.out << run.err;
    EXPECT_TRUE(contains(run.out + run.err, GetParam().says)) << run.out << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Transfers, Result,
    ::testing::Values(
        ResultCase{"SendMissingFile",
                   {"send", "sim:receiver", "/nonexistent/file"},
                   13,
                   "result -3: the file could not be opened"},
        ResultCase{"SendMissingFileNamesItAndWhy",
                   {"send", "sim:receiver", "/nonexistent/file"},
                   13,
                   "brisk: /nonexistent/file: no such file or directory"},
        ResultCase{"SendFolderNamesItAndWhy",
                   {"send", "sim:receiver", "/tmp"},
                   13,
                   "brisk: /tmp: a folder, not a file"},
        ResultCase{"ReceiveIntoMissingDirectory",
                   {"receive", "sim:sender,file=@", "/nonexistent/dir/file"},
                   13,
                   "cannot write a file in /nonexistent/dir"},
        ResultCase{"SendToSilentLine", {"send", "sim:echo", "@"}, 16, "result -6: time-out"},
        ResultCase{"ReceiveFromEcho", {"receive", "sim:echo", "@out"}, 16, "result -6: time-out"},
        ResultCase{"SendOnAPulledLine",
                   {"send", "sim:echo,pull=2000", "@"},
                   5,
                   "brisk: sim:echo,pull=2000: the line was lost"},
        ResultCase{"ReceiveOnAPulledLine",
                   {"receive", "sim:echo,pull=2000", "@out"},
                   5,
                   "brisk: sim:echo,pull=2000: the line was lost"},
        ResultCase{"DialOnAPulledLine",
                   {"dial", "sim:echo,pull=100", "ATDT5551234"},
                   5,
                   "brisk: sim:echo,pull=100: the line was lost"},
        ResultCase{"DialConnects", {"dial", "sim:modem", "ATDT5551234"}, 0, "CONNECT 9600"},
        ResultCase{"DialBusy", {"dial", "sim:modem,answer=BUSY", "ATDT5551234"}, 10, "BUSY"},
        ResultCase{"DialNeverAnswered",
                   {"dial", "sim:modem,answer=none", "ATDT1"},
                   10,
                   "result 0: no connection"},
        ResultCase{"DialNoModem", {"dial", "sim:echo", "ATDT1"}, 10, "result 0"},
        // A modem's answer reaches the terminal with its control bytes shown, not acted on.
        ResultCase{"DialAnswerWithEscapes", {"dial", "sim:modem,answer=BUSY\x1b]0;X\x07", "ATDT1"}, 10,
                   "modem: BUSY\\x1B]0;X\\x07"}),
    [](const auto& info) { return info.param.name; });

struct LineCase {
    std::string name;
    std::vector<std::string> options;
    std::string inForce;  // as brisk reports the line after the open
};

void PrintTo(const LineCase& c, std::ostream* out) { *out << c.name; }

class Line : public ::testing::TestWithParam<LineCase> {};

TEST_P(Line, OptionsReachThePort) {
    std::vector<std::string> args = {"term", "sim:echo"};
    args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
    const ChildRun run = brisk(args);
    ASSERT_TRUE(run.end.exited);
    EXPECT_EQ(run.end.status, 0) << run.err;
    EXPECT_TRUE(contains(run.err, "COM1 sim:echo " + GetParam().inForce + "\n")) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Options, Line,
    ::testing::Values(
        LineCase{"Defaults", {}, "9600 8N1"},
        LineCase{"Even7Two", {"-b", "19200", "-p", "e", "-d", "7", "-s", "2"}, "19200 7E2"},
        LineCase{"OneAndAHalf", {"-s", "1.5", "-d", "5"}, "9600 5N1.5"},
        LineCase{"OddUpperCase", {"-p", "O"}, "9600 8O1"},
        LineCase{"Mark", {"-p", "m"}, "9600 8M1"},
        LineCase{"Space", {"--parity", "s", "--databits", "6"}, "9600 6S1"},
        LineCase{"RtsCts", {"-f", "rtscts"}, "9600 8N1 rtscts"},
        LineCase{"XonXoff", {"--flow", "xonxoff"}, "9600 8N1 xonxoff"},
        LineCase{"DtrDsr", {"-f", "DTRDSR"}, "9600 8N1 dtrdsr"},
        LineCase{"HighRate", {"-b", "115200"}, "115200 8N1"},
        LineCase{"OddRate", {"-b", "57600"}, "57600 8N1"}),
    [](const auto& info) { return info.param.name; });

// "-" as lrzsz has it: standard input sent under the name "stdin" (or --name), a file
// received onto standard output with nothing else there.
TEST(Pipes, StandardInputIsSentAndAFileIsReceivedOntoStandardOutput) {
    ScratchDir dir;
    std::string data;
    for (int i = 0; i < 1000; ++i) data += static_cast<char>(i * 7);
    const ChildRun sent = brisk({"send", "sim:receiver,save=" + dir.file("saved"), "-",
                                 "--virtual-clock"},
                                data);
    EXPECT_EQ(sent.end.status, 0) << sent.err;
    EXPECT_EQ(dir.read("saved").substr(0, data.size()), data);
    EXPECT_NE(sent.err.find("XMODEM Transmit stdin"), std::string::npos) << sent.err;
    const std::string file = dir.write("file.bin", data);
    const ChildRun received = brisk({"receive", "sim:sender,file=" + file, "-", "--virtual-clock"});
    EXPECT_EQ(received.end.status, 0) << received.err;
    EXPECT_EQ(received.out.size(), 1024u) << "the file and its fill, nothing else";
    EXPECT_EQ(received.out.substr(0, data.size()), data);
    EXPECT_NE(received.err.find("result 1: file received"), std::string::npos) << received.err;
    // The progress names the file as the user did, not by the file it goes through.
    EXPECT_NE(received.err.find("XMODEM Receive -"), std::string::npos) << received.err;
    EXPECT_EQ(received.err.find("brisk-stdio-"), std::string::npos) << received.err;
    const ChildRun batch = brisk({"receive", "sim:sender,file=" + file, "-", "--protocol", "ymodem",
                                  "--virtual-clock"});
    EXPECT_EQ(batch.end.status, 2);
    EXPECT_NE(batch.err.find("a YMODEM batch is received into a folder"), std::string::npos)
        << batch.err;
}

TEST(Term, TypedBytesGoOutAndArrivalsComeBack) {
    const ChildRun run = brisk({"term", "sim:echo"}, "hello, line\r\n");
    ASSERT_TRUE(run.end.exited);
    EXPECT_EQ(run.end.status, 0) << run.err;
    EXPECT_EQ(run.out, "hello, line\r\n");
}

TEST(Term, LeaveKeyEndsItAndWhatFollowsIsNotSent) {
    // Were Ctrl-] q not taken, "after" would go out and its echo come back before the end.
    const ChildRun run = brisk({"term", "sim:echo", "--escape", "]"},
                               "before\x1Dq"
                               "after");
    ASSERT_TRUE(run.end.exited);
    EXPECT_EQ(run.end.status, 0);
    EXPECT_FALSE(contains(run.out, "after")) << run.out;
}

TEST(Monitor, LinesOfADialReachStandardErrorWithTimeStamps) {
    const ChildRun run = brisk({"dial", "sim:modem", "ATDT42", "-m", "-t"});
    EXPECT_EQ(run.end.status, 0) << run.err;
    for (const char* line : {"] AT<cr>\n", "] ATDT42<cr>\n"}) {
        EXPECT_TRUE(contains(run.err, line)) << line << "\n" << run.err;
    }
    EXPECT_TRUE(contains(run.err, "Dialing ATDT42 on COM1: 90 s remaining")) << run.err;
}

TEST(Dial, ATextWithoutATIsSentAsGivenWithAWarning) {
    const ChildRun plain = brisk({"dial", "sim:modem", "DT5551234", "-m"});
    EXPECT_TRUE(contains(plain.err, "brisk: warning: \"DT5551234\" does not start with AT"))
        << plain.err;
    EXPECT_TRUE(contains(plain.err, "\nDT5551234<cr>\n")) << "sent as given\n" << plain.err;
    for (const char* text : {"ATDT1", "atdt1", "aTd1"}) {
        const ChildRun run = brisk({"dial", "sim:modem", text});
        EXPECT_FALSE(contains(run.err, "warning")) << text << "\n" << run.err;
    }
}

TEST(Monitor, IsQuietWithoutTheOption) {
    const ChildRun run = brisk({"dial", "sim:modem", "ATDT42"});
    EXPECT_EQ(run.end.status, 0);
    EXPECT_FALSE(contains(run.err, "AT<cr>")) << run.err;
}

TEST(Demo, TellsItsStoryInAScreenful) {
    const ChildRun run = brisk({"demo", "--size", "1000"});
    ASSERT_TRUE(run.end.exited) << run.err;
    EXPECT_EQ(run.end.status, 0) << run.out << run.err;
    const std::regex story(
        "1\\. Lines set up: COM1 at 9600 8N1 to a simulated Hayes modem; [^\n]+\n"
        "2\\. Dial: ATDT5550123 [^\n]+\n"
        "3\\. Answer: CONNECT 9600; result 1: connected\n"
        "4\\. Transfer: 1000 bytes in 8 blocks with XMODEM; [^\n]+ refuses block 2 once\n"
        "5\\. Hang-up: [^\n]+\n"
        "6\\. Comparison: the received file equals the sent one[^\n]*\n"
        "Summary\n"
        "  result 1: file sent\n"
        "  bytes:   1000 sent; 1024 received, of them 24 fill bytes of the last block\n"
        "  blocks:  8 taken by the receiver; 9 sent, so 1 retry\n"
        "  time:    [0-9.]+ s, [0-9]+ bytes per second\n"
        "  the received file equals the sent one\n"
        "The traffic monitor's lines: brisk demo -m, or --monitor-log FILE\n");
    EXPECT_TRUE(std::regex_match(run.out, story)) << run.out;
    EXPECT_FALSE(contains(run.err, "CONNECT 9600")) << "no monitor lines unless asked\n" << run.err;
    EXPECT_TRUE(contains(run.err, "XMODEM Transmit demo.bin [")) << run.err;
    EXPECT_TRUE(contains(run.err, "100% block 8/8, retries 1, CRC")) << "as the summary says\n"
                                                                      << run.err;
    const auto lines = [](const std::string& text) { return std::count(text.begin(), text.end(), '\n'); };
    EXPECT_LE(lines(run.out) + lines(run.err), 25) << run.out << run.err;
}

TEST(Demo, MonitorGoesToStandardErrorWithMOrToAFile) {
    const ChildRun shown = brisk({"demo", "--size", "300", "-m"});
    EXPECT_EQ(shown.end.status, 0) << shown.err;
    EXPECT_TRUE(contains(shown.err, "<cr><lf>CONNECT 9600<cr><lf>\n")) << shown.err;
    EXPECT_TRUE(contains(shown.err, "\n# 01 01 FE ")) << shown.err;

    ScratchDir dir;
    const ChildRun logged = brisk({"demo", "--size", "300", "--monitor-log", dir.file("m.log")});
    EXPECT_EQ(logged.end.status, 0) << logged.err;
    EXPECT_FALSE(contains(logged.err, "CONNECT")) << logged.err;
    const std::string log = dir.read("m.log");
    EXPECT_TRUE(contains(log, "ATDT5550123<cr>\n")) << log;
    EXPECT_TRUE(std::regex_search(log, std::regex(R"(\n# 01 03 FC( [0-9A-F]{2}){130} 06\n# 04 06\n)")))
        << log;
}

}  // namespace
}  // namespace brisk::test
