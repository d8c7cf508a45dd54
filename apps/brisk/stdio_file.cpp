#include "stdio_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace brisk::app {

namespace {

// Every byte from `from` to `to`; false with `error` naming the side that failed.
bool copy(int from, int to, std::string& error) {
    std::vector<char> buffer(65536);
    for (;;) {
        const ssize_t n = read(from, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = std::string("reading: ") + std::strerror(errno);
            return false;
        }
        if (n == 0) return true;
        for (ssize_t done = 0; done < n;) {
            const ssize_t m = write(to, buffer.data() + done, static_cast<size_t>(n - done));
            if (m < 0 && errno == EINTR) continue;
            if (m <= 0) {
                error = std::string("writing: ") + std::strerror(errno);
                return false;
            }
            done += m;
        }
    }
}

}  // namespace

std::unique_ptr<StdioFile> StdioFile::create(const std::string& name, std::string& error) {
    std::string folder = (std::filesystem::temp_directory_path() / "brisk-stdio-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr) {
        error = "cannot make a temporary folder: " + std::string(std::strerror(errno));
        return nullptr;
    }
    return std::unique_ptr<StdioFile>(new StdioFile(folder, folder + "/" + name));
}

StdioFile::~StdioFile() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

bool StdioFile::fillFromStdin(std::string& error) {
    const int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = path_ + ": " + std::strerror(errno);
        return false;
    }
    const bool copied = copy(STDIN_FILENO, fd, error);
    return close(fd) == 0 && copied;
}

bool StdioFile::copyToStdout(std::string& error) {
    const int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = path_ + ": " + std::strerror(errno);
        return false;
    }
    const bool copied = copy(fd, STDOUT_FILENO, error);
    close(fd);
    return copied;
}

}  // namespace brisk::app
