#include "support/file_times.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace brisk::test {

int64_t modifiedTime(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mtime : -1;
}

void setModified(const std::string& path, int64_t seconds) {
    const timespec times[2] = {{0, UTIME_NOW}, {static_cast<time_t>(seconds), 0}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}

}  // namespace brisk::test
