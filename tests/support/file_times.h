// Reading and setting a file's modification time, as the batch protocols carry it.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <string>

namespace brisk::test {

// Seconds since 1970, or -1 when the file cannot be looked at.
inline int64_t modifiedTime(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mtime : -1;
}

// Sets the modification time, leaving the access time; whether it could.
inline bool setModified(const std::string& path, int64_t seconds) {
    const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), 0}};
    return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

}  // namespace brisk::test
