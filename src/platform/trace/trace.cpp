#include "platform/trace/trace.h"

#include <brisklane/platform_control.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "platform/clock/scheduler.h"
#include "platform/system.h"

namespace brisk::platform {

uint32_t traceCategories = 0;

namespace {

constexpr std::array<std::string_view, 5> kCategoryNames = {"comm", "tty", "net", "transfer",
                                                            "dde"};

std::FILE* traceFile = nullptr;

// The bits of a list "tty,net", or nullopt when a name in it is not a category.
std::optional<uint32_t> categoriesOf(std::string_view list) {
    uint32_t bits = 0;
    while (!list.empty()) {
        const size_t comma = list.find(',');
        const std::string_view name = list.substr(0, comma);
        size_t i = 0;
        while (i < kCategoryNames.size() && kCategoryNames[i] != name) ++i;
        if (i == kCategoryNames.size()) return std::nullopt;
        bits |= 1u << i;
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
    return bits;
}

void closeTraceFile() {
    if (traceFile != nullptr && traceFile != stderr) std::fclose(traceFile);
    traceFile = nullptr;
}

// Read when the library is loaded, so that a program that never starts a system of its
// own is traced from its first call.
[[maybe_unused]] const bool readAtLoad = (resetTrace(), true);

}  // namespace

void trace(Trace category, const std::string& text) {
    if (traceFile == nullptr) return;
    const uint64_t micros = nowMicros();
    std::fprintf(traceFile, "%llu.%06llu %s %s\n",
                 static_cast<unsigned long long>(micros / 1000000),
                 static_cast<unsigned long long>(micros % 1000000),
                 kCategoryNames[static_cast<size_t>(category)].data(), text.c_str());
    std::fflush(traceFile);
}

void resetTrace() {
    closeTraceFile();
    traceCategories = 0;
    const char* value = std::getenv("BRISK_TRACE");
    if (value == nullptr || *value == '\0') return;
    std::string_view setting = value;
    uint32_t bits = (1u << kCategoryNames.size()) - 1;
    // A ":" followed by category names only chooses them; any other ":" is the file's.
    if (const size_t colon = setting.rfind(':'); colon != std::string_view::npos) {
        if (const auto chosen = categoriesOf(setting.substr(colon + 1))) {
            bits = *chosen;
            setting = setting.substr(0, colon);
        }
    }
    if (setting == "stderr") {
        traceFile = stderr;
    } else {
        const std::string path(setting);
        traceFile = std::fopen(path.c_str(), "a");
        if (traceFile == nullptr) {
            std::fprintf(stderr, "brisk: BRISK_TRACE: cannot append to %s: %s\n", path.c_str(),
                         std::strerror(errno));
            return;
        }
    }
    traceCategories = bits;
}

}  // namespace brisk::platform

using namespace brisk::platform;

BOOL BriskTracing(BriskTraceCategory category) {
    if (category < BRISK_TRACE_COMM || category > BRISK_TRACE_DDE) return FALSE;
    return tracing(static_cast<Trace>(category)) ? TRUE : FALSE;
}

void BriskTrace(BriskTraceCategory category, const char* text) {
    if (BriskTracing(category) == FALSE || text == nullptr) return;
    trace(static_cast<Trace>(category), text);
}
