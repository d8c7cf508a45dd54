// A file's modification time, read and set to the second, for tests of transfers that
// carry it.
#pragma once

#include <cstdint>
#include <string>

namespace brisk::test {

// Seconds since 1970; -1 when the file cannot be read.
int64_t modifiedTime(const std::string& path);
void setModified(const std::string& path, int64_t seconds);

}  // namespace brisk::test
