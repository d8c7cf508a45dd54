// Brisklane console desktop: the desktop of a program that runs in a terminal.
//
// What the system shows, it writes as text to one output (standard error by default):
//   monitor lines  each line added to a list box, as it is added, optionally time-stamped
//                  ("[   12.345] AT<cr>", seconds since the system started), to the output,
//                  to a monitor log of its own, or to the program; a byte that a terminal
//                  would act on or cannot show (a control byte, DEL, anything above ASCII,
//                  and the backslash) is written as \xNN; the one-byte lines of a transfer
//                  are gathered into one hex line per block ("# 01 FE 41 ..."), which
//                  monitorLinesOfLog reads back into the very lines;
//   message boxes  "Caption: text"; a question (MB_YESNO, MB_OKCANCEL) is asked on the
//                  terminal when there is one ("[y/n]", answered by one key, y or n, with no
//                  Enter; while it is up the progress and countdown are not redrawn) and
//                  otherwise answered at once with the default answer, which is shown; a
//                  box that a desktop beside this one shows in a window is written the same
//                  way when it comes up, and the answer given in the window after it;
//   XMODEM progress  the "XMODEM" dialog as one line that is redrawn in place on a terminal
//                  (caption, file, a bar when the size is known, block, retries, check
//                  method, bytes per second), as a plain line per change otherwise;
//   dialing        the "DIALING_DIALOG" dialog as a countdown line, in the same two ways.
//
// Ctrl-C (SIGINT) presses the Cancel button (control 2) of the newest dialog on the screen;
// while a question is up it answers Yes; with neither, it ends the program as Ctrl-C
// always does. end() does the same for a program that is told to end by other means. Input that answers no question goes to the program's input handler.
//
// While questions can be asked, the terminal that is typed on neither echoes nor waits for
// Enter, and what was typed and not read is dropped when the desktop ends, so that no key
// reaches the shell afterwards.
//
// Install it with PlatformConfig::desktop. All calls come on the platform's thread; the
// signal handler only records the press, and the next idle of the system acts on it.
#pragma once

#include <brisklane/platform_control.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brisk {

struct ConsoleOptions {
    int outputFd = 2;  // where monitor lines, boxes and progress are written
    int inputFd = 0;   // where the user types; -1 for none
    bool timestamps = false;
    // Questions asked on inputFd; unset: when inputFd and outputFd are terminals.
    std::optional<bool> interactive;
    // Progress redrawn in place on one line; unset: when outputFd is a terminal.
    std::optional<bool> progressBar;
    // The answer to a question that cannot be asked (IDYES or IDNO).
    int16_t defaultAnswer = IDYES;
    // Take SIGINT for the time the desktop lives (the earlier handler comes back after).
    bool catchInterrupt = true;
    // Monitor lines: written at all, and where (-1: to outputFd); a descriptor given here
    // stays the caller's.
    bool showMonitor = true;
    int monitorFd = -1;
    // The one-byte lines gathered into hex lines.
    bool groupByteLines = true;
};

// The lines of the library's monitor that the text of a monitor log stands for.
BRISK_API std::vector<std::string> monitorLinesOfLog(const std::string& log);

// Text that came from the line as it may be shown on a terminal: each control byte (below
// 0x20, 0x7F, and a C1 control written in UTF-8, 0xC2 0x80 to 0xC2 0x9F) written \xNN, so
// that no escape sequence, bell or line end the far end sent acts on the user's terminal.
// Every line the console desktop writes passes through it.
BRISK_API std::string controlsShown(std::string_view text);

class BRISK_API ConsoleDesktop final : public Desktop {
public:
    explicit ConsoleDesktop(ConsoleOptions options = {});
    ~ConsoleDesktop() override;
    ConsoleDesktop(const ConsoleDesktop&) = delete;
    ConsoleDesktop& operator=(const ConsoleDesktop&) = delete;

    // Bytes the user typed that answer no question; an empty view once the input has ended.
    // While a handler is set (after platformStart), the system's idle waits under the real
    // clock wake for a key as they do for a device, so a program waiting on both sleeps.
    void setInputHandler(std::function<void(std::string_view)> handler);

    // The user's Ctrl-C, as the signal handler records it; acted on at the next idle.
    void interrupt();
    // The program is ending (a signal handler may call this): from the next idle on, the
    // Cancel button of the dialog on top is pressed, once for each dialog that comes to the
    // top, and every question is answered Yes without a key, the default answer or not.
    void end();

    // Monitor lines, as they would be written, go to `handler` instead (nullptr: back to
    // where the options send them).
    void setMonitorHandler(std::function<void(const std::string&)> handler);
    // Writes the monitor lines still held (a byte run not yet ended).
    void flush();
    // A transfer's file is shown as `shown` instead of the path the library was given; a
    // `path` ending in '/' is a folder, and `shown` (ending in '/' too) takes its place in
    // every path inside it.
    void showFileAs(const std::string& path, const std::string& shown);

    std::optional<int16_t> messageBoxShown(const MessageBoxRecord& box) override;
    std::optional<int16_t> messageBoxPoll(const MessageBoxRecord& box) override;
    // "Caption: text" when it comes up, "Caption: Yes (answered in the window)" when answered.
    void messageBoxElsewhere(const MessageBoxRecord& box, std::optional<int16_t> answer) override;
    void windowChanged(HWND window) override;
    void listLineAdded(HWND list, const std::string& line) override;
    void idle() override;
    // Its keys, interrupts, dialogs and monitor runs wake the system themselves: it polls
    // nothing.
    bool needsIdleSteps() const override { return false; }

private:
    class BRISK_LOCAL Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace brisk
