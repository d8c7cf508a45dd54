// The console desktop as a user at a terminal meets it: monitor lines, boxes and their
// answers, the progress of a transfer and the countdown of a dial, Ctrl-C.
#include <brisklane/console_desktop.hpp>
#include <brisklane/serial.h>
#include <brisklane/sim.hpp>
#include <brisklane/sim_modem.hpp>
#include <brisklane/sim_xmodem.hpp>
#include <brisklane/transfer.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "kermit/kermit_peer.h"
#include "support/platform_fixture.h"
#include "support/scratch_dir.h"
#include "support/zmodem_peer.h"

namespace brisk::test {
namespace {

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The fixture owns the output file, the key pipe and the desktop. A test calls start() or
// startWithKeys() once, drives the library through its C calls and then compares what output()
// returns; TearDown releases everything, also after a failed assertion.
class ConsoleDesktopTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        output_ = std::tmpfile();
        ASSERT_NE(output_, nullptr);
    }
    // The platform goes first, then the test's own reference to the desktop, and the descriptors
    // last: the desktop was given bare descriptor numbers, so the files behind them have to
    // outlast it.
    void TearDown() override {
        PlatformTest::TearDown();
        desktop_.reset();
        std::fclose(output_);
        // A negative entry means that the pipe was never made, or that endKeys() has already
        // closed this end.
        if (input_[1] >= 0) close(input_[1]);
        if (input_[0] >= 0) close(input_[0]);
    }

    // A fresh system on a console desktop that writes to a file of the test's.
    ConsoleDesktop& start(ConsoleOptions options = {}) {
        // The descriptor still belongs to output_, which closes it in TearDown.
        options.outputFd = fileno(output_);
        // Descriptor 0 is replaced by -1, no input at all, so that a test does not wait on the
        // standard input of whoever runs it. The pipe end from startWithKeys() is not 0 while
        // standard input is open, and so passes unchanged.
        if (options.inputFd == 0) options.inputFd = -1;
        // A test that says nothing about the bar gets plain lines; an explicit true is kept.
        options.progressBar = options.progressBar.value_or(false);
        desktop_ = std::make_shared<ConsoleDesktop>(options);
        PlatformConfig config;
        // Time is the platform's own count, so delays such as the 90 seconds of a dial are
        // measured in virtual milliseconds, and tests can place events exactly.
        config.clock = ClockKind::Virtual;
        config.virtualStart = startTick();
        config.desktop = desktop_;
        platformStart(config);
        return *desktop_;
    }
    // The same, reading the user's keys from a pipe the test writes.
    ConsoleDesktop& startWithKeys(ConsoleOptions options = {}) {
        EXPECT_EQ(pipe(input_), 0);
        options.inputFd = input_[0];
        // A pipe is not a terminal, so the desktop has to be told that somebody is there to
        // answer.
        options.interactive = true;
        return start(options);
    }
    // The keys wait in the pipe until the desktop reads them, so a test can type the answer before
    // the question is put. It needs startWithKeys() first, since without the pipe there is no
    // descriptor to write to.
    void type(const std::string& keys) {
        ASSERT_EQ(write(input_[1], keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }
    // Closing the only write end lets the reader see the end of input once the remaining keys are
    // read. The -1 keeps TearDown from closing the same number twice.
    void endKeys() {
        close(input_[1]);
        input_[1] = -1;
    }

    // Gives everything written so far and can be called repeatedly in the middle of a test: pread
    // takes its own offset and leaves the file position alone, which is where the desktop's next
    // write goes. With nothing written the size is 0 and the result is an empty string.
    std::string output() const {
        struct stat info {};
        fstat(fileno(output_), &info);
        std::string text(static_cast<size_t>(info.st_size), '\0');
        EXPECT_EQ(pread(fileno(output_), text.data(), text.size(), 0),
                  static_cast<ssize_t>(text.size()));
        return text;
    }

    std::FILE* output_ = nullptr;
    int input_[2] = {-1, -1};
    std::shared_ptr<ConsoleDesktop> desktop_;
};

// What a test wants done at chosen moments of a long call, from a window's timers.
class Alarms {
public:
    using Action = void (*)();
    // Gives each entry a timer of its own, counted in milliseconds from this constructor. The
    // callbacks run only when messages are dispatched, so the call under test must do that while
    // it waits. The actions are plain function pointers: a lambda given here cannot capture and
    // reaches its objects through statics such as current.
    explicit Alarms(std::vector<std::pair<UINT, Action>> schedule) {
        WNDCLASS wc{};
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = "TestAlarms";
        RegisterClass(&wc);
        const HWND window =
            CreateWindow("TestAlarms", "", WS_OVERLAPPED, 0, 0, 0, 0, 0, 0, 0, nullptr);
        // The list is static and keeps the entries of an earlier test; emptying it makes the ids
        // start at 1 again and match the new schedule.
        actions().clear();
        for (const auto& [afterMs, action] : schedule) {
            actions().push_back(action);
            // The id is the size after the push, so it is one more than the index: the second
            // entry gets id 2 and ring() runs actions().at(1). An id of 0 is thereby avoided.
            SetTimer(window, static_cast<UINT>(actions().size()), afterMs, ring);
        }
    }

private:
    static std::vector<Action>& actions() {
        static std::vector<Action> theActions;
        return theActions;
    }
    static void ring(HWND window, UINT, UINT id, DWORD) {
        // A window timer repeats until it is killed. Killing it before the action runs also covers
        // an action that dispatches messages itself, during which the same alarm could ring again.
        KillTimer(window, id);
        actions().at(id - 1)();
    }
};

// The desktop that the captureless alarm actions work on. A test sets it from start() or
// startWithKeys() before its alarms can ring; it does not own the desktop and is of no use after
// that test's TearDown.
ConsoleDesktop* current = nullptr;

TEST_F(ConsoleDesktopTest, MonitorLinesArePrintedAsTheyAreAdded) {
    start();
    ASSERT_EQ(SERIALSTARTUPHWND(1, 0, 0), 1);
    SERIALLOWLEVELWRITE(0x2F8, "AT\r");
    SERIALLOWLEVELWRITE(0x2F8, "");
    // The literal is split because a hex escape takes in every hex digit that follows: written in
    // one piece, \xC3A would be read as a single escape instead of the byte C3 and the letter A.
    SERIALLOWLEVELWRITE(0x2F8,
                        "\x0E\xC3"
                        "A\x7F");  // a terminal must not act on these
    // The three writes give three forms: a control character with a name is shown by it, an empty
    // write by a placeholder, and the other bytes as \x and two hex digits, while the printable A
    // between them stays as it is.
    EXPECT_TRUE(contains(output(), "AT<cr>\n<Zero length string>\n\\x0E\\xC3A\\x7F\n")) << output();
    SERIALSHUTDOWN();
}

TEST_F(ConsoleDesktopTest, MonitorLinesCarryTimeStampsWhenAsked) {
    ConsoleOptions options;
    options.timestamps = true;
    start(options);
    ASSERT_EQ(SERIALSTARTUPHWND(1, 0, 0), 1);
    advanceVirtualTime(2500);
    SERIALLOWLEVELWRITE(0x2F8, "OK");
    // The stamp is in seconds with three decimals, padded on the left. After 2500 ms it must begin
    // 2.5; the last two digits are left open for the few milliseconds that may pass around the
    // startup.
    EXPECT_TRUE(std::regex_search(output(), std::regex(R"(\n\[ +2\.5\d\d\] OK\n)"))) << output();
    SERIALSHUTDOWN();
}

// One box and what becomes of it: defaultAnswer goes into the options, answer is what MessageBox
// must return, and shown is what follows the text on the same line.
struct BoxCase {
    std::string name;
    UINT style;
    int16_t defaultAnswer;
    int16_t answer;
    std::string shown;
};

// GoogleTest finds this by the argument's namespace and uses it to name the case in a failure, in
// place of a dump of the struct's bytes.
void PrintTo(const BoxCase& c, std::ostream* out) { *out << c.name; }

class Boxes : public ConsoleDesktopTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(Boxes, ArePrintedWithTheirCaptionAndAnsweredWithoutATerminal) {
    ConsoleOptions options;
    options.defaultAnswer = GetParam().defaultAnswer;
    start(options);
    EXPECT_EQ(MessageBox(0, "Something to say", "Brisklane", GetParam().style), GetParam().answer);
    // The whole output is compared, so a stray line from starting the platform or from the box
    // would fail the test too.
    EXPECT_EQ(output(), "Brisklane: Something to say" + GetParam().shown + "\n");
}

// The default answer is given as yes or no and translated to the buttons of the box: IDNO comes
// back as IDCANCEL from an OK/Cancel box, and a box with OK alone returns IDOK and prints no
// question, even with IDYES as the default.
INSTANTIATE_TEST_SUITE_P(Styles, Boxes,
                         ::testing::Values(BoxCase{"Ok", MB_OK | MB_ICONEXCLAMATION, IDYES, IDOK,
                                                   ""},
                                           BoxCase{"YesNoDefaultYes", MB_YESNO | MB_ICONQUESTION,
                                                   IDYES, IDYES, " [y/n] y (no terminal to ask)"},
                                           BoxCase{"YesNoDefaultNo", MB_YESNO, IDNO, IDNO,
                                                   " [y/n] n (no terminal to ask)"},
                                           BoxCase{"OkCancelDefaultNo", MB_OKCANCEL, IDNO, IDCANCEL,
                                                   " [y/n] n (no terminal to ask)"}),
                         [](const auto& info) { return info.param.name; });

TEST_F(ConsoleDesktopTest, AQuestionIsAnsweredByTheFirstYOrNTyped) {
    startWithKeys();
    // The x and the space answer nothing and are passed over; the capital N counts as n.
    type("x N\n");
    EXPECT_EQ(MessageBox(0, "Go on?", "Brisklane", MB_YESNO), IDNO);
    // The line end left from the first answer must not decide this question, nor must the question
    // mark; the y counts at once, without Enter.
    type("?y");
    EXPECT_EQ(MessageBox(0, "Go on?", "Brisklane", MB_YESNO), IDYES);
    EXPECT_TRUE(contains(output(), "Brisklane: Go on? [y/n]\n")) << output();
}

TEST_F(ConsoleDesktopTest, ABoxShownByTheDesktopBesideIsWrittenWithItsAnswer) {
    // A question in a window on X: written as a box of the console's own, then the answer
    // the user gave in the window; nothing is asked on the terminal.
    ConsoleDesktop& console = startWithKeys();
    const MessageBoxRecord box{0, "Go on?", "Brisklane", MB_YESNO | MB_ICONQUESTION, 0, 0};
    // Without an answer the call reports that the box has opened; the second call for the same
    // box, with an answer, reports how it was closed.
    console.messageBoxElsewhere(box, std::nullopt);
    console.messageBoxElsewhere(box, IDNO);
    const MessageBoxRecord note{0, "Done.", "Brisklane", MB_OK, 0, 0};
    console.messageBoxElsewhere(note, std::nullopt);
    console.messageBoxElsewhere(note, IDOK);
    // Keys could be read here, yet the text has no [y/n]: the exact comparison proves that the
    // terminal did not ask as well.
    EXPECT_EQ(output(),
              "Brisklane: Go on?\nBrisklane: No (answered in the window)\n"
              "Brisklane: Done.\nBrisklane: OK (answered in the window)\n");
}

TEST_F(ConsoleDesktopTest, AQuestionWhoseInputEndsGetsTheDefault) {
    ConsoleOptions options;
    // IDNO differs from the Yes that default options give, so the answer can only have come from
    // this setting.
    options.defaultAnswer = IDNO;
    startWithKeys(options);
    endKeys();
    EXPECT_EQ(MessageBox(0, "Go on?", "Brisklane", MB_YESNO), IDNO);
}

TEST_F(ConsoleDesktopTest, KeysThatAnswerNoQuestionGoToTheProgram) {
    ConsoleDesktop& desktop = startWithKeys();
    std::vector<std::string> received;
    desktop.setInputHandler([&](std::string_view bytes) { received.emplace_back(bytes); });
    type("abc");
    SystemIdle();
    endKeys();
    SystemIdle();
    // The end of input is reported as one empty piece. This further idle round shows that it is
    // not reported again, which would add a second empty string to the list.
    SystemIdle();
    EXPECT_EQ(received, (std::vector<std::string>{"abc", ""}));
}

// ---- Transfers -----------------------------------------------------------------------

class TransferProgress : public ConsoleDesktopTest {
protected:
    // Starts the library without its monitor list and opens COM1. The checks are EXPECT because a
    // fatal assertion returns without a value, which a function with a result cannot do.
    int16_t openCom1() {
        EXPECT_EQ(SERIALSTARTUPHWND(0, 0, 0), 1);
        const int16_t handle = SERIALOPENPORT(1, 0, 0, 19200, 8, 1, "N", "");
        EXPECT_GE(handle, 0);
        return handle;
    }
    std::string file(size_t size) { return dir_.write("data.bin", std::string(size, 'x')); }

    ScratchDir dir_;
};

TEST_F(TransferProgress, PlainLinesShowFileBlocksRetriesMethodAndRate) {
    start();
    sim::XmodemReceiverOptions options;
    // The 300 bytes make three blocks, 128 + 128 + 44 with the last one filled up. Refusing the
    // second one once gives the retries 1 that the lines below must carry to the end.
    options.nakBlock = 2;
    options.nakTimes = 1;
    sim::attachPeer(1, std::make_shared<sim::XmodemReceiverPeer>(options));
    const std::string path = file(300);
    ASSERT_EQ(SERIALXMODEMTRANSMIT(openCom1(), path.c_str()), 1);
    const std::string out = output();
    EXPECT_TRUE(contains(out, "XMODEM Transmit " + path + " [")) << out;
    EXPECT_TRUE(contains(out, "block 2/3, retries 1, CRC")) << out;
    // The bar has twenty places, one for each 5 percent. The anchor at the end makes this the last
    // thing written, so the finished transfer leaves its final state standing.
    EXPECT_TRUE(std::regex_search(
        out, std::regex(R"(\[#{20}\] 100% block 3/3, retries 1, CRC, \d+ B/s\n$)")))
        << out;
    EXPECT_FALSE(contains(out, "\r")) << "no redrawing without a terminal";
    SERIALSHUTDOWN();
}

// A name given for the file while its transfer runs is shown from the next line on.
TEST_F(TransferProgress, ANameGivenDuringTheTransferIsShownFromThenOn) {
    current = &start();
    sim::attachPeer(1, std::make_shared<sim::XmodemReceiverPeer>());
    // Static, so that the alarm's lambda can name it without a capture. It is assigned separately
    // because a static's initializer runs only once, and a repeated run of the test would keep the
    // path of the first.
    static std::string path;
    path = file(3000);
    // At 19200 bits a second and ten bits a byte, 24 blocks of 133 bytes take about 1.7 seconds on
    // the line, so half a second falls in the middle, with lines before and after the change.
    Alarms alarms({{500, [] { current->showFileAs(path, "given.bin"); }}});
    ASSERT_EQ(SERIALXMODEMTRANSMIT(openCom1(), path.c_str()), 1);
    const std::string out = output();
    const size_t before = out.find("XMODEM Transmit " + path + " [");
    const size_t after = out.find("XMODEM Transmit given.bin [");
    ASSERT_NE(before, std::string::npos) << out;
    ASSERT_NE(after, std::string::npos) << out;
    EXPECT_LT(before, after) << out;
    // The search starts at the first line with the new name, so the old path may stand before it
    // but nowhere after it.
    EXPECT_EQ(out.find(path, after), std::string::npos) << out;
    SERIALSHUTDOWN();
}

// The monitor list of the started library.
std::vector<std::string> monitorListLines() {
    const HWND main = FindWindow("Kwtalker", nullptr);
    // The loop returns in its first round: the list is taken to be the main window's first child.
    // Without a window or a child the result is empty, which the callers' size checks catch.
    for (HWND child : childWindows(main)) return listLines(child);
    return {};
}

TEST_F(TransferProgress, ByteLinesAreGatheredPerBlockAndReadBackExactly) {
    ConsoleOptions options;
    options.timestamps = true;
    ConsoleDesktop& desktop = start(options);
    std::string log;
    desktop.setMonitorHandler([&](const std::string& line) { log += line + "\n"; });
    sim::XmodemReceiverOptions receiving;
    receiving.nakBlock = 2;
    receiving.nakTimes = 1;
    sim::attachPeer(1, std::make_shared<sim::XmodemReceiverPeer>(receiving));
    ASSERT_EQ(SERIALSTARTUPHWND(1, 0, 0), 1);
    const int16_t handle = SERIALOPENPORT(1, 0, 0, 19200, 8, 1, "N", "");
    // 202 bytes make two blocks. The last two data bytes have the values of a block header and of
    // the end of transmission, which must not be taken for either in the middle of a block.
    const std::string path = dir_.write("data.bin", std::string(200, '\0') + "\x01\x04");
    ASSERT_EQ(SERIALXMODEMTRANSMIT(handle, path.c_str()), 1);
    // The length is passed explicitly. In the log the # and the backslash are escaped, because at
    // these places they would be read as the start of a run or of an escape; the bracket can stay.
    SERIALSEND(handle, "#[\\\x01", 4);  // looks like a run, a stamp, an escape, a name
    SERIALSEND(handle, "", 0);
    // Bytes are held back while a run is being gathered; without this the log could lack the last
    // of them and differ from the list.
    desktop.flush();
    const std::vector<std::string> lines = monitorListLines();
    // Three blocks of 133 bytes are 399; with an answer to each, the EOT and its ACK that makes
    // 404, so one list line per byte gives more than 400.
    ASSERT_GT(lines.size(), 400u) << "one line per byte of the transfer";
    // The log is shorter than the list, as it has a run on one line. Taking the runs apart again
    // must give the list exactly, in number, order and content.
    EXPECT_EQ(monitorLinesOfLog(log), lines) << log;
    // Block 1, block 2 refused (NAK), block 2 again, each with its answer; then EOT, ACK.
    const std::regex block(R"(\] # 01 0(1 FE|2 FD)( [0-9A-F]{2}){130} (06|15)\n)");
    EXPECT_EQ(std::distance(std::sregex_iterator(log.begin(), log.end(), block),
                            std::sregex_iterator()),
              3)
        << log;
    EXPECT_TRUE(contains(log, "] # 04 06\n")) << log;
    EXPECT_TRUE(contains(log, "] \\x23[\\x5C<soh>\n")) << log;
    SERIALSHUTDOWN();
}

// 1K blocks are one run each, whatever header-like bytes their data holds, with the check
// the receiver invited; the log still reads back byte for byte.
class LongBlockRuns : public TransferProgress, public ::testing::WithParamInterface<bool> {};

TEST_P(LongBlockRuns, FollowTheBlocksHeaderAndTheAgreedCheck) {
    const bool crc = GetParam();
    ConsoleDesktop& desktop = start();
    std::string log;
    desktop.setMonitorHandler([&](const std::string& line) { log += line + "\n"; });
    sim::XmodemReceiverOptions receiving;
    receiving.crc = crc;
    sim::attachPeer(1, std::make_shared<sim::XmodemReceiverPeer>(receiving));
    ASSERT_EQ(SERIALSTARTUPHWND(1, 0, 0), 1);
    const int16_t handle = SERIALOPENPORT(1, 0, 0, 19200, 8, 1, "N", "");
    // Header bytes deep inside the long blocks and inside the short last one.
    std::string data(2100, 'd');
    // The three loops spread the values of CAN, STX and SOH over all three blocks: offsets below
    // 1024 lie in the first, those from 1030 to 1500 in the second, those from 2060 in the last. A
    // run that ended or began at such a byte would break the patterns below.
    for (const size_t at : {140u, 600u, 1030u, 1500u, 2060u}) data[at] = '\x18';
    for (const size_t at : {150u, 1200u, 2070u}) data[at] = '\x02';
    for (const size_t at : {160u, 1300u, 2080u}) data[at] = '\x01';
    const std::string path = dir_.write("data.bin", data);
    SerialTransferOptions options;
    // This fills the whole struct, so it has to come before the protocol is set.
    SERIALTRANSFERDEFAULTS(&options);
    options.protocol = SERIAL_PROTOCOL_XMODEM_1K;
    const char* paths[] = {path.c_str()};
    ASSERT_EQ(SERIALTRANSFERSEND(handle, paths, 1, &options), 1);
    desktop.flush();
    const std::vector<std::string> lines = monitorListLines();
    ASSERT_GT(lines.size(), 2100u) << "one line per byte of the transfer";
    EXPECT_EQ(monitorLinesOfLog(log), lines) << log;
    // 2100 bytes: two long blocks, then the last 52 in a short one; each run is the block
    // and the receiver's ACK.
    const std::string tail = crc ? "2" : "1";
    // The pattern begins with a line end, and the two long runs follow each other directly. The
    // lookahead leaves the closing line end unconsumed for the next match; consumed, it would hide
    // the second run and the count would be 1.
    const std::regex longBlock("\n# 02 0(1 FE|2 FD)( [0-9A-F]{2}){1024}( [0-9A-F]{2}){" +
                               tail + "} 06(?=\n)");
    // The third block is numbered 03 with complement FC and carries 128 bytes: the last 52 of the
    // file and the filling.
    const std::regex shortBlock("\n# 01 03 FC( [0-9A-F]{2}){128}( [0-9A-F]{2}){" + tail +
                                "} 06\n");
    EXPECT_EQ(std::distance(std::sregex_iterator(log.begin(), log.end(), longBlock),
                            std::sregex_iterator()),
              2)
        << log;
    EXPECT_TRUE(std::regex_search(log, shortBlock)) << log;
    EXPECT_TRUE(contains(log, "\n# 04 06\n")) << log;
    SERIALSHUTDOWN();
}

INSTANTIATE_TEST_SUITE_P(Checks, LongBlockRuns, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Crc" : "Checksum";
                         });

TEST_F(TransferProgress, OnATerminalOneLineIsRedrawnInPlace) {
    ConsoleOptions options;
    options.progressBar = true;
    start(options);
    sim::attachPeer(1, std::make_shared<sim::XmodemReceiverPeer>());
    const std::string path = file(1000);
    ASSERT_EQ(SERIALXMODEMTRANSMIT(openCom1(), path.c_str()), 1);
    const std::string out = output();
    // The carriage return goes back to the start of the line and the escape sequence erases to its
    // end, so nothing of a longer earlier text remains. Two marks in the bar show that redrawing
    // went on during the transfer.
    EXPECT_TRUE(contains(out, "\r\033[KXMODEM Transmit " + path + " [##")) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << "one line, ended when done";
    EXPECT_TRUE(contains(out, "100% block 8/8, retries 0, CRC")) << out;
    SERIALSHUTDOWN();
}

TEST_F(TransferProgress, AReceiveCountsTheBlocksTaken) {
    start();
    // 300 bytes arrive as three blocks, the number the last line must show.
    sim::attachPeer(1, std::make_shared<sim::XmodemSenderPeer>(std::vector<uint8_t>(300, 7)));
    const std::string path = dir_.file("got.bin");
    ASSERT_EQ(SERIALXMODEMRECEIVE(openCom1(), path.c_str()), 1);
    const std::string out = output();
    EXPECT_TRUE(contains(out, "XMODEM Receive " + path + " 0 blocks received, retries 0, check "
                                                         "not agreed yet\n"))
        << out;
    EXPECT_TRUE(contains(out, " 3 blocks received, retries 0, CRC")) << out;
    EXPECT_FALSE(contains(out, "4 blocks")) << "the dialog names the block expected next";
    SERIALSHUTDOWN();
}

// Every protocol's caption: a send shows a bar counted in its own blocks, a receive the
// blocks taken. ZMODEM's subpackets and Kermit's packets have no fixed length (Kermit's here
// 94 bytes at most, so some 40 for the file): their progress counts the file's bytes in
// kilobytes, rounded up, so that a whole file of 3000 bytes ends at 3 KB, not 2.
struct CaptionCase {
    const char* name;
    int16_t protocol;
    bool transmit;
    const char* caption;
    const char* shown;  // the last progress of a 3000-byte file
};

class Captions : public TransferProgress, public ::testing::WithParamInterface<CaptionCase> {
protected:
    // The far end for `c`, sending `data` as got.bin or taking what comes; the path or
    // folder the transfer names.
    std::string attachFarEnd(const CaptionCase& c, const std::vector<uint8_t>& data) {
        // The protocols other than the two XMODEM ones transmit file names, so their receive is
        // given a folder; XMODEM has no name to send and needs the full path of the file.
        const bool batch = c.protocol != SERIAL_PROTOCOL_XMODEM && c.protocol != SERIAL_PROTOCOL_XMODEM_1K;
        if (c.transmit) {
            if (c.protocol == SERIAL_PROTOCOL_KERMIT) {
                sim::attachPeer(1, std::make_shared<KermitReceiverPeer>(KermitParams{}));
            } else if (c.protocol == SERIAL_PROTOCOL_ZMODEM) {
                sim::attachPeer(1, std::make_shared<ZmodemPeer>(ZmodemPeerOptions{}));
            } else {
                sim::XmodemReceiverOptions receiving;
                receiving.ymodem = c.protocol == SERIAL_PROTOCOL_YMODEM;
                sim::attachPeer(1, std::make_shared<sim::XmodemReceiverPeer>(receiving));
            }
            return file(data.size());
        }
        if (c.protocol == SERIAL_PROTOCOL_KERMIT) {
            sim::attachPeer(1, std::make_shared<KermitSenderPeer>(std::vector<KermitFile>{{"got.bin", data}},
                                                                  KermitParams{}));
        } else if (c.protocol == SERIAL_PROTOCOL_ZMODEM) {
            sim::attachPeer(1, std::make_shared<ZmodemPeer>(std::vector<ZmodemFile>{{"got.bin", data}},
                                                            ZmodemPeerOptions{}));
        } else {
            sim::XmodemSenderOptions sending;
            sending.blockSize = c.protocol == SERIAL_PROTOCOL_XMODEM ? 128 : 1024;
            if (batch) {
                sim::attachPeer(1, std::make_shared<sim::XmodemSenderPeer>(
                                       std::vector<sim::XmodemFile>{{"got.bin", data}}, sending));
            } else {
                sim::attachPeer(1, std::make_shared<sim::XmodemSenderPeer>(data, sending));
            }
        }
        if (!batch) return dir_.file("got.bin");
        const std::string folder = dir_.file("in");
        // The receive is given a folder that already exists; the file in it gets the name got.bin
        // from the sender.
        std::filesystem::create_directory(folder);
        return folder;
    }
};

TEST_P(Captions, TheDirectionFollowsTheCaptionsEnding) {
    const CaptionCase& c = GetParam();
    start();
    SerialTransferOptions options;
    SERIALTRANSFERDEFAULTS(&options);
    options.protocol = c.protocol;
    const std::vector<uint8_t> data(3000, 'y');
    const std::string path = attachFarEnd(c, data);
    if (c.transmit) {
        const char* paths[] = {path.c_str()};
        ASSERT_EQ(SERIALTRANSFERSEND(openCom1(), paths, 1, &options), 1);
    } else {
        ASSERT_EQ(SERIALTRANSFERRECEIVE(openCom1(), path.c_str(), &options), 1);
    }
    const std::string out = output();
    // In a batch receive the path is the folder: followed by a space it is the line from before
    // the name is known, while the expected last progress begins with /got.bin, the name joined to
    // it.
    EXPECT_TRUE(contains(out, std::string(c.caption) + " " + path + " ")) << out;
    EXPECT_TRUE(contains(out, c.shown)) << out;
    // The bar's bracket stands for the direction: it must appear in a send and must be absent from
    // a receive.
    EXPECT_EQ(contains(out, "["), c.transmit) << out;
    const bool kilobytes = c.protocol == SERIAL_PROTOCOL_KERMIT || c.protocol == SERIAL_PROTOCOL_ZMODEM;
    if (kilobytes) {
        EXPECT_FALSE(contains(out, "block")) << out;
    }
    SERIALSHUTDOWN();
}

INSTANTIATE_TEST_SUITE_P(
    EachProtocol, Captions,
    ::testing::Values(
        // 3000 bytes: 24 blocks of 128; or two of 1024, then 952 left, a third long block
        // (the simulated sender sends the 952 in short blocks: 10 in all). A batch shows a
        // count while it is at most a second old.
        CaptionCase{"XmodemTransmit", SERIAL_PROTOCOL_XMODEM, true, "XMODEM Transmit",
                    "[####################] 100% block 24/24"},
        CaptionCase{"Xmodem1kTransmit", SERIAL_PROTOCOL_XMODEM_1K, true, "XMODEM-1K Transmit",
                    "[####################] 100% block 3/3"},
        CaptionCase{"YmodemTransmit", SERIAL_PROTOCOL_YMODEM, true, "YMODEM Transmit",
                    "[####################] 100% block 3/3"},
        CaptionCase{"KermitTransmit", SERIAL_PROTOCOL_KERMIT, true, "KERMIT Transmit",
                    " [####################] 100% 3/3 KB, "},
        CaptionCase{"ZmodemTransmit", SERIAL_PROTOCOL_ZMODEM, true, "ZMODEM Transmit",
                    " [####################] 100% 3/3 KB, "},
        CaptionCase{"XmodemReceive", SERIAL_PROTOCOL_XMODEM, false, "XMODEM Receive",
                    " 24 blocks received"},
        CaptionCase{"Xmodem1kReceive", SERIAL_PROTOCOL_XMODEM_1K, false, "XMODEM-1K Receive",
                    " 10 blocks received"},
        CaptionCase{"YmodemReceive", SERIAL_PROTOCOL_YMODEM, false, "YMODEM Receive",
                    "/got.bin 1 block received"},
        CaptionCase{"KermitReceive", SERIAL_PROTOCOL_KERMIT, false, "KERMIT Receive",
                    "/got.bin 3 KB received, "},
        CaptionCase{"ZmodemReceive", SERIAL_PROTOCOL_ZMODEM, false, "ZMODEM Receive",
                    "/got.bin 3 KB received, "}),
    [](const ::testing::TestParamInfo<CaptionCase>& info) { return info.param.name; });

TEST_F(TransferProgress, CtrlCPressesCancelAndTheTransferEndsCancelled) {
    start();
    sim::XmodemReceiverOptions silent;
    silent.silentAfter = 0;  // never invites: the sender would wait a minute
    sim::attachPeer(1, std::make_shared<sim::XmodemReceiverPeer>(silent));
    const std::string path = file(300);
    const int16_t handle = openCom1();
    // Taken after the port is open, so that only the transfer is measured. The difference of two
    // unsigned ticks stays right even if the count wraps in between.
    const DWORD started = GetTickCount();
    // A real signal, raised from inside the transfer's message handling, so the path from the
    // signal to the dialog's Cancel is tested as well; other tests call interrupt() directly.
    Alarms alarms({{2000, [] { raise(SIGINT); }}});
    EXPECT_EQ(SERIALXMODEMTRANSMIT(handle, path.c_str()), -4);
    EXPECT_LT(GetTickCount() - started, 8000u);
    SERIALSHUTDOWN();
}

// ---- Dialing -------------------------------------------------------------------------

class DialCountdown : public ConsoleDesktopTest {
protected:
    // Attaches a modem to COM1 and opens the port. Without a result the modem never reports on the
    // dial, which then runs until its time is up or it is stopped; otherwise the result comes
    // after delayMs. The monitor list is needed only by a test that looks for logged lines.
    int16_t openModem(std::optional<std::string> result, uint32_t delayMs, bool monitor = false) {
        sim::HayesModemSettings settings;
        settings.dialResult = std::move(result);
        settings.dialDelayMs = delayMs;
        sim::attachPeer(1, std::make_shared<sim::HayesModem>(settings));
        EXPECT_EQ(SERIALSTARTUPHWND(monitor ? 1 : 0, 0, 0), 1);
        const int16_t handle = SERIALOPENPORT(1, 0, 0, 9600, 8, 1, "N", "");
        EXPECT_GE(handle, 0);
        return handle;
    }
};

// Without a terminal the countdown is a line when the dial starts, not one a second.
TEST_F(DialCountdown, APlainLineOnlyWhenSomethingChanges) {
    start();
    EXPECT_EQ(SERIALDIAL(openModem(std::nullopt, 0), "ATDT1"), 0);
    const std::string out = output();
    EXPECT_TRUE(contains(out, "Dialing ATDT1 on COM1: 90 s remaining\n")) << out;
    // Samples from the first second after the start, the middle and the very end of the 90.
    for (int left : {89, 45, 1}) {
        EXPECT_FALSE(
            contains(out, "Dialing ATDT1 on COM1: " + std::to_string(left) + " s remaining\n"))
            << left << "\n"
            << out;
    }
    SERIALSHUTDOWN();
}

TEST_F(DialCountdown, CtrlCAsksAndNoTerminalAnswersYes) {
    current = &start();
    const int16_t handle = openModem(std::nullopt, 0);
    Alarms alarms({{5000, [] { current->interrupt(); }}});
    EXPECT_EQ(SERIALDIAL(handle, "ATDT1"), 0);
    EXPECT_TRUE(contains(output(),
                         "Brisklane: Do you want to interrupt the system? [y/n] y (no "
                         "terminal to ask)\n"))
        << output();
    EXPECT_FALSE(contains(output(), " 60 s remaining")) << "stopped long before the end";
    SERIALSHUTDOWN();
}

TEST_F(DialCountdown, CtrlCAnsweredNoLetsTheDialGoOn) {
    ConsoleOptions options;
    options.defaultAnswer = IDNO;
    current = &start(options);
    // The modem connects at 20 seconds, well after the Ctrl-C at 5, so a result of 1 shows that
    // the dial outlived the question.
    const int16_t handle = openModem("CONNECT 9600", 20000);
    Alarms alarms({{5000, [] { current->interrupt(); }}});
    EXPECT_EQ(SERIALDIAL(handle, "ATDT1"), 1);
    EXPECT_TRUE(contains(output(), "interrupt the system? [y/n] n")) << output();
    SERIALSHUTDOWN();
}

TEST_F(DialCountdown, CtrlCDuringTheQuestionAnswersYes) {
    // No key is ever typed, so the question stays open until the second alarm.
    current = &startWithKeys();
    const int16_t handle = openModem(std::nullopt, 0);
    Alarms alarms({{5000, [] { current->interrupt(); }},    // Cancel: the question waits
                   {6000, [] { current->interrupt(); }}});  // a second Ctrl-C answers it
    EXPECT_EQ(SERIALDIAL(handle, "ATDT1"), 0);
    EXPECT_TRUE(contains(output(), "interrupt the system? [y/n]\n")) << output();
    SERIALSHUTDOWN();
}

// The program told to end (an end signal): the dial stops by its Cancel, the question
// answered Yes whatever the default answer and without a key, the modem hung up; also when
// the end comes while the dial is still probing, or while the user's question is up.
struct EndCase {
    const char* name;
    // Counted from the moment the alarms are set, just before the dial. With userFirst it must be
    // above 1000, as the Ctrl-C is placed one second earlier by an unsigned subtraction.
    UINT endAtMs;
    bool withKeys;     // a terminal to ask on, no key typed
    bool userFirst;    // Ctrl-C first, so that the question is up when the end comes
};

class DialEnd : public DialCountdown, public ::testing::WithParamInterface<EndCase> {};

TEST_P(DialEnd, StopsItAsCancelDoesAnsweringYes) {
    const EndCase& c = GetParam();
    ConsoleOptions options;
    // With No as the default, a Yes can only come from the end itself.
    options.defaultAnswer = IDNO;
    current = c.withKeys ? &startWithKeys(options) : &start(options);
    // The modem would connect after 30 seconds, so a dial that ignored the end would return 1 and
    // take far too long.
    const int16_t handle = openModem("CONNECT 9600", 30000, true);  // the stop is logged
    std::vector<std::pair<UINT, Alarms::Action>> schedule = {{c.endAtMs, [] { current->end(); }}};
    // Put in front, the Ctrl-C gets timer id 1, but the times decide what rings first: with an end
    // at 6000 it comes at 5000 and the end finds the question up.
    if (c.userFirst) schedule.insert(schedule.begin(), {c.endAtMs - 1000, [] { current->interrupt(); }});
    Alarms alarms(schedule);
    const DWORD started = GetTickCount();
    EXPECT_EQ(SERIALDIAL(handle, "ATDT1"), 0);
    // Stopping and hanging up may take three seconds after the end, in every case well short of
    // the modem's 30.
    EXPECT_LT(GetTickCount() - started, c.endAtMs + 3000) << output();
    // Only the question is compared, because what follows it differs: a line end with a terminal,
    // the answer and its reason without one.
    EXPECT_TRUE(contains(output(), "Do you want to interrupt the system? [y/n]")) << output();
    EXPECT_TRUE(contains(output(), "Stopped by user!")) << output();
    SERIALSHUTDOWN();
}

// The early case ends the dial 50 ms after the alarms are set. In the two cases with a terminal
// nobody types, so waiting for a key would overrun the time limit.
INSTANTIATE_TEST_SUITE_P(
    Cases, DialEnd,
    ::testing::Values(EndCase{"NoTerminal", 5000, false, false},
                      EndCase{"WhileProbing", 50, false, false},
                      EndCase{"TerminalNoKey", 5000, true, false},
                      EndCase{"DuringTheUsersQuestion", 6000, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brisk::test
