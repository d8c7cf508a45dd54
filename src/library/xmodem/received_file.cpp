#include "library/xmodem/received_file.h"

#include <cstdint>

namespace brisk::xmodem {

namespace {

// The byte at `i` starts a control: its length (1, or 2 for a C1 control), else 0.
size_t controlAt(const std::string& name, size_t i) {
    const auto byte = static_cast<uint8_t>(name[i]);
    if (byte < 0x20 || byte == 0x7F) return 1;
    if (byte == 0xC2 && i + 1 < name.size()) {
        const auto next = static_cast<uint8_t>(name[i + 1]);
        if (next >= 0x80 && next <= 0x9F) return 2;
    }
    return 0;
}

}  // namespace

bool nameHasControls(const std::string& name) {
    for (size_t i = 0; i < name.size(); ++i) {
        if (controlAt(name, i) != 0) return true;
    }
    return false;
}

std::string mapControls(const std::string& name) {
    std::string mapped;
    for (size_t i = 0; i < name.size(); ++i) {
        const size_t length = controlAt(name, i);
        mapped += length != 0 ? '_' : name[i];
        if (length == 2) ++i;
    }
    return mapped;
}

bool nameStaysInside(const std::string& name) {
    if (name.empty() || name.front() == '/') return false;
    size_t start = 0;
    for (;;) {
        const size_t end = name.find('/', start);
        if (name.compare(start, end - start, "..") == 0) return false;
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

Created createReceivedFile(const std::string& folder, const std::string& name, bool replace,
                           bool mapNames, std::string& path, HFILE& file) {
    file = HFILE_ERROR;
    if (!nameStaysInside(name)) return Created::Refused;
    const bool controls = nameHasControls(name);
    if (controls && !mapNames) return Created::Refused;
    path = folder + "/" + (controls ? mapControls(name) : name);
    if (!replace) {
        const HFILE existing = _lopen(path.c_str(), OF_READ);
        if (existing != HFILE_ERROR) {
            _lclose(existing);
            return Created::Failed;
        }
    }
    file = _lcreat(path.c_str(), FILE_ATTR_NORMAL);
    return file == HFILE_ERROR ? Created::Failed : Created::Made;
}

}  // namespace brisk::xmodem
