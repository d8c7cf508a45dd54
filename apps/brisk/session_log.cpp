#include "session_log.h"

#include <cstdio>
#include <ctime>

namespace brisk::app {

bool TrafficLog::open(const std::string& path, const std::string& heading, uint64_t startMicros) {
    file_.open(path, std::ios::trunc);
    if (!file_) return false;
    startMicros_ = startMicros;
    char when[64];
    const std::time_t now = std::time(nullptr);
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S UTC", std::gmtime(&now));
    file_ << "# brisk term log: " << heading << ", started " << when << '\n';
    file_.flush();
    return static_cast<bool>(file_);
}

std::string TrafficLog::stamp(uint64_t micros) const {
    const uint64_t since = micros >= startMicros_ ? micros - startMicros_ : 0;
    char text[32];
    std::snprintf(text, sizeof text, "%llu.%06llu", static_cast<unsigned long long>(since / 1000000),
                  static_cast<unsigned long long>(since % 1000000));
    return text;
}

void TrafficLog::line(const char* way, std::string_view bytes, uint64_t micros) {
    if (!file_.is_open() || bytes.empty()) return;
    std::string hex;
    std::string text;
    char pair[4];
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        std::snprintf(pair, sizeof pair, " %02X", byte);
        hex += pair;
        text += byte >= 0x20 && byte < 0x7F ? c : '.';
    }
    file_ << stamp(micros) << ' ' << way << hex << " |" << text << "|\n";
    file_.flush();
}

void TrafficLog::event(const std::string& what, uint64_t micros) {
    if (!file_.is_open()) return;
    file_ << stamp(micros) << " event " << what << '\n';
    file_.flush();
}

}  // namespace brisk::app
