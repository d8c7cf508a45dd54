// Brisklane console desktop: the desktop of a program that runs in a terminal.
//
// What the system shows, it writes as text to one output (standard error by default):
//   monitor lines  each line added to a list box, as it is added, optionally time-stamped
//                  ("[   12.345] AT<cr>", seconds since the system started); a byte that a
//                  terminal would act on or cannot show (a control byte, DEL, anything
//                  above ASCII) is written as \xNN;
//   message boxes  "Caption: text"; a question (MB_YESNO, MB_OKCANCEL) is asked on the
//                  terminal when there is one ("[y/n]", answered by the first y or n typed)
//                  and otherwise answered at once with the default answer, which is shown;
//   XMODEM progress  the "XMODEM" dialog as one line that is redrawn in place on a terminal
//                  (caption, file, a bar when the size is known, block, retries, check
//                  method, bytes per second), as a plain line per change otherwise;
//   dialing        the "DIALING_DIALOG" dialog as a countdown line, in the same two ways.
//
// Ctrl-C (SIGINT) presses the Cancel button (control 2) of the newest dialog on the screen;
// while a question is up it answers Yes; with neither, it ends the program as Ctrl-C
// always does. Input that answers no question goes to the program's input handler.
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
};

class ConsoleDesktop final : public Desktop {
public:
    explicit ConsoleDesktop(ConsoleOptions options = {});
    ~ConsoleDesktop() override;
    ConsoleDesktop(const ConsoleDesktop&) = delete;
    ConsoleDesktop& operator=(const ConsoleDesktop&) = delete;

    // Bytes the user typed that answer no question; an empty view once the input has ended.
    void setInputHandler(std::function<void(std::string_view)> handler);

    // The user's Ctrl-C, as the signal handler records it; acted on at the next idle.
    void interrupt();

    std::optional<int16_t> messageBoxShown(const MessageBoxRecord& box) override;
    std::optional<int16_t> messageBoxPoll(const MessageBoxRecord& box) override;
    void windowChanged(HWND window) override;
    void listLineAdded(HWND list, const std::string& line) override;
    void idle() override;

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace brisk
