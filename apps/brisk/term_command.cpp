// brisk term: an interactive terminal on a port. The session moves bytes the way the
// transfer engines do: whole runs through the comm driver (ReadComm, WriteComm) as the
// device and the keyboard become ready, sleeping in the system's idle wait in between, so
// that it keeps up with the line and the keys act at once under any flood. The escape key
// (Ctrl-] on a terminal unless --escape says otherwise) followed by a command key works the
// session: help, quit, local echo, hex view, break, DTR and RTS, the line's settings, file
// transfers, counts. The end of the input leaves too, half a second after the last typed
// byte went out; a line that is lost ends the session with status 5.
#include <brisklane/comm.h>
#include <brisklane/platform_control.hpp>
#include <brisklane/serial.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "commands.h"
#include "end_signals.h"
#include "exit_status.h"
#include "line_change.h"
#include "line_entry.h"
#include "line_maps.h"
#include "port_command.h"
#include "raw_terminal.h"
#include "receive_run.h"
#include "session_log.h"
#include "term_screen.h"
#include "transfer_protocol.h"

namespace brisk::app {

namespace {

constexpr UINT kBreakTimer = 2;
constexpr UINT kPulseTimer = 3;
constexpr DWORD kLingerMs = 500;   // after the input ended, for the last answers to arrive
constexpr UINT kBreakMs = 250;     // a break, and a DTR pulse, last this long
constexpr DWORD kIdleMs = 1000;    // the longest sleep: a look at the line now and then
constexpr DWORD kDrainLookMs = 10; // while the work waits for typed bytes to leave
constexpr int16_t kRun = 16384;    // bytes per device call
constexpr size_t kRunsPerPass = 8; // arrivals read before the keys are looked at again
constexpr int16_t kTermQueue = 32767;  // the queues when --queue does not say
constexpr DWORD kReconnectMs = 500;    // between tries to open a lost device again

struct TermOptions {
    PortCommand port;
    bool echo = false;
    bool hex = false;
    std::string imap;
    std::string omap;
    std::optional<std::string> escape;
    std::string log;
    std::string sendProtocol;
    OverwriteRule overwrite;
    bool reconnect = false;
    bool zmodemAuto = false;  // a ZMODEM sender's start begins the receive into "."
};

// A transfer asked for in the session.
struct TransferAsk {
    bool send = true;
    const TransferProtocol* protocol = nullptr;
    std::string path;
};

// What the user asked for, in the order it was typed: bytes to send, a command key, a line
// change or a transfer.
struct Work {
    std::string bytes;
    char command = 0;
    std::optional<LineChange> change;
    std::optional<TransferAsk> transfer;

    static Work send(std::string bytes) {
        Work w;
        w.bytes = std::move(bytes);
        return w;
    }
    static Work key(char command) {
        Work w;
        w.command = command;
        return w;
    }

    bool control() const {
        return change || transfer ||
               (command != 0 && std::string_view("bpdrq").find(command) != std::string_view::npos);
    }
};

struct Counts {
    uint64_t sent = 0;
    uint64_t received = 0;
    uint64_t frame = 0, parity = 0, overrun = 0, breaks = 0, lostBytes = 0;
};

// What the session works on; one terminal per run.
struct Terminal {
    const TermOptions* options = nullptr;
    Session* session = nullptr;
    RawTerminal* raw = nullptr;
    HWND window = 0;
    int16_t handle = -1;
    std::string device;  // as the user named it
    LineOptions line;  // as the port was opened
    std::optional<char> escape;
    bool echo = false;
    std::vector<LineMap> imap, omap;
    TermScreen screen;
    TrafficLog log;
    std::deque<Work> work;
    bool escapePending = false;
    // A line being typed on the status line, and what to do with it once entered.
    std::optional<LineEntry> entry;
    std::function<void(Terminal&, const std::string&)> entered;
    std::optional<TransferAsk> choosing;  // a transfer waiting for its protocol's key
    bool dtr = true;  // as the port opened
    bool rts = true;
    Counts counts;
    bool inputEnded = false;
    std::optional<DWORD> lingerSince;
    bool holding = false;  // a break or a DTR pulse is on
    // The last byte read from the line since the port opened or a transfer ended, -1 for
    // none: a receiver's invitation there starts a send at once.
    int16_t lastArrived = -1;
    bool transferring = false;
    bool cancelOffered = false;
    bool leaving = false;
    bool lost = false;
    bool outputFailed = false;
    bool done = false;
    std::string arrivedTail;  // the last arrivals' end, where a ZMODEM start may begin
};
Terminal* terminal = nullptr;

void tell(Terminal& t, const std::string& text) { t.screen.tell(text); }

std::string keyName(char key) {
    if (key >= 1 && key <= 26) return std::string("Ctrl-") + static_cast<char>('A' + key - 1);
    if (key >= 27 && key <= 31) return std::string("Ctrl-") + static_cast<char>('[' + key - 27);
    return std::string(1, key);
}

std::string protocolKeys() {
    std::string keys;
    for (const TransferProtocol& p : transferProtocols()) {
        keys += (keys.empty() ? "" : ", ") + std::string(1, p.key) + " " + p.name;
    }
    return keys;
}

std::string helpText(char escape) {
    const std::string e = keyName(escape);
    return "keys after " + e +
           ":\n"
           "  ?  this help            q  quit\n"
           "  e  local echo on/off    h  hex view on/off\n"
           "  b  send a break         p  pulse DTR\n"
           "  d  DTR on/off           r  RTS on/off\n"
           "  B  change the line: rate, framing (8N1), flow (none rtscts xonxoff dtrdsr)\n"
           "  S  send a file          R  receive a file (" + protocolKeys() + ")\n"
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

void changeLine(Terminal& t, const LineChange& change) {
    const std::string refused = applyLineChange(t.handle, change, t.dtr, t.rts);
    if (!refused.empty()) {
        tell(t, refused);
        return;
    }
    t.log.event("line " + lineInForce(t.handle), platformMicros());
    tell(t, "line " + lineInForce(t.handle));
}

void showSettings(Terminal& t) {
    const Counts& c = t.counts;
    tell(t, t.device + " " + lineInForce(t.handle) + "; DTR " + (t.dtr ? "on" : "off") +
                ", RTS " + (t.rts ? "on" : "off") + "; echo " + (t.echo ? "on" : "off") +
                ", hex " + (t.screen.hex ? "on" : "off"));
    tell(t, "bytes sent " + std::to_string(c.sent) + ", received " + std::to_string(c.received) +
                "; line errors: framing " + std::to_string(c.frame) + ", parity " +
                std::to_string(c.parity) + ", overrun " + std::to_string(c.overrun) +
                ", break " + std::to_string(c.breaks) + ", receive queue full " +
                std::to_string(c.lostBytes));
}

// The transfer runs inside the library's call, which pumps the system: keys come to
// takeKey meanwhile, where only the escape key counts. Its progress line is written by the
// console desktop, with lines ended as the user's terminal ends them.
void runTransfer(Terminal& t, const TransferAsk& ask) {
    const ProtocolChoice choice{ask.protocol->name, false};
    const std::string e = t.escape ? keyName(*t.escape) : std::string();
    tell(t, std::string(ask.send ? "sending " : "receiving into ") + ask.path + " with " +
                ask.protocol->name + (e.empty() ? "" : "; " + e + " " + e + " cancels"));
    t.transferring = true;
    t.cancelOffered = false;
    if (t.raw != nullptr) t.raw->translateOutput(true);
    const auto say = [&t](const std::string& line) { tell(t, line); };
    int16_t result;
    {
        const EndSignals::Transfer underWay;
        result = ask.send ? ask.protocol->send(t.handle, {ask.path}, false,
                                               invitationRead(t.lastArrived))
                          : receiveByRule(t.session->desktop(), choice, t.handle, ask.path,
                                          t.options->overwrite, false, say);
    }
    if (t.raw != nullptr) t.raw->translateOutput(false);
    t.transferring = false;
    t.lastArrived = -1;  // what the transfer read is its own
    tell(t, resultLine(result, transferMeaning(ask.send ? Direction::Transmit : Direction::Receive,
                                               result)));
}

void runCommand(Terminal& t, char key) {
    switch (key) {
        case '?':
            tell(t, helpText(*t.escape));
            break;
        case 'q':
            t.leaving = true;
            break;
        case 'e':
            t.echo = !t.echo;
            tell(t, std::string("local echo ") + (t.echo ? "on" : "off"));
            break;
        case 'h':
            t.screen.hex = !t.screen.hex;
            tell(t, std::string("hex view ") + (t.screen.hex ? "on" : "off"));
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
            tell(t, "no command " + keyName(key) + "; " + keyName(*t.escape) + " ? for help");
            break;
    }
}

// Looks at the line's errors (counted) and whether it is lost; the line's status.
COMSTAT watchLine(Terminal& t) {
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
    return status;
}

// How a ZMODEM sender starts (sz): ZPAD ZPAD ZDLE and a hex ZRQINIT.
constexpr std::string_view kZmodemStart("**\x18" "B00", 6);

// A ZMODEM sender's start among the arrivals (across runs): with --zmodem-auto the receive
// into the current folder is queued, else it is offered. The sender repeats its start
// while it waits, so that the receive may still be asked for by hand.
void watchForZmodem(Terminal& t, std::string_view bytes) {
    t.arrivedTail += bytes;
    const bool started = t.arrivedTail.find(kZmodemStart) != std::string::npos;
    t.arrivedTail.erase(0, t.arrivedTail.size() > kZmodemStart.size() ? t.arrivedTail.size() - kZmodemStart.size() + 1 : 0);
    if (!started || t.transferring) return;
    t.arrivedTail.clear();
    if (!t.options->zmodemAuto) {
        const std::string e = t.escape ? keyName(*t.escape) + " R z" : std::string("--zmodem-auto");
        tell(t, "the far end started a ZMODEM transfer; " + e + " receives it");
        return;
    }
    Work w;
    w.transfer = TransferAsk{false, protocolNamed("zmodem"), "."};
    t.work.push_back(std::move(w));
}

// Takes what has arrived, a few whole runs at a time; true when something came.
bool takeArrivals(Terminal& t) {
    static char buffer[kRun];
    bool any = false;
    for (size_t pass = 0; pass < kRunsPerPass && !t.done; ++pass) {
        const int16_t result = ReadComm(t.handle, buffer, kRun);
        if (result < 0) watchLine(t);
        const auto count = static_cast<size_t>(result < 0 ? -result : result);
        if (count == 0) break;
        any = true;
        const std::string_view bytes(buffer, count);
        t.lastArrived = static_cast<uint8_t>(bytes.back());
        t.counts.received += count;
        t.log.arrived(bytes, platformMicros());
        watchForZmodem(t, bytes);
        if (!t.screen.show(applyLineMaps(t.imap, bytes))) {
            t.outputFailed = true;
            t.done = true;
        }
    }
    return any;
}

// Sends and carries out what was typed, in order, as far as the line takes it now; true
// when something moved. The line's controls and the transfers act after what was typed
// before them has left (quitting too: what was typed before the quit goes out).
bool doWork(Terminal& t) {
    bool moved = false;
    while (!t.work.empty() && !t.done && !t.holding && !t.leaving) {
        Work& next = t.work.front();
        if (next.control() && watchLine(t).cbOutQue > 0) break;
        if (next.bytes.empty()) {
            const Work taken = std::move(next);
            t.work.pop_front();
            moved = true;
            if (taken.change) {
                changeLine(t, *taken.change);
            } else if (taken.transfer) {
                runTransfer(t, *taken.transfer);
            } else if (taken.command != 0) {
                runCommand(t, taken.command);
            }
            continue;
        }
        const auto size = static_cast<int16_t>(std::min<size_t>(next.bytes.size(), kRun));
        const int16_t result = WriteComm(t.handle, next.bytes.data(), size);
        if (result < 0) watchLine(t);
        const auto count = static_cast<size_t>(result < 0 ? -result : result);
        if (count == 0) break;  // the queue is full: the device's room wakes the wait
        moved = true;
        const std::string_view sent(next.bytes.data(), count);
        t.counts.sent += count;
        t.log.sent(sent, platformMicros());
        if (t.echo && !t.screen.show(sent)) {
            t.outputFailed = true;
            t.done = true;
        }
        next.bytes.erase(0, count);
        if (next.bytes.empty()) t.work.pop_front();
    }
    if (t.leaving) t.done = true;  // what was typed after it stays unsent
    return moved;
}

LRESULT terminalWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The window's creation messages come before the terminal is set.
    if (terminal == nullptr || message != WM_TIMER) {
        return DefWindowProc(window, message, wParam, lParam);
    }
    Terminal& t = *terminal;
    KillTimer(window, static_cast<UINT>(wParam));
    if (wParam == kBreakTimer) {
        EscapeCommFunction(t.handle, CLRBREAK);
        t.log.event("break end", platformMicros());
    } else if (wParam == kPulseTimer && t.dtr) {
        setModemLine(t, SETDTR, CLRDTR, true, "dtr");
    }
    t.holding = false;
    return 0;
}

void startEntry(Terminal& t, const std::string& prompt, bool paths,
                std::function<void(Terminal&, const std::string&)> entered) {
    t.entry.emplace(prompt, paths);
    t.entered = std::move(entered);
    t.screen.status(t.entry->shown());
}

void askForPath(Terminal& t, TransferAsk ask) {
    const std::string prompt = ask.send ? "send with " + ask.protocol->name + ", file: "
                               : ask.protocol->batch ? "receive with " + ask.protocol->name + " into folder: "
                                                     : "receive with " + ask.protocol->name + " into file: ";
    startEntry(t, prompt, true, [ask](Terminal& term, const std::string& path) mutable {
        if (path.empty()) {
            tell(term, "no file given; nothing transferred");
            return;
        }
        ask.path = path;
        Work w;
        w.transfer = ask;
        term.work.push_back(std::move(w));
    });
}

void startTransfer(Terminal& t, bool send) {
    TransferAsk ask;
    ask.send = send;
    ask.protocol = protocolNamed(t.options->sendProtocol);
    if (ask.protocol != nullptr) {
        askForPath(t, ask);
        return;
    }
    t.choosing = ask;
    tell(t, std::string(send ? "send" : "receive") + " with: " + protocolKeys() + " (Esc: none)");
}

void takeKey(Terminal& t, char c) {
    if (t.transferring) {
        // Only the escape key counts: twice cancels.
        if (!t.escape || c != *t.escape) return;
        if (t.cancelOffered) {
            SERIALCANCELTRANSFER();
            return;
        }
        t.cancelOffered = true;
        tell(t, keyName(c) + " again cancels the transfer");
        return;
    }
    if (t.entry) {
        const LineEntry::Outcome outcome = t.entry->key(c);
        if (outcome == LineEntry::Outcome::Editing) {
            t.screen.status(t.entry->shown());
            return;
        }
        const std::string text = t.entry->text();
        const auto entered = std::move(t.entered);
        t.entry.reset();
        t.screen.endStatus();
        if (outcome == LineEntry::Outcome::Entered) {
            entered(t, text);
        } else {
            tell(t, "given up; nothing changed");
        }
        return;
    }
    if (t.choosing) {
        TransferAsk ask = *t.choosing;
        t.choosing.reset();
        ask.protocol = protocolKeyed(c);
        if (ask.protocol == nullptr) {
            tell(t, "no transfer");
            return;
        }
        askForPath(t, ask);
        return;
    }
    if (t.escapePending) {
        t.escapePending = false;
        if (c == 'B') {
            startEntry(t, "line (rate, 8N1, flow), then Enter: ", false,
                       [](Terminal& term, const std::string& text) {
                           std::string error;
                           if (std::optional<LineChange> change = parseLineChange(text, error)) {
                               Work w;
                               w.change = std::move(change);
                               term.work.push_back(std::move(w));
                           } else {
                               tell(term, error);
                           }
                       });
        } else if (c == 'S' || c == 'R') {
            startTransfer(t, c == 'S');
        } else if (c == *t.escape) {
            t.work.push_back(Work::send(std::string(1, c)));
        } else {
            t.work.push_back(Work::key(c));
        }
        return;
    }
    if (t.escape && c == *t.escape) {
        t.escapePending = true;
        return;
    }
    const std::string mapped = applyLineMaps(t.omap, std::string_view(&c, 1));
    if (!t.work.empty() && !t.work.back().bytes.empty()) {
        t.work.back().bytes += mapped;
    } else if (!mapped.empty()) {
        t.work.push_back(Work::send(mapped));
    }
}

void takeInput(Terminal& t, std::string_view bytes) {
    if (bytes.empty()) t.inputEnded = true;
    for (const char c : bytes) takeKey(t, c);
}

// The escape key: "none", a letter or sign x for Ctrl-x, or ^x.
std::optional<char> escapeKey(const std::string& text) {
    if (text.size() == 2 && text[0] == '^') return static_cast<char>(text[1] & 0x1F);
    if (text.size() == 1 && text[0] != '?') return static_cast<char>(text[0] & 0x1F);
    return std::nullopt;
}

// The escape key in force: the one --escape names (none for "none"); without the option,
// Ctrl-] when the keys come from a terminal, else none, so that piped bytes pass as they are.
std::optional<char> escapeInForce(const TermOptions& options) {
    if (options.escape) {
        if (*options.escape == "none") return std::nullopt;
        return escapeKey(*options.escape);
    }
    if (isatty(STDIN_FILENO) == 1) return static_cast<char>(0x1D);
    return std::nullopt;
}

// Every byte of the line reaches the session: the library opens the port dropping NULs.
void passEveryByte(int16_t handle) {
    DCB dcb{};
    if (GetCommState(handle, &dcb) != 0) return;
    dcb.fNull = 0;
    if (SetCommState(&dcb) != 0) note("the device would not pass NUL bytes");
}

void pumpMessages() {
    MSG msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

// One pass at a time: messages (the break and pulse timers, the library's windows), the
// arrivals, the work; then a sleep until the device, a key or a timer wakes the system.
void runPasses(Terminal& t) {
    while (!t.done) {
        pumpMessages();
        if (EndSignals::caught() != 0) break;
        bool moved = takeArrivals(t);
        moved = doWork(t) || moved;
        if (!moved) watchLine(t);
        if (t.done) break;
        DWORD wait = kIdleMs;
        if (t.inputEnded && t.work.empty() && !t.entry && !t.holding &&
            watchLine(t).cbOutQue == 0) {
            // The input is over: leave once the line has been given time to answer.
            if (!t.lingerSince) t.lingerSince = GetTickCount();
            const DWORD since = GetTickCount() - *t.lingerSince;
            if (since >= kLingerMs) break;
            wait = kLingerMs - since;
        } else if (!t.work.empty() && !t.holding) {
            wait = kDrainLookMs;
        }
        SystemIdleUntil(GetTickCount() + (moved ? 0 : wait));
    }
}

bool quitAsked(const Terminal& t) {
    return std::any_of(t.work.begin(), t.work.end(),
                       [](const Work& w) { return w.bytes.empty() && w.command == 'q'; });
}

// The line was lost: the port is opened again, by the same route, each kReconnectMs, until
// the device answers; then the line gets the settings it had. False when the user left
// meanwhile (the escape key and q, a signal, or input from a pipe that has ended).
bool reconnect(Terminal& t) {
    DCB line{};
    const bool known = GetCommState(t.handle, &line) == 0;
    tell(t, t.device + ": the line was lost; waiting for it to come back" +
                (t.escape ? " (" + keyName(*t.escape) + " q leaves)" : std::string()));
    t.log.event("line lost", platformMicros());
    for (;;) {
        pumpMessages();
        if (EndSignals::caught() != 0 || t.inputEnded) return false;
        if (quitAsked(t)) {
            t.lost = false;  // the user left: no failure
            return false;
        }
        if (const std::optional<int16_t> handle = t.session->reopen(t.line)) {
            t.handle = *handle;
            t.lastArrived = -1;
            passEveryByte(t.handle);
            if (known) {
                line.Id = static_cast<BYTE>(t.handle);
                line.fNull = 0;
                line.fDtrDisable = t.dtr ? 0 : 1;
                line.fRtsDisable = t.rts ? 0 : 1;
                if (SetCommState(&line) != 0) tell(t, "the device would not take the line as it was");
            }
            t.lost = false;
            t.done = false;
            t.lingerSince.reset();
            t.log.event("line back", platformMicros());
            tell(t, t.device + ": the line is back, " + lineInForce(t.handle));
            return true;
        }
        SystemIdleUntil(GetTickCount() + kReconnectMs);
    }
}

void runSession(Terminal& t) {
    for (;;) {
        runPasses(t);
        if (!t.lost || !t.options->reconnect || !reconnect(t)) return;
    }
}

int runTerm(const TermOptions& options) {
    Terminal t;  // outlives the session, whose last monitor lines may still come to it
    Session session(options.port.console, options.port.console.monitorLog.empty());
    WNDCLASS windowClass{};
    windowClass.lpfnWndProc = terminalWindowProc;
    windowClass.lpszClassName = "BriskTerminal";
    t.options = &options;
    t.session = &session;
    t.device = options.port.device;
    t.escape = escapeInForce(options);
    t.echo = options.echo;
    t.screen.hex = options.hex;
    t.screen.timestamps = options.port.console.timestamps;
    std::string error;
    t.imap = *parseLineMaps(options.imap, error);
    t.omap = *parseLineMaps(options.omap, error);
    if (RegisterClass(&windowClass) == 0 ||
        (t.window = CreateWindow("BriskTerminal", "brisk term", WS_OVERLAPPED, 0, 0, 0, 0, 0, 0, 0,
                                 nullptr)) == 0) {
        note("cannot create the terminal's window");
        return kExitSetup;
    }
    // Monitor lines that have no file of their own are marked and kept off the session's
    // lines.
    if (options.port.line.monitor && options.port.console.monitorLog.empty()) {
        session.desktop().setMonitorHandler(
            [&t](const std::string& line) { tell(t, "monitor: " + line); });
    }
    PortCommand port = options.port;
    if (port.line.queues.empty()) port.line.queues = {kTermQueue, kTermQueue};
    t.line = port.line;
    int status = kExitOk;
    const std::optional<int16_t> handle = openCommandPort(session, port, status);
    if (!handle) return status;
    t.handle = *handle;
    passEveryByte(t.handle);
    if (!options.log.empty() &&
        !t.log.open(options.log, t.device + " " + lineInForce(t.handle), platformMicros())) {
        note("cannot write the log " + options.log);
        return kExitSetup;
    }
    terminal = &t;
    {
        EndSignals signals(true);  // Ctrl-C is a key here: SIGINT comes from elsewhere
        RawTerminal raw(STDIN_FILENO);  // before the word that the keys may come
        t.raw = &raw;
        t.screen.setNewline(raw.newline());
        session.desktop().setInputHandler([&t](std::string_view bytes) { takeInput(t, bytes); });
        tell(t, t.escape ? "terminal ready; " + keyName(*t.escape) + " q leaves, " +
                               keyName(*t.escape) + " ? helps"
                         : std::string("terminal ready; no escape key, the end of the input leaves"));
        runSession(t);
        session.desktop().setInputHandler(nullptr);
        t.screen.finish();  // the shell's prompt on a line of its own
        t.raw = nullptr;
        raw.restore();
    }
    session.desktop().setMonitorHandler(nullptr);
    terminal = nullptr;
    if (EndSignals::caught() != 0) return EndSignals::report();
    if (t.outputFailed) {
        note("standard output: " + t.screen.outputError());
        return kExitOutput;
    }
    if (!session.finishPeer()) return kExitSetup;
    if (t.lost) {
        note(lostLineNote(t.device, t.handle));
        return kExitLost;
    }
    return kExitOk;
}

CommandRun defineTerm(CLI::App& command) {
    auto options = std::make_shared<TermOptions>();
    addPortArguments(command, options->port);
    command.add_flag("--echo", options->echo, "show what is sent (local echo)");
    command.add_flag("--hex", options->hex, "show arrivals as hex bytes");
    const auto checkMaps = CLI::Validator(
        [](std::string& text) {
            std::string error;
            return parseLineMaps(text, error) ? std::string() : error;
        },
        "MAPS");
    command
        .add_option("--imap", options->imap,
                    "maps of what arrives, before it is shown: crlf crcrlf igncr lfcr lfcrlf "
                    "ignlf delbs bsdel, comma-separated")
        ->check(checkMaps);
    command.add_option("--omap", options->omap, "maps of what is typed, before it is sent")
        ->check(checkMaps);
    command
        .add_option("--escape", options->escape,
                    "the escape key: a letter or sign x for Ctrl-x, or none (default: Ctrl-] "
                    "when the keys come from a terminal, none otherwise)")
        ->check(CLI::Validator(
            [](std::string& text) {
                return text == "none" || escapeKey(text) ? std::string()
                                                         : "an escape key is one character, or none";
            },
            "KEY"));
    command.add_option("--log", options->log,
                       "write every byte of both ways to FILE, with direction and time");
    command
        .add_option("--send-protocol", options->sendProtocol,
                    "the protocol of the session's transfers (S and R), not asked then")
        ->check(CLI::IsMember(protocolNames()));
    command.add_flag("--reconnect", options->reconnect,
                     "when the line is lost, wait for the device to come back and open it "
                     "again with the same settings, instead of ending with status 5");
    command.add_flag("--zmodem-auto", options->zmodemAuto,
                     "when the far end starts a ZMODEM send (sz), receive it into the current "
                     "folder at once; without it the session offers the receive");
    command.add_flag("--force", options->overwrite.force,
                     "a receive in the session may replace a file that exists");
    command.add_flag("--keep-partial", options->overwrite.keepPartial,
                     "keep what a failed receive in the session got, as FILE.part");
    command.footer(
        "-t time-stamps the lines shown (and monitor lines). -m shows the monitor's lines "
        "marked, on lines of their own; with --monitor-log FILE they go there instead. On a "
        "terminal every key is sent as typed (Ctrl-C too) except the escape key. From a pipe "
        "or file the input is sent as it is and brisk leaves half a second after its end; "
        "standard output that is no terminal gets the line's bytes exactly. SIGTERM, SIGHUP, "
        "SIGINT and SIGQUIT end the session with the terminal put back (status 128 + n); "
        "after a kill -9, `stty sane` does. Exit status: 0; 5 the line was lost; 6 standard "
        "output could not be written; 2 bad command line, 3 port not opened, 4 set-up "
        "failed.");
    return [options] { return runTerm(*options); };
}

}  // namespace

const CommandDefinition kTermCommand = {
    "term",
    "an interactive terminal: keys go to the port, arrivals to the screen; Ctrl-] then a "
    "command key works the session (? lists them, q leaves)",
    defineTerm};

}  // namespace brisk::app
