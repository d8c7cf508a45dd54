#include "support/uboot_machine.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>

namespace brisk::test {

namespace {

const char* const kImage = "/usr/lib/u-boot/qemu_arm/u-boot.bin";
constexpr const char* kPrompt = "=> ";

// The line, opened raw for as long as the test talks to U-Boot, then closed again so that
// a program can have it alone.
class Console {
public:
    explicit Console(const std::string& path) : fd_(open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC)) {
        termios raw{};
        if (fd_ >= 0 && tcgetattr(fd_, &raw) == 0) {
            cfmakeraw(&raw);
            tcsetattr(fd_, TCSANOW, &raw);
        }
    }
    ~Console() {
        if (fd_ >= 0) close(fd_);
    }
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    void type(const std::string& text) {
        if (fd_ >= 0 && ::write(fd_, text.data(), text.size()) < 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    // Reads for up to `ms`; false when nothing came.
    bool read(std::string& into, int ms) {
        pollfd p{fd_, POLLIN, 0};
        if (fd_ < 0 || poll(&p, 1, ms) <= 0) return false;
        char buffer[4096];
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n <= 0) return false;
        into.append(buffer, static_cast<size_t>(n));
        return true;
    }

private:
    int fd_;
};

}  // namespace

bool UbootMachine::available() {
    return std::filesystem::exists(kImage) && std::system("command -v qemu-system-arm >/dev/null") == 0;
}

UbootMachine::UbootMachine() {
    qemu_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"qemu-system-arm", "-M", "virt", "-bios", kImage, "-display",
                                 "none", "-monitor", "none", "-nic", "none", "-serial", "pty"});
    const std::regex device("/dev/pts/[0-9]+");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (line_.empty() && std::chrono::steady_clock::now() < until) {
        const bool running = qemu_->pump(50);
        std::smatch found;
        const std::string said = qemu_->out() + qemu_->err();
        if (std::regex_search(said, found, device)) line_ = found.str();
        if (!running) break;
    }
}

bool UbootMachine::reachPrompt(std::chrono::milliseconds limit) {
    if (line_.empty()) return false;
    Console console(line_);
    std::string heard;
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        // Any key stops the autoboot; Enter at the prompt only prints the prompt again.
        console.type("\r");
        while (console.read(heard, 200)) {
        }
        if (heard.size() >= 3 && heard.compare(heard.size() - 3, 3, kPrompt) == 0) return true;
    }
    return false;
}

std::string UbootMachine::command(const std::string& text, const std::string& until,
                                  std::chrono::milliseconds limit) {
    Console console(line_);
    console.type(text + "\r");
    std::string heard;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (heard.find(until) == std::string::npos && std::chrono::steady_clock::now() < end) {
        console.read(heard, 100);
    }
    return heard;
}

}  // namespace brisk::test
