// brisk term on a simulated echo line under the virtual clock, its keys fed from a pipe:
// each option and command key, checked by what crossed the line (the line's record of
// bytes, DTR, RTS and breaks, written by sim:echo,record=) and by what the user sees.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/brisk_program.h"
#include "support/child_process.h"
#include "support/scratch_dir.h"

namespace brisk::test {
namespace {

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

struct TermRun {
    ChildRun run;
    std::vector<std::string> record;  // "sent 41", "dtr low", ... in time order
};

TermRun term(const std::string& keys, std::vector<std::string> options = {}) {
    ScratchDir dir;
    std::vector<std::string> args = {briskProgram(), "term",
                                     "sim:echo,record=" + dir.file("record")};
    args.insert(args.end(), options.begin(), options.end());
    // The keys come from a pipe: the escape key is named to act.
    if (std::find(options.begin(), options.end(), "--escape") == options.end()) {
        args.insert(args.end(), {"--escape", "]"});
    }
    args.push_back("--virtual-clock");
    TermRun out{runChild(args, keys, std::chrono::seconds(30)), {}};
    std::istringstream lines(dir.read("record"));
    for (std::string line; std::getline(lines, line);) {
        out.record.push_back(line.substr(line.find(' ') + 1));
    }
    return out;
}

std::vector<std::string> only(const std::vector<std::string>& record, const std::string& kind) {
    std::vector<std::string> out;
    for (const std::string& event : record) {
        if (event.rfind(kind, 0) == 0) out.push_back(event);
    }
    return out;
}

TEST(TermKeys, BreakAndDtrPulseComeInTurnAfterWhatWasTypedBeforeThem) {
    const TermRun t = term("a\x1D" "b" "\x1Dp" "z");
    EXPECT_EQ(t.run.end.status, 0) << t.run.err;
    std::vector<std::string> control;
    for (const std::string& event : t.record) {
        if (event.rfind("received", 0) != 0) control.push_back(event);
    }
    EXPECT_EQ(control, (std::vector<std::string>{"dtr high", "rts high", "sent 61", "break high",
                                                 "break low", "dtr low", "dtr high", "sent 7A"}));
    EXPECT_NE(t.run.err.find("brisk: break sent (250 ms)\n"), std::string::npos) << t.run.err;
    EXPECT_NE(t.run.err.find("brisk: DTR pulsed (low for 250 ms)\n"), std::string::npos)
        << t.run.err;
}

TEST(TermKeys, DtrAndRtsToggle) {
    const TermRun t = term("\x1D" "d\x1Dr\x1D" "d");
    EXPECT_EQ(only(t.record, "dtr"), (std::vector<std::string>{"dtr high", "dtr low", "dtr high"}));
    EXPECT_EQ(only(t.record, "rts"), (std::vector<std::string>{"rts high", "rts low"}));
    EXPECT_TRUE(contains(t.run.err, "brisk: DTR off\n")) << t.run.err;
    EXPECT_TRUE(contains(t.run.err, "brisk: RTS off\n")) << t.run.err;
}

TEST(TermKeys, QuitLeavesAndWhatFollowsStaysUnsent) {
    const TermRun t = term("ab\x1Dqcd");
    EXPECT_EQ(t.run.end.status, 0);
    EXPECT_EQ(only(t.record, "sent"), (std::vector<std::string>{"sent 61", "sent 62"}));
}

TEST(TermKeys, TheEscapeKeyTwiceSendsItAndAnotherEscapeCanBeChosen) {
    EXPECT_EQ(only(term("\x1D\x1D").record, "sent"), (std::vector<std::string>{"sent 1D"}));
    const TermRun other = term("\x1D" "x\x01q", {"--escape", "a"});
    EXPECT_EQ(only(other.record, "sent"), (std::vector<std::string>{"sent 1D", "sent 78"}));
    EXPECT_TRUE(contains(other.run.err, "Ctrl-A q leaves")) << other.run.err;
}

TEST(TermKeys, HelpSettingsCountsAndUnknownKeys) {
    const TermRun t = term("hello\x1Ds\x1D?\x1Dz");
    EXPECT_TRUE(contains(t.run.err, "brisk: sim:echo,record=")) << t.run.err;
    EXPECT_TRUE(contains(t.run.err, " 9600 8N1; DTR on, RTS on; echo off, hex off\n")) << t.run.err;
    EXPECT_TRUE(std::regex_search(t.run.err, std::regex("bytes sent 5, received [0-5]; line errors: "
                                                        "framing 0, parity 0, overrun 0, break 0")))
        << t.run.err;
    for (const char* line : {"keys after Ctrl-]:", "b  send a break", "p  pulse DTR",
                             "B  change the line", "Ctrl-]  send Ctrl-] itself",
                             "brisk: no command z; Ctrl-] ? for help"}) {
        EXPECT_TRUE(contains(t.run.err, line)) << line << "\n" << t.run.err;
    }
}

TEST(TermKeys, TheRateChangesInTheSession) {
    const TermRun t = term("a\x1D" "B19200\r" "b\x1Ds", {"--log", "/dev/null"});
    EXPECT_TRUE(contains(t.run.err, "brisk: line 19200 8N1\n")) << t.run.err;
    EXPECT_TRUE(contains(t.run.err, " 19200 8N1; DTR on")) << t.run.err;
    EXPECT_EQ(only(t.record, "sent"), (std::vector<std::string>{"sent 61", "sent 62"}));
    const TermRun refused = term("\x1D" "B0\r");
    EXPECT_TRUE(contains(refused.run.err, "not a rate the driver can carry: 0")) << refused.run.err;
}

TEST(TermKeys, EchoAndHexViewToggle) {
    // All keys are in before the first byte comes back: "cd" is the local echo, then in hex
    // the echo of "ef" and the six bytes that came back.
    const TermRun t = term("ab\x1D" "e" "cd\x1Dh" "ef");
    EXPECT_EQ(t.run.out, "cd65 66 61 62 63 64 65 66 ");
    EXPECT_TRUE(contains(t.run.err, "brisk: local echo on\n")) << t.run.err;
    EXPECT_TRUE(contains(t.run.err, "brisk: hex view on\n")) << t.run.err;
}

// From a pipe into a file every byte value goes out and comes back as it is: NULs are not
// dropped, Ctrl-] is no escape key, nothing is added at the end.
TEST(TermBytes, EveryByteValuePassesBothWaysFromAPipeToAFile) {
    std::string all;
    for (int value = 0; value < 256; ++value) all += static_cast<char>(value);
    ScratchDir dir;
    const ChildRun run = runChild({briskProgram(), "term", "sim:echo,record=" + dir.file("record"),
                                   "--virtual-clock"},
                                  all + all, std::chrono::seconds(30));
    EXPECT_EQ(run.end.status, 0) << run.err;
    EXPECT_EQ(run.out, all + all);
    std::istringstream lines(dir.read("record"));
    std::string sent;
    for (std::string line; std::getline(lines, line);) {
        const std::string event = line.substr(line.find(' ') + 1);
        if (event.rfind("sent ", 0) == 0) sent += static_cast<char>(std::stoi(event.substr(5), nullptr, 16));
    }
    EXPECT_EQ(sent, all + all);
    const ChildRun none = runChild({briskProgram(), "term", "sim:echo", "--escape", "none",
                                    "--virtual-clock"},
                                   "a\x1Dqb", std::chrono::seconds(30));
    EXPECT_EQ(none.out, "a\x1Dqb") << none.err;
}

TEST(TermKeys, TheLinePromptEditsAndEscGivesUp) {
    // "1920" Backspace "0" gives 19200; Ctrl-U drops "7E"; Esc gives up on a second change.
    const TermRun t = term("\x1D" "B1920\x7F" "0 7E\x15" "19200 7E2 xonxoff\r" "a\x1D" "B300\x1B" "b\x1Ds");
    EXPECT_TRUE(contains(t.run.err, "brisk: line 19200 7E2 xonxoff\n")) << t.run.err;
    EXPECT_TRUE(contains(t.run.err, "brisk: given up; nothing changed\n")) << t.run.err;
    EXPECT_TRUE(contains(t.run.err, " 19200 7E2 xonxoff; DTR on")) << t.run.err;
    EXPECT_EQ(only(t.record, "sent"), (std::vector<std::string>{"sent 61", "sent 62"}));
    const TermRun bad = term("\x1D" "B9600 9Q1\r");
    EXPECT_TRUE(contains(bad.run.err, "brisk: not a line setting: 9Q1")) << bad.run.err;
}

TEST(TermKeys, DtrAndRtsStayAsTheUserLeftThemAcrossALineChange) {
    const TermRun t = term("\x1D" "d\x1Dr\x1D" "B19200\r\x1Ds");
    EXPECT_EQ(only(t.record, "dtr"), (std::vector<std::string>{"dtr high", "dtr low"}));
    EXPECT_EQ(only(t.record, "rts"), (std::vector<std::string>{"rts high", "rts low"}));
    EXPECT_TRUE(contains(t.run.err, " 19200 8N1; DTR off, RTS off")) << t.run.err;
}

struct OptionCase {
    std::string name;
    std::vector<std::string> options;
    std::string keys;
    std::vector<std::string> sent;  // on the line
    std::string shown;              // standard output, exactly
};

void PrintTo(const OptionCase& c, std::ostream* out) { *out << c.name; }

class TermOption : public ::testing::TestWithParam<OptionCase> {};

TEST_P(TermOption, BytesOnTheLineAndOnTheScreen) {
    const TermRun t = term(GetParam().keys, GetParam().options);
    EXPECT_EQ(t.run.end.status, 0) << t.run.err;
    EXPECT_EQ(only(t.record, "sent"), GetParam().sent);
    EXPECT_EQ(t.run.out, GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Options, TermOption,
    ::testing::Values(
        OptionCase{"Plain", {}, "a\r", {"sent 61", "sent 0D"}, "a\r"},
        OptionCase{"OmapCrCrLf", {"--omap", "crcrlf"}, "a\r", {"sent 61", "sent 0D", "sent 0A"}, "a\r\n"},
        OptionCase{"OmapCrLfAndBsDel", {"--omap", "crlf,bsdel"}, "a\b\r",
                   {"sent 61", "sent 7F", "sent 0A"}, "a\x7F\n"},
        OptionCase{"OmapLfCrLfDelBs", {"--omap", "lfcrlf,delbs"}, "\x7F\n",
                   {"sent 08", "sent 0D", "sent 0A"}, "\b\r\n"},
        OptionCase{"OmapIgnCr", {"--omap", "igncr"}, "a\r", {"sent 61"}, "a"},
        OptionCase{"ImapCrLf", {"--imap", "crlf"}, "a\r", {"sent 61", "sent 0D"}, "a\n"},
        OptionCase{"ImapCrCrLf", {"--imap", "crcrlf"}, "a\r", {"sent 61", "sent 0D"}, "a\r\n"},
        OptionCase{"ImapIgnCrAndDelBs", {"--imap", "igncr,delbs"}, "a\r\x7F",
                   {"sent 61", "sent 0D", "sent 7F"}, "a\b"},
        OptionCase{"ImapLfCrLf", {"--imap", "lfcrlf"}, "\n", {"sent 0A"}, "\r\n"},
        OptionCase{"Echo", {"--echo"}, "ab", {"sent 61", "sent 62"}, "abab"},
        OptionCase{"Hex", {"--hex"}, "hi\r\n", {"sent 68", "sent 69", "sent 0D", "sent 0A"},
                   "68 69 0D 0A "}),
    [](const auto& info) { return info.param.name; });

TEST(TermOptions, TimeStampsStartEveryShownLine) {
    const TermRun t = term("one\ntwo\n", {"-t"});
    EXPECT_TRUE(std::regex_match(t.run.out, std::regex(R"(\[\d\d:\d\d:\d\d\.\d{3}\] one\n)"
                                                       R"(\[\d\d:\d\d:\d\d\.\d{3}\] two\n)")))
        << t.run.out;
}

// The session's bytes go through the comm driver, not the library's stream calls: the
// monitor shows what the library does (the port's open, a transfer), the --log the bytes.
TEST(TermOptions, MonitorLinesAreMarkedAndKeptOffTheSessionsLines) {
    const TermRun shown = term("hi", {"-m"});
    EXPECT_EQ(shown.run.out, "hi") << shown.run.out;
    EXPECT_TRUE(contains(shown.run.err, "brisk: monitor: This window can be turned off"))
        << shown.run.err;
    ScratchDir dir;
    const TermRun logged = term("hi", {"-m", "--monitor-log", dir.file("m.log")});
    EXPECT_FALSE(contains(logged.run.err, "monitor")) << logged.run.err;
    EXPECT_TRUE(contains(dir.read("m.log"), "This window can be turned off")) << dir.read("m.log");
}

TEST(TermOptions, LogHoldsEveryByteBothWaysWithDirectionAndTime) {
    ScratchDir dir;
    const TermRun t = term("hi\x01\x1D" "b", {"--log", dir.file("t.log")});
    std::istringstream log(dir.read("t.log"));
    std::string line;
    std::getline(log, line);
    EXPECT_TRUE(contains(line, "# brisk term log: sim:echo")) << line;
    std::string sent, arrived;
    double last = 0;
    std::vector<std::string> events;
    while (std::getline(log, line)) {
        std::istringstream fields(line);
        double seconds = 0;
        std::string way;
        fields >> seconds >> way;
        EXPECT_GE(seconds, last) << line;
        last = seconds;
        if (way == "event") {
            std::string what;
            std::getline(fields >> std::ws, what);
            events.push_back(what);
            continue;
        }
        std::string& into = way == "out" ? sent : arrived;
        std::string text;
        for (std::string hex; fields >> hex && hex[0] != '|';) {
            into += static_cast<char>(std::stoi(hex, nullptr, 16));
        }
        EXPECT_TRUE(contains(line, "|hi.|") || !contains(line, "68 69")) << line;
    }
    EXPECT_EQ(sent, "hi\x01");
    EXPECT_EQ(arrived, "hi\x01");
    EXPECT_EQ(events, (std::vector<std::string>{"break", "break end"}));
}

TEST(TermOptions, ALostLineEndsTheSessionWithStatus5) {
    const TermRun t = term("", {});
    EXPECT_EQ(t.run.end.status, 0);
    ScratchDir dir;
    const ChildRun lost = runChild({briskProgram(), "term", "sim:echo,pull=300", "--virtual-clock"},
                                   {}, std::chrono::seconds(30));
    EXPECT_EQ(lost.end.status, 5) << lost.err;
    EXPECT_TRUE(contains(lost.err, "brisk: sim:echo,pull=300: the line was lost\n")) << lost.err;
}

}  // namespace
}  // namespace brisk::test
