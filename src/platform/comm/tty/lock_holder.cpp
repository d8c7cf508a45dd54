#include "platform/comm/tty/lock_holder.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace brisk::platform {

std::optional<pid_t> lockHolder(int fd) {
    struct stat file{};
    if (fstat(fd, &file) != 0) return std::nullopt;
    // Each line: "1: FLOCK  ADVISORY  WRITE 4242 00:05:87 0 EOF", the file as
    // major:minor (hexadecimal) of its file system and its inode; a waiting lock has "->"
    // after the number and is not the holder.
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream fields(line);
        std::string number, kind, mode, access, where;
        long pid = 0;
        fields >> number >> kind;
        if (kind == "->") continue;
        fields >> mode >> access >> pid >> where;
        unsigned major = 0, minor = 0;
        unsigned long inode = 0;
        if (std::sscanf(where.c_str(), "%x:%x:%lu", &major, &minor, &inode) != 3) continue;
        if (major == ::major(file.st_dev) && minor == ::minor(file.st_dev) &&
            inode == file.st_ino && pid > 0 && pid != ::getpid()) {
            return static_cast<pid_t>(pid);
        }
    }
    return std::nullopt;
}

}  // namespace brisk::platform
