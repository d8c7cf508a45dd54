#include "library/zmodem/file_info.h"

#include <sys/stat.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace brisk::zmodem {

bool FileInfo::describe(const std::string& path, FileInfo& info) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    const size_t slash = path.find_last_of('/');
    info.name = slash == std::string::npos ? path : path.substr(slash + 1);
    info.size = st.st_size;
    info.modified = st.st_mtime;
    info.mode = st.st_mode;
    return true;
}

std::vector<uint8_t> FileInfo::encode() const {
    char fields[96];
    const int length = std::snprintf(fields, sizeof fields, "%" PRId64 " %" PRIo64 " %o 0 %d %" PRId64,
                                     size, modified >= 0 ? modified : 0, mode, filesLeft, bytesLeft);
    std::vector<uint8_t> data(name.begin(), name.end());
    data.push_back(0);
    data.insert(data.end(), fields, fields + length);
    data.push_back(0);
    return data;
}

FileInfo FileInfo::parse(const uint8_t* data, size_t count) {
    FileInfo info;
    const auto* chars = reinterpret_cast<const char*>(data);
    const size_t nameLength = strnlen(chars, count);
    info.name.assign(chars, nameLength);
    if (nameLength + 1 >= count) return info;
    const std::string fields(chars + nameLength + 1, strnlen(chars + nameLength + 1, count - nameLength - 1));
    long long size = 0;
    unsigned long long modified = 0;
    unsigned mode = 0;
    const int got = std::sscanf(fields.c_str(), "%lld %llo %o", &size, &modified, &mode);
    if (got >= 1 && size >= 0) info.size = size;
    if (got >= 2 && modified > 0 && modified < (1ull << 40)) info.modified = static_cast<int64_t>(modified);
    if (got >= 3) info.mode = mode;
    return info;
}

}  // namespace brisk::zmodem
