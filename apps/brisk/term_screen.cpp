#include "term_screen.h"

#include "end_signals.h"

#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace brisk::app {

namespace {

constexpr size_t kHexPerLine = 16;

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

}  // namespace

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // A screen that reads nothing more must not hold up an end signal's end.
        if (EndSignals::caught() != 0) return false;
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

TermScreen::TermScreen()
    : outputIsTerminal_(isatty(STDOUT_FILENO) == 1), errorIsTerminal_(isatty(STDERR_FILENO) == 1) {}

bool TermScreen::show(std::string_view bytes) {
    if (!outputError_.empty()) return false;
    if (statusShown_) endStatus();
    std::string out;
    static const char digits[] = "0123456789ABCDEF";
    for (const char c : bytes) {
        if (timestamps && atLineStart_) out += wallClockStamp();
        if (hex) {
            const auto byte = static_cast<unsigned char>(c);
            out += digits[byte >> 4];
            out += digits[byte & 0x0F];
            out += ' ';
            atLineStart_ = ++hexColumn_ == kHexPerLine;
            if (atLineStart_) {
                out += newline_;
                hexColumn_ = 0;
            }
        } else {
            out += c;
            atLineStart_ = c == '\n';
        }
    }
    if (writeAll(STDOUT_FILENO, out)) return true;
    outputError_ = std::strerror(errno);
    return false;
}

// The screen's line is broken only where the screen is: a file or pipe on standard output
// keeps the line's bytes as they came.
void TermScreen::freshLine() {
    if (statusShown_) endStatus();
    if (!atLineStart_ && outputIsTerminal_) writeAll(STDOUT_FILENO, newline_);
    atLineStart_ = true;
    hexColumn_ = 0;
}

void TermScreen::tell(const std::string& text) {
    freshLine();
    std::string line = "brisk: ";
    for (const char c : text) {
        if (c == '\n') {
            line += newline_;
        } else {
            line += c;
        }
    }
    writeAll(STDERR_FILENO, line + newline_);
}

void TermScreen::status(const std::string& text) {
    if (!errorIsTerminal_) return;
    if (!statusShown_) freshLine();
    statusShown_ = true;
    writeAll(STDERR_FILENO, "\r" + text + "\x1b[K");
}

void TermScreen::endStatus() {
    if (!statusShown_) return;
    statusShown_ = false;
    writeAll(STDERR_FILENO, "\r\x1b[K");
}

void TermScreen::finish() {
    freshLine();
    newline_ = "\n";
}

}  // namespace brisk::app
