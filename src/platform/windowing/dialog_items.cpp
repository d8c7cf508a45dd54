// The controls of a dialog by id: their texts and numbers.
#include <cctype>
#include <charconv>
#include <optional>
#include <string>

#include "platform/system.h"
#include "platform/windowing/window_table.h"

using namespace brisk::platform::windowing;

namespace {

// The number a text holds: leading blanks, an optional minus sign (signed only), then
// decimal digits up to the end. Empty when it holds none or it does not fit.
std::optional<int32_t> parseNumber(const std::string& text, bool isSigned) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (isSigned && i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
    }
    if (i == text.size()) return std::nullopt;
    int32_t value = 0;
    for (; i < text.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
        value = value * 10 + (text[i] - '0');
        if (value > 65535) return std::nullopt;
    }
    if (negative) value = -value;
    const bool fits = isSigned ? value >= -32768 && value <= 32767 : value <= 65535;
    if (!fits) return std::nullopt;
    return value;
}

}  // namespace

HWND GetDlgItem(HWND dialog, int16_t id) {
    brisk::platform::ensureStarted();
    const Window* window = findWindow(dialog);
    if (window == nullptr) return 0;
    for (const HWND child : window->children) {
        if (findWindow(child)->id == id) return child;
    }
    return 0;
}

void SetDlgItemText(HWND dialog, int16_t id, const char* text) {
    brisk::platform::ensureStarted();
    const HWND item = GetDlgItem(dialog, id);
    if (item != 0) SetWindowText(item, text);
}

void SetDlgItemInt(HWND dialog, int16_t id, UINT value, BOOL isSigned) {
    brisk::platform::ensureStarted();
    // A transfer sets its block count with every block: no formatted print for it.
    char text[8];
    const std::to_chars_result end = isSigned != FALSE
                                         ? std::to_chars(text, text + sizeof text - 1, static_cast<int16_t>(value))
                                         : std::to_chars(text, text + sizeof text - 1, static_cast<UINT>(value));
    *end.ptr = '\0';
    SetDlgItemText(dialog, id, text);
}

int16_t GetDlgItemText(HWND dialog, int16_t id, char* buffer, int16_t size) {
    brisk::platform::ensureStarted();
    const HWND item = GetDlgItem(dialog, id);
    if (item == 0) {
        if (buffer != nullptr && size > 0) buffer[0] = '\0';
        return 0;
    }
    return GetWindowText(item, buffer, size);
}

UINT GetDlgItemInt(HWND dialog, int16_t id, BOOL* translated, BOOL isSigned) {
    brisk::platform::ensureStarted();
    const HWND item = GetDlgItem(dialog, id);
    std::optional<int32_t> value;
    if (item != 0) {
        std::string text(static_cast<size_t>(GetWindowTextLength(item)) + 1, '\0');
        text.resize(static_cast<size_t>(
            GetWindowText(item, text.data(), static_cast<int16_t>(text.size()))));
        value = parseNumber(text, isSigned != FALSE);
    }
    if (translated != nullptr) *translated = value ? TRUE : FALSE;
    return value ? static_cast<UINT>(*value) : 0;
}
