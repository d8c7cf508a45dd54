// brisk term: an interactive terminal on a port. Typed bytes go out with SERIALSEND;
// arrivals come as the arrival message to the program's window, are read with
// SERIALRECEIVEHWND and written to standard output. The escape key (Ctrl-] unless
// --escape says otherwise) followed by a command key works the session: help, quit, local
// echo, hex view, break, DTR and RTS, the rate, the line's settings and counts. The end of
// the input leaves too, half a second after the last typed byte went out; a line that is
// lost ends the session with status 5.
#include <brisklane/comm.h>
#include <brisklane/platform_control.hpp>
#include <brisklane/serial.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <deque>
#include <memory>
#include <string>
#include <sys/time.h>

#include "commands.h"
#include "exit_status.h"
#include "line_maps.h"
#include "port_command.h"
#include "raw_terminal.h"
#include "session_log.h"

namespace brisk::app {

namespace {

constexpr UINT kArrival = WM_USER + 0x100;  // from the library: bytes are waiting
constexpr UINT kTyped = WM_USER + 0x101;    // from the input handler: work is queued
constexpr UINT kLingerTimer = 1;
constexpr UINT kBreakTimer = 2;
constexpr UINT kPulseTimer = 3;
constexpr UINT kWatchTimer = 4;
constexpr UINT kResumeTimer = 5;
constexpr UINT kResumeMs = 10;
constexpr UINT kLingerMs = 500;  // after the input ended, for the last answers to arrive
constexpr UINT kBreakMs = 250;   // a break, and a DTR pulse, last this long
constexpr UINT kWatchMs = 100;   // how often the line is looked at for errors and loss
constexpr size_t kHexPerLine = 16;

struct TermOptions {
    PortCommand port;
    bool echo = false;
    bool hex = false;
    std::string imap;
    std::string omap;
    std::string escape = "]";
    std::string log;
};

// What the user asked for, in the order it was typed: bytes to send, or a command key.
struct Work {
    std::string bytes;  // to send; for a new rate, its digits
    char command = 0;
    bool rate = false;
};

struct Counts {
    uint64_t sent = 0;
    uint64_t received = 0;
    uint64_t frame = 0, parity = 0, overrun = 0, breaks = 0, lostBytes = 0;
};

// What the window procedure works on; one terminal per run.
struct Terminal {
    HWND window = 0;
    int16_t handle = -1;
    std::string device;  // as the user named it
    char escape = 0x1D;
    bool echo = false;
    bool hex = false;
    bool timestamps = false;
    std::vector<LineMap> imap, omap;
    TrafficLog log;
    std::deque<Work> work;
    bool escapePending = false;
    std::optional<std::string> rateEntry;  // digits typed after the rate command
    bool dtr = true;                       // as the port opened
    bool rts = true;
    Counts counts;
    bool atLineStart = true;  // of what the screen shows
    std::string newline = "\n";  // ends brisk's own lines (CR LF on a raw terminal)
    size_t hexColumn = 0;
    bool inputEnded = false;
    bool working = false;  // a SERIALSEND of typed bytes is under way
    bool holding = false;  // the work waits: a break or a DTR pulse, or bytes still leaving
    bool leaving = false;
    bool lost = false;
    // Time to leave. A flag the message loop reads, not WM_QUIT: the library's waits pump
    // messages and would take a quit posted from a handler they dispatch.
    bool done = false;
};
Terminal* terminal = nullptr;

void writeFd(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

std::string wallClockStamp() {
    timeval now{};
    gettimeofday(&now, nullptr);
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    char text[32];
    std::snprintf(text, sizeof text, "[%02d:%02d:%02d.%03d] ", local.tm_hour, local.tm_min,
                  local.tm_sec, static_cast<int>(now.tv_usec / 1000));
    return text;
}

// Arrivals and local echo as the screen shows them: text or hex, time-stamped lines.
void show(Terminal& t, std::string_view bytes) {
    std::string out;
    static const char digits[] = "0123456789ABCDEF";
    for (const char c : bytes) {
        if (t.timestamps && t.atLineStart) out += wallClockStamp();
        if (t.hex) {
            const auto byte = static_cast<unsigned char>(c);
            out += digits[byte >> 4];
            out += digits[byte & 0x0F];
            out += ' ';
            t.atLineStart = ++t.hexColumn == kHexPerLine;
            if (t.atLineStart) {
                out += t.newline;
                t.hexColumn = 0;
            }
        } else {
            out += c;
            t.atLineStart = c == '\n';
        }
    }
    writeFd(STDOUT_FILENO, out);
}

// A line of brisk's own, on a line of its own.
void tell(Terminal& t, const std::string& text) {
    if (!t.atLineStart) writeFd(STDOUT_FILENO, t.newline);
    t.atLineStart = true;
    t.hexColumn = 0;
    std::string line = "brisk: ";
    for (const char c : text) {
        if (c == '\n') {
            line += t.newline;
        } else {
            line += c;
        }
    }
    writeFd(STDERR_FILENO, line + t.newline);
}

std::string keyName(char key) {
    if (key >= 1 && key <= 26) return std::string("Ctrl-") + static_cast<char>('A' + key - 1);
    if (key >= 27 && key <= 31) return std::string("Ctrl-") + static_cast<char>('[' + key - 27);
    return std::string(1, key);
}

std::string helpText(char escape) {
    const std::string e = keyName(escape);
    return "keys after " + e +
           ":\n"
           "  ?  this help            q  quit\n"
           "  e  local echo on/off    h  hex view on/off\n"
           "  b  send a break         p  pulse DTR\n"
           "  d  DTR on/off           r  RTS on/off\n"
           "  B  change the rate (type it, then Enter)\n"
           "  s  line settings and counts\n"
           "  " + e + "  send " + e + " itself";
}

void setModemLine(Terminal& t, int16_t set, int16_t clear, bool high, const char* name) {
    if (EscapeCommFunction(t.handle, high ? set : clear) != 0) {
        tell(t, std::string("the device would not set ") + name);
        return;
    }
    t.log.event(std::string(name) + (high ? " high" : " low"), platformMicros());
}

void changeRate(Terminal& t, const std::string& digits) {
    DCB dcb{};
    const long rate = digits.empty() ? 0 : std::strtol(digits.c_str(), nullptr, 10);
    const WORD field = rate > 0 ? CommBaudField(static_cast<uint32_t>(rate)) : 0;
    if (field == 0 || GetCommState(t.handle, &dcb) != 0) {
        tell(t, "not a rate the driver can carry: " + digits);
        return;
    }
    const WORD before = dcb.BaudRate;
    dcb.BaudRate = field;
    if (SetCommState(&dcb) != 0) {
        dcb.BaudRate = before;
        tell(t, "the device refused " + digits + " bits per second");
        return;
    }
    t.log.event("rate " + digits, platformMicros());
    tell(t, "line " + lineInForce(t.handle));
}

void showSettings(Terminal& t) {
    const Counts& c = t.counts;
    tell(t, t.device + " " + lineInForce(t.handle) + "; DTR " + (t.dtr ? "on" : "off") +
                ", RTS " + (t.rts ? "on" : "off") + "; echo " + (t.echo ? "on" : "off") +
                ", hex " + (t.hex ? "on" : "off"));
    tell(t, "bytes sent " + std::to_string(c.sent) + ", received " + std::to_string(c.received) +
                "; line errors: framing " + std::to_string(c.frame) + ", parity " +
                std::to_string(c.parity) + ", overrun " + std::to_string(c.overrun) +
                ", break " + std::to_string(c.breaks) + ", receive queue full " +
                std::to_string(c.lostBytes));
}

void runCommand(Terminal& t, char key) {
    switch (key) {
        case '?':
            tell(t, helpText(t.escape));
            break;
        case 'q':
            t.leaving = true;
            break;
        case 'e':
            t.echo = !t.echo;
            tell(t, std::string("local echo ") + (t.echo ? "on" : "off"));
            break;
        case 'h':
            t.hex = !t.hex;
            t.hexColumn = 0;
            tell(t, std::string("hex view ") + (t.hex ? "on" : "off"));
            break;
        case 'b':
            if (EscapeCommFunction(t.handle, SETBREAK) != 0) {
                tell(t, "the device would not send a break");
                break;
            }
            t.log.event("break", platformMicros());
            SetTimer(t.window, kBreakTimer, kBreakMs, nullptr);
            t.holding = true;
            tell(t, "break sent (250 ms)");
            break;
        case 'p':
            setModemLine(t, SETDTR, CLRDTR, false, "dtr");
            SetTimer(t.window, kPulseTimer, kBreakMs, nullptr);
            t.holding = true;
            tell(t, "DTR pulsed (low for 250 ms)");
            break;
        case 'd':
            t.dtr = !t.dtr;
            setModemLine(t, SETDTR, CLRDTR, t.dtr, "dtr");
            tell(t, std::string("DTR ") + (t.dtr ? "on" : "off"));
            break;
        case 'r':
            t.rts = !t.rts;
            setModemLine(t, SETRTS, CLRRTS, t.rts, "rts");
            tell(t, std::string("RTS ") + (t.rts ? "on" : "off"));
            break;
        case 's':
            showSettings(t);
            break;
        default:
            tell(t, "no command " + keyName(key) + "; " + keyName(t.escape) + " ? for help");
            break;
    }
}

bool outputPending(Terminal& t);

// SERIALSEND pumps messages while the line drains, so more typing can come in meanwhile:
// that is picked up by the loop of the run already going, in order.
void doWork(Terminal& t) {
    if (t.working) return;
    t.working = true;
    while (!t.work.empty() && !t.lost && !t.holding) {
        Work next = std::move(t.work.front());
        t.work.pop_front();
        // The line's controls act after what was typed before them has left.
        const bool control = next.rate || (next.command != 0 && std::string_view("bpdr").find(
                                                                    next.command) !=
                                                                std::string_view::npos);
        if (control && outputPending(t)) {
            t.work.push_front(std::move(next));
            t.holding = true;
            SetTimer(t.window, kResumeTimer, kResumeMs, nullptr);
            break;
        }
        if (next.rate) {
            changeRate(t, next.bytes);
            continue;
        }
        if (next.command != 0) {
            runCommand(t, next.command);
            if (t.leaving) t.work.clear();  // what was typed after it stays unsent
            continue;
        }
        const std::string chunk = next.bytes.substr(0, 256);
        if (chunk.size() < next.bytes.size()) t.work.push_front({next.bytes.substr(256), 0});
        const int16_t sent = SERIALSEND(t.handle, chunk.data(), static_cast<int16_t>(chunk.size()));
        const size_t moved = static_cast<size_t>(std::max<int16_t>(sent, 0));
        t.counts.sent += moved;
        t.log.sent(std::string_view(chunk).substr(0, moved), platformMicros());
        if (t.echo) show(t, std::string_view(chunk).substr(0, moved));
        if (moved < chunk.size()) {
            // The line takes no more for now: keep the rest for the next key.
            t.work.push_front({chunk.substr(moved), 0});
            break;
        }
    }
    t.working = false;
    if (t.leaving && t.work.empty()) {
        t.done = true;
    } else if (t.inputEnded && t.work.empty()) {
        SetTimer(t.window, kLingerTimer, kLingerMs, nullptr);
    }
}

bool outputPending(Terminal& t) {
    COMSTAT status{};
    GetCommError(t.handle, &status);
    return status.cbOutQue > 0;
}

void watchLine(Terminal& t) {
    COMSTAT status{};
    const int16_t errors = GetCommError(t.handle, &status);
    const auto bits = static_cast<UINT>(static_cast<uint16_t>(errors));
    if (bits & CE_FRAME) ++t.counts.frame;
    if (bits & CE_RXPARITY) ++t.counts.parity;
    if (bits & CE_OVERRUN) ++t.counts.overrun;
    if (bits & CE_BREAK) ++t.counts.breaks;
    if (bits & CE_RXOVER) ++t.counts.lostBytes;
    if (bits & CE_IOE) {
        t.lost = true;
        t.done = true;
    }
}

void resume(Terminal& t) {
    t.holding = false;
    doWork(t);
}

LRESULT terminalWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The window's creation messages come before the terminal is set.
    if (terminal == nullptr) return DefWindowProc(window, message, wParam, lParam);
    Terminal& t = *terminal;
    switch (message) {
        case kArrival: {
            char buffer[256];
            int16_t count;
            while ((count = SERIALRECEIVEHWND(buffer, sizeof buffer)) > 0) {
                const std::string_view bytes(buffer, static_cast<size_t>(count));
                t.counts.received += bytes.size();
                t.log.arrived(bytes, platformMicros());
                show(t, applyLineMaps(t.imap, bytes));
            }
            return 0;
        }
        case kTyped:
            doWork(t);
            return 0;
        case WM_TIMER:
            switch (wParam) {
                case kBreakTimer:
                    KillTimer(window, kBreakTimer);
                    EscapeCommFunction(t.handle, CLRBREAK);
                    t.log.event("break end", platformMicros());
                    resume(t);
                    break;
                case kPulseTimer:
                    KillTimer(window, kPulseTimer);
                    if (t.dtr) setModemLine(t, SETDTR, CLRDTR, true, "dtr");
                    resume(t);
                    break;
                case kResumeTimer:
                    KillTimer(window, kResumeTimer);
                    resume(t);
                    break;
                case kWatchTimer:
                    watchLine(t);
                    break;
                default:
                    t.done = true;
            }
            return 0;
        default:
            return DefWindowProc(window, message, wParam, lParam);
    }
}

void takeKey(Terminal& t, char c) {
    if (t.rateEntry) {
        if (c == '\r' || c == '\n') {
            t.work.push_back({*t.rateEntry, 0, true});
            t.rateEntry.reset();
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            *t.rateEntry += c;
        } else {
            t.rateEntry.reset();
            tell(t, "rate unchanged");
        }
        return;
    }
    if (t.escapePending) {
        t.escapePending = false;
        if (c == 'B') {
            // The digits that follow are the rate, not bytes to send.
            t.rateEntry = std::string();
            tell(t, "rate (bits per second), then Enter:");
        } else if (c == t.escape) {
            t.work.push_back({std::string(1, c), 0});
        } else {
            t.work.push_back({std::string(), c});
        }
        return;
    }
    if (c == t.escape) {
        t.escapePending = true;
        return;
    }
    const std::string mapped = applyLineMaps(t.omap, std::string_view(&c, 1));
    if (!t.work.empty() && t.work.back().command == 0 && !t.work.back().rate) {
        t.work.back().bytes += mapped;
    } else {
        t.work.push_back({mapped, 0});
    }
}

void takeInput(Terminal& t, std::string_view bytes) {
    if (bytes.empty()) t.inputEnded = true;
    for (const char c : bytes) takeKey(t, c);
    PostMessage(t.window, kTyped, 0, 0);
}

std::optional<char> escapeKey(const std::string& text) {
    if (text.size() == 2 && text[0] == '^') return static_cast<char>(text[1] & 0x1F);
    if (text.size() == 1 && text[0] != '?') return static_cast<char>(text[0] & 0x1F);
    return std::nullopt;
}

int runTerm(const TermOptions& options) {
    Session session(options.port.console, options.port.console.monitorLog.empty());
    WNDCLASS windowClass{};
    windowClass.lpfnWndProc = terminalWindowProc;
    windowClass.lpszClassName = "BriskTerminal";
    Terminal t;
    t.device = options.port.device;
    t.escape = *escapeKey(options.escape);
    t.echo = options.echo;
    t.hex = options.hex;
    t.timestamps = options.port.console.timestamps;
    std::string error;
    t.imap = *parseLineMaps(options.imap, error);
    t.omap = *parseLineMaps(options.omap, error);
    if (RegisterClass(&windowClass) == 0 ||
        (t.window = CreateWindow("BriskTerminal", "brisk term", WS_OVERLAPPED, 0, 0, 0, 0, 0, 0, 0,
                                 nullptr)) == 0) {
        note("cannot create the terminal's window");
        return kExitSetup;
    }
    int status = kExitOk;
    const std::optional<int16_t> handle =
        openCommandPort(session, options.port, status, t.window, kArrival);
    if (!handle) return status;
    t.handle = *handle;
    if (!options.log.empty() &&
        !t.log.open(options.log, t.device + " " + lineInForce(t.handle), platformMicros())) {
        note("cannot write the log " + options.log);
        return kExitSetup;
    }
    terminal = &t;
    // Monitor lines that have no file of their own are marked and kept off the session's
    // lines.
    if (options.port.line.monitor && options.port.console.monitorLog.empty()) {
        session.desktop().setMonitorHandler(
            [&t](const std::string& line) { tell(t, "monitor: " + line); });
    }
    session.desktop().setInputHandler([&t](std::string_view bytes) { takeInput(t, bytes); });
    SetTimer(t.window, kWatchTimer, kWatchMs, nullptr);
    {
        RawTerminal raw(STDIN_FILENO);  // before the word that the keys may come
        t.newline = raw.newline();
        tell(t, "terminal ready; " + keyName(t.escape) + " q leaves, " + keyName(t.escape) +
                    " ? helps");
        MSG msg;
        while (!t.done && GetMessage(&msg, 0, 0, 0)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        // The shell's prompt on a line of its own.
        if (!t.atLineStart) writeFd(STDOUT_FILENO, t.newline);
        t.newline = "\n";
    }
    session.desktop().setInputHandler(nullptr);
    session.desktop().setMonitorHandler(nullptr);
    terminal = nullptr;
    if (!session.finishPeer()) return kExitSetup;
    if (t.lost) {
        note(lostLineNote(t.device, t.handle));
        return kExitLost;
    }
    return kExitOk;
}

}  // namespace

Command addTermCommand(CLI::App& app) {
    auto options = std::make_shared<TermOptions>();
    CLI::App* command = app.add_subcommand(
        "term",
        "an interactive terminal: keys go to the port, arrivals to the screen; Ctrl-] then a "
        "command key works the session (? lists them, q leaves)");
    addPortArguments(*command, options->port);
    command->add_flag("--echo", options->echo, "show what is sent (local echo)");
    command->add_flag("--hex", options->hex, "show arrivals as hex bytes");
    const auto checkMaps = CLI::Validator(
        [](std::string& text) {
            std::string error;
            return parseLineMaps(text, error) ? std::string() : error;
        },
        "MAPS");
    command
        ->add_option("--imap", options->imap,
                     "maps of what arrives, before it is shown: crlf crcrlf igncr lfcr lfcrlf "
                     "ignlf delbs bsdel, comma-separated")
        ->check(checkMaps);
    command->add_option("--omap", options->omap, "maps of what is typed, before it is sent")
        ->check(checkMaps);
    command
        ->add_option("--escape", options->escape,
                     "the escape key: a letter or sign x for Ctrl-x (default ']', Ctrl-])")
        ->check(CLI::Validator(
            [](std::string& text) {
                return escapeKey(text) ? std::string() : "an escape key is one character";
            },
            "KEY"));
    command->add_option("--log", options->log,
                        "write every byte of both ways to FILE, with direction and time");
    command->footer(
        "-t time-stamps the lines shown (and monitor lines). -m shows the monitor's lines "
        "marked, on lines of their own; with --monitor-log FILE they go there instead. On a "
        "terminal every key is sent as typed (Ctrl-C too) except the escape key. From a pipe "
        "or file the input is sent and brisk leaves half a second after its end. Exit "
        "status: 0; 5 the line was lost; 2 bad command line, 3 port not opened, 4 set-up "
        "failed.");
    return {command, [options] { return runTerm(*options); }};
}

}  // namespace brisk::app
