#include "library/kermit/attributes.h"

#include "library/kermit/packet.h"

namespace brisk::kermit {

namespace {

constexpr uint8_t kSizeBytes = '1';
constexpr uint8_t kDate = '#';
constexpr uint8_t kType = '"';

void add(std::vector<uint8_t>& field, uint8_t tag, const std::string& text, int capacity) {
    if (static_cast<int>(field.size() + 2 + text.size()) > capacity) return;
    field.push_back(tag);
    field.push_back(toChar(static_cast<int>(text.size())));
    field.insert(field.end(), text.begin(), text.end());
}

std::optional<int64_t> decimal(const std::string& text) {
    if (text.empty() || text.size() > 15) return std::nullopt;
    int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// "yyyymmdd hh:mm:ss", "yyyymmdd hh:mm" or "yyyymmdd", in local time as Kermit has it;
// two-digit years count from 1900.
std::optional<std::time_t> timeOf(const std::string& text) {
    std::tm parts{};
    const size_t space = text.find(' ');
    const std::string date = text.substr(0, space);
    if (date.size() != 8 && date.size() != 6) return std::nullopt;
    const std::optional<int64_t> ymd = decimal(date);
    if (!ymd) return std::nullopt;
    const int64_t year = *ymd / 10000;
    parts.tm_year = static_cast<int>(date.size() == 6 ? year : year - 1900);
    parts.tm_mon = static_cast<int>(*ymd / 100 % 100) - 1;
    parts.tm_mday = static_cast<int>(*ymd % 100);
    if (space != std::string::npos) {
        int h = 0, m = 0, s = 0;
        const std::string clock = text.substr(space + 1);
        if (std::sscanf(clock.c_str(), "%2d:%2d:%2d", &h, &m, &s) < 2) return std::nullopt;
        parts.tm_hour = h;
        parts.tm_min = m;
        parts.tm_sec = s;
    }
    if (parts.tm_mon < 0 || parts.tm_mon > 11 || parts.tm_mday < 1 || parts.tm_mday > 31) {
        return std::nullopt;
    }
    parts.tm_isdst = -1;
    return std::mktime(&parts);
}

}  // namespace

std::vector<uint8_t> FileAttributes::encode(int capacity) const {
    std::vector<uint8_t> field;
    add(field, kType, "B8", capacity);
    if (size) add(field, kSizeBytes, std::to_string(*size), capacity);
    if (modified) {
        std::tm parts{};
        char text[32];
        localtime_r(&*modified, &parts);
        std::strftime(text, sizeof text, "%Y%m%d %H:%M:%S", &parts);
        add(field, kDate, text, capacity);
    }
    return field;
}

FileAttributes FileAttributes::parse(const std::vector<uint8_t>& field) {
    FileAttributes attributes;
    size_t i = 0;
    while (i + 2 <= field.size()) {
        const uint8_t tag = field[i];
        const int length = unChar(field[i + 1]);
        if (length < 0 || i + 2 + static_cast<size_t>(length) > field.size()) break;
        const std::string text(field.begin() + static_cast<std::ptrdiff_t>(i + 2),
                               field.begin() + static_cast<std::ptrdiff_t>(i + 2 + length));
        if (tag == kDate) {
            attributes.modified = timeOf(text);
        } else if (tag == kType) {
            attributes.text = !text.empty() && text.front() == 'A';
        }
        i += 2 + static_cast<size_t>(length);
    }
    return attributes;
}

}  // namespace brisk::kermit
