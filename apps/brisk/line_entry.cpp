#include "line_entry.h"

#include <filesystem>
#include <system_error>

namespace brisk::app {

LineEntry::Outcome LineEntry::key(char c) {
    switch (c) {
        case '\r':
        case '\n':
            return Outcome::Entered;
        case 0x1B:  // Esc
        case 0x03:  // Ctrl-C
            return Outcome::Abandoned;
        case 0x7F:
        case 0x08:
            if (!text_.empty()) text_.pop_back();
            return Outcome::Editing;
        case 0x15:  // Ctrl-U
            text_.clear();
            return Outcome::Editing;
        case '\t':
            if (paths_) text_ = completePath(text_);
            return Outcome::Editing;
        default:
            // Other control bytes (the rest of an arrow key's sequence) are not text.
            if (static_cast<unsigned char>(c) >= 0x20) text_ += c;
            return Outcome::Editing;
    }
}

std::string completePath(const std::string& typed) {
    const size_t slash = typed.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : typed.substr(0, slash + 1);
    const std::string stem = slash == std::string::npos ? typed : typed.substr(slash + 1);
    std::optional<std::string> common;
    bool onlyFolder = false;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(stem, 0) != 0 || (stem.empty() && name[0] == '.')) continue;
        if (!common) {
            common = name;
            onlyFolder = entry.is_directory(error);
            continue;
        }
        size_t same = 0;
        while (same < common->size() && same < name.size() && (*common)[same] == name[same]) ++same;
        common->resize(same);
        onlyFolder = false;
    }
    if (!common) return typed;
    const std::string head = slash == std::string::npos ? "" : typed.substr(0, slash + 1);
    return head + *common + (onlyFolder ? "/" : "");
}

}  // namespace brisk::app
