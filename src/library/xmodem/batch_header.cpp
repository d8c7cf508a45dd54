#include "library/xmodem/batch_header.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>

#include "library/xmodem/block.h"
#include "library/xmodem/received_file.h"

namespace brisk::xmodem {

namespace {

std::string octal(uint64_t value) {
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + (value & 7)));
        value >>= 3;
    } while (value != 0);
    return digits;
}

std::string text(const BatchHeader& header) {
    if (header.closesBatch()) return {};
    std::string line = header.name() + '\0' + std::to_string(header.size());
    if (header.modified() == BatchHeader::kTimeUnknown) return line;
    line += ' ' + octal(static_cast<uint64_t>(header.modified()));
    if (header.mode() != BatchHeader::kModeUnknown) line += ' ' + octal(header.mode());
    return line;
}

// The field of digits in `base` at `at` (after a space when `spaced`), moved past; false
// when there is none or it does not fit in `limit`.
bool field(const char* chars, size_t end, size_t& at, bool spaced, int base, uint64_t limit,
           uint64_t& value) {
    if (spaced) {
        if (at >= end || chars[at] != ' ') return false;
        ++at;
    }
    value = 0;
    const size_t start = at;
    for (; at < end && chars[at] >= '0' && chars[at] < '0' + base; ++at) {
        const auto digit = static_cast<uint64_t>(chars[at] - '0');
        if (value > (limit - digit) / static_cast<uint64_t>(base)) return false;
        value = value * static_cast<uint64_t>(base) + digit;
    }
    return at > start;
}

}  // namespace

BatchHeader BatchHeader::forFile(const std::string& path, LONG size) {
    BatchHeader header;
    const size_t slash = path.find_last_of('/');
    header.name_ = slash == std::string::npos ? path : path.substr(slash + 1);
    header.size_ = size;
    struct stat info {};
    if (stat(path.c_str(), &info) == 0 && info.st_mtime > 0) {
        header.modified_ = info.st_mtime;
        header.mode_ = info.st_mode;
    }
    return header;
}

BatchHeader BatchHeader::parse(const uint8_t* data, int size) {
    BatchHeader header;
    const auto* chars = reinterpret_cast<const char*>(data);
    const auto end = static_cast<size_t>(size);
    const size_t nameLength = strnlen(chars, end);
    header.name_.assign(chars, nameLength);
    size_t at = nameLength + 1;
    uint64_t value = 0;
    // Beyond what a file holds here: no size.
    if (!field(chars, end, at, false, 10, 0x7FFFFFFF, value)) return header;
    header.size_ = static_cast<LONG>(value);
    if (!field(chars, end, at, true, 8, INT64_MAX, value)) return header;
    header.modified_ = static_cast<int64_t>(value);
    if (field(chars, end, at, true, 8, UINT32_MAX, value)) header.mode_ = static_cast<uint32_t>(value);
    return header;
}

bool BatchHeader::nameStaysInside() const { return xmodem::nameStaysInside(name_); }

bool BatchHeader::nameHasControls() const { return xmodem::nameHasControls(name_); }

void BatchHeader::mapControls() { name_ = xmodem::mapControls(name_); }

void BatchHeader::stamp(const std::string& path, bool withMode) const {
    if (withMode && mode_ != kModeUnknown) chmod(path.c_str(), mode_ & 0777);
    if (modified_ == kTimeUnknown) return;
    const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(modified_), 0}};
    utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

int BatchHeader::blockSize() const {
    return text(*this).size() + 1 <= static_cast<size_t>(kBlockData) ? kBlockData : kLongBlockData;
}

void BatchHeader::fill(uint8_t* data) const {
    const std::string bytes = text(*this);
    const int size = blockSize();
    std::memset(data, 0, static_cast<size_t>(size));
    std::memcpy(data, bytes.data(), std::min(bytes.size(), static_cast<size_t>(size)));
}

}  // namespace brisk::xmodem
