#include "library/xmodem/batch_header.h"

#include <cstring>

#include "library/xmodem/block.h"
#include "library/xmodem/received_file.h"

namespace brisk::xmodem {

namespace {

std::string text(const BatchHeader& header) {
    if (header.closesBatch()) return {};
    return header.name() + '\0' + std::to_string(header.size());
}

}  // namespace

BatchHeader BatchHeader::forFile(const std::string& path, LONG size) {
    BatchHeader header;
    const size_t slash = path.find_last_of('/');
    header.name_ = slash == std::string::npos ? path : path.substr(slash + 1);
    header.size_ = size;
    return header;
}

BatchHeader BatchHeader::parse(const uint8_t* data, int size) {
    BatchHeader header;
    const auto* chars = reinterpret_cast<const char*>(data);
    const size_t nameLength = strnlen(chars, static_cast<size_t>(size));
    header.name_.assign(chars, nameLength);
    LONG declared = 0;
    bool digits = false;
    for (size_t i = nameLength + 1; i < static_cast<size_t>(size); ++i) {
        if (chars[i] < '0' || chars[i] > '9') break;
        if (declared > (0x7FFFFFFF - 9) / 10) return header;  // beyond what a file holds here
        declared = declared * 10 + (chars[i] - '0');
        digits = true;
    }
    if (digits) header.size_ = declared;
    return header;
}

bool BatchHeader::nameStaysInside() const { return xmodem::nameStaysInside(name_); }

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
