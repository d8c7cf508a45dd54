// brisk term: an interactive terminal on a port. Typed bytes go out with SERIALSEND;
// arrivals come as the arrival message to the program's window, are read with
// SERIALRECEIVEHWND and written to standard output. Ctrl-] leaves; so does the end of the
// input, half a second after the last typed byte went out.
#include <brisklane/serial.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>

#include "commands.h"
#include "exit_status.h"
#include "port_command.h"
#include "raw_terminal.h"

namespace brisk::app {

namespace {

constexpr UINT kArrival = WM_USER + 0x100;  // from the library: bytes are waiting
constexpr UINT kTyped = WM_USER + 0x101;    // from the input handler: bytes to send
constexpr char kLeaveKey = 0x1D;            // Ctrl-]
constexpr UINT kLingerTimer = 1;
constexpr UINT kLingerMs = 500;  // after the input ended, for the last answers to arrive

// What the window procedure works on; one terminal per run.
struct Terminal {
    HWND window = 0;
    int16_t handle = -1;
    std::string typed;  // not yet sent
    bool leaving = false;
    bool inputEnded = false;
    bool sending = false;  // a SERIALSEND of typed bytes is under way
    // Time to leave. A flag the message loop reads, not WM_QUIT: the library's waits pump
    // messages and would take a quit posted from a handler they dispatch.
    bool done = false;
};
Terminal* terminal = nullptr;

void writeOut(const char* bytes, size_t count) {
    while (count > 0) {
        const ssize_t n = write(STDOUT_FILENO, bytes, count);
        if (n <= 0) return;
        bytes += n;
        count -= static_cast<size_t>(n);
    }
}

// SERIALSEND pumps messages while the line drains, so more typing can come in meanwhile:
// that is picked up by the loop of the send already running, in order.
void sendTyped(Terminal& t) {
    if (t.sending) return;
    t.sending = true;
    while (!t.typed.empty()) {
        const std::string chunk = t.typed.substr(0, 256);
        t.typed.erase(0, chunk.size());
        const int16_t sent = SERIALSEND(t.handle, chunk.data(), static_cast<int16_t>(chunk.size()));
        if (sent < static_cast<int16_t>(chunk.size())) {
            // The line takes no more for now: keep the rest for the next key.
            t.typed.insert(0, chunk.substr(static_cast<size_t>(std::max<int16_t>(sent, 0))));
            break;
        }
    }
    t.sending = false;
    if (t.leaving) {
        t.done = true;
    } else if (t.inputEnded && t.typed.empty()) {
        SetTimer(t.window, kLingerTimer, kLingerMs, nullptr);
    }
}

LRESULT terminalWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case kArrival: {
            char buffer[256];
            int16_t count;
            while ((count = SERIALRECEIVEHWND(buffer, sizeof buffer)) > 0) {
                writeOut(buffer, static_cast<size_t>(count));
            }
            return 0;
        }
        case kTyped:
            sendTyped(*terminal);
            return 0;
        case WM_TIMER:
            terminal->done = true;
            return 0;
        default:
            return DefWindowProc(window, message, wParam, lParam);
    }
}

void takeInput(Terminal& t, std::string_view bytes) {
    if (bytes.empty()) t.inputEnded = true;
    for (char c : bytes) {
        if (c == kLeaveKey) {
            t.leaving = true;
            break;
        }
        t.typed += c;
    }
    PostMessage(t.window, kTyped, 0, 0);
}

int runTerm(const PortCommand& options) {
    Session session(options.console);
    WNDCLASS windowClass{};
    windowClass.lpfnWndProc = terminalWindowProc;
    windowClass.lpszClassName = "BriskTerminal";
    Terminal t;
    if (RegisterClass(&windowClass) == 0 ||
        (t.window = CreateWindow("BriskTerminal", "brisk term", WS_OVERLAPPED, 0, 0, 0, 0, 0, 0, 0,
                                 nullptr)) == 0) {
        note("cannot create the terminal's window");
        return kExitSetup;
    }
    int status = kExitOk;
    const std::optional<int16_t> handle =
        openCommandPort(session, options, status, t.window, kArrival);
    if (!handle) return status;
    t.handle = *handle;
    terminal = &t;
    session.desktop().setInputHandler([&t](std::string_view bytes) { takeInput(t, bytes); });
    {
        RawTerminal raw(STDIN_FILENO);  // before the word that the keys may come
        note("terminal ready; Ctrl-] leaves");
        MSG msg;
        while (!t.done && GetMessage(&msg, 0, 0, 0)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    session.desktop().setInputHandler(nullptr);
    terminal = nullptr;
    return kExitOk;
}

}  // namespace

Command addTermCommand(CLI::App& app) {
    auto options = std::make_shared<PortCommand>();
    CLI::App* command =
        app.add_subcommand("term",
                           "an interactive terminal: keys go to the port, arrivals to the screen; "
                           "Ctrl-] leaves");
    addPortArguments(*command, *options);
    command->footer(
        "On a terminal every key is sent as typed (Ctrl-C too); Ctrl-] leaves. From a pipe or "
        "file the input is sent and brisk leaves half a second after its end. Exit status: 0; "
        "2 bad command line, 3 port not opened, 4 set-up failed.");
    return {command, [options] { return runTerm(*options); }};
}

}  // namespace brisk::app
