#include "platform/desktop/console/console_output.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <brisklane/console_desktop.hpp>

#include <cerrno>
#include <cstdint>

namespace brisk {

std::string controlsShown(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    const auto escape = [&out](uint8_t byte) {
        out += "\\x";
        out += kHex[byte >> 4];
        out += kHex[byte & 0x0F];
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<uint8_t>(text[i]);
        const bool c1 = byte == 0xC2 && i + 1 < text.size() &&
                        static_cast<uint8_t>(text[i + 1]) >= 0x80 &&
                        static_cast<uint8_t>(text[i + 1]) <= 0x9F;
        if (c1) {
            escape(byte);
            escape(static_cast<uint8_t>(text[++i]));
        } else if (byte < 0x20 || byte == 0x7F) {
            escape(byte);
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace brisk

namespace brisk::console {

namespace {
const std::string_view kClearLine = "\r\033[K";
}  // namespace

ConsoleOutput::ConsoleOutput(int fd, bool statusInPlace) : fd_(fd), inPlace_(statusInPlace) {}

void ConsoleOutput::line(std::string_view text) {
    clearStatus();
    std::string out = controlsShown(text);
    out += '\n';
    write(out);
    drawStatus();
}

void ConsoleOutput::status(std::string_view text) {
    if (!inPlace_) {
        line(text);
        return;
    }
    std::string next = fitted(controlsShown(text));
    if (next == status_) return;
    status_ = std::move(next);
    if (!question_.empty()) return;
    std::string out(kClearLine);
    out += status_;
    write(out);
}

void ConsoleOutput::endStatus() {
    if (!inPlace_ || status_.empty()) return;
    if (question_.empty()) write("\n");
    status_.clear();
}

void ConsoleOutput::ask(std::string_view question) {
    if (!inPlace_) {
        line(question);
        return;
    }
    clearStatus();
    question_ = controlsShown(question) + " ";
    write(question_);
}

void ConsoleOutput::answered(std::string_view answer) {
    if (!inPlace_ || question_.empty()) return;
    question_.clear();
    std::string out(answer);
    out += '\n';
    write(out);
    drawStatus();
}

void ConsoleOutput::clearStatus() {
    if (inPlace_ && (!status_.empty() || !question_.empty())) write(kClearLine);
}

void ConsoleOutput::drawStatus() {
    if (!inPlace_) return;
    if (!question_.empty()) {
        write(question_);
    } else if (!status_.empty()) {
        write(status_);
    }
}

// One screen line: a status line that wraps could not be redrawn in place.
std::string ConsoleOutput::fitted(std::string_view text) const {
    winsize size{};
    if (ioctl(fd_, TIOCGWINSZ, &size) != 0 || size.ws_col < 2) return std::string(text);
    return std::string(text.substr(0, size.ws_col - 1u));
}

void ConsoleOutput::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // nowhere to show it; the system goes on regardless
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

}  // namespace brisk::console
