#include "library/xmodem/received_file.h"

namespace brisk::xmodem {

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
                           std::string& path, HFILE& file) {
    file = HFILE_ERROR;
    if (!nameStaysInside(name)) return Created::Refused;
    path = folder + "/" + name;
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
