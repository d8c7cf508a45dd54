// The C face of platform control: each call hands over to the C++ services of the same name.
#include <brisklane/console_desktop.hpp>
#include <brisklane/platform_control.h>
#include <brisklane/platform_control.hpp>
#include <brisklane/x11_desktop.hpp>

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

using namespace brisk;

namespace {

// Copies `text` into a caller's buffer of `size` bytes, cut and NUL-terminated.
void copyOut(const std::string& text, char* buffer, int size) {
    if (buffer == nullptr || size <= 0) return;
    size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

}  // namespace

int BriskPlatformStart(const BriskPlatformConfig* config) {
    PlatformConfig cxx;
    if (config == nullptr) {
        platformStart(cxx);
        return 0;
    }
    if (config->clock != BRISK_CLOCK_REAL && config->clock != BRISK_CLOCK_VIRTUAL) return -1;
    if (config->screenWidth < 0 || config->screenHeight < 0) return -1;
    cxx.clock = static_cast<ClockKind>(config->clock);
    cxx.virtualStart = config->virtualStart;
    if (config->screenWidth > 0) cxx.screenWidth = config->screenWidth;
    if (config->screenHeight > 0) cxx.screenHeight = config->screenHeight;
    switch (config->desktop) {
        case BRISK_DESKTOP_HEADLESS:
            break;
        case BRISK_DESKTOP_CONSOLE:
            cxx.desktop = std::make_shared<ConsoleDesktop>();
            break;
        case BRISK_DESKTOP_X11: {
            std::string error;
            if (!useX11Desktop(cxx, error)) {
                std::fprintf(stderr, "brisk: %s\n", error.c_str());
                return -1;
            }
            if (config->screenWidth > 0) cxx.screenWidth = config->screenWidth;
            if (config->screenHeight > 0) cxx.screenHeight = config->screenHeight;
            break;
        }
        default:
            return -1;
    }
    platformStart(cxx);
    return 0;
}

void BriskPlatformStop(void) { platformStop(); }

void BriskAdvanceVirtualTime(uint32_t ms) { advanceVirtualTime(ms); }

uint64_t BriskPlatformMicros(void) { return platformMicros(); }

void BriskScriptAnswer(int16_t answer, uint32_t holdMs) {
    if (HeadlessDesktop* desktop = headless()) desktop->scriptAnswer({answer, holdMs});
}

int BriskMessageBoxCount(void) {
    HeadlessDesktop* desktop = headless();
    return desktop == nullptr ? 0 : static_cast<int>(desktop->boxes().size());
}

BOOL BriskMessageBoxAt(int index, char* text, int textSize, char* caption, int captionSize,
                       UINT* style, int16_t* answer) {
    HeadlessDesktop* desktop = headless();
    if (desktop == nullptr || index < 0 || static_cast<size_t>(index) >= desktop->boxes().size())
        return FALSE;
    const MessageBoxRecord& box = desktop->boxes()[static_cast<size_t>(index)];
    copyOut(box.text, text, textSize);
    copyOut(box.caption, caption, captionSize);
    if (style != nullptr) *style = box.style;
    if (answer != nullptr) *answer = box.answer;
    return TRUE;
}

void BriskClearMessageBoxes(void) {
    if (HeadlessDesktop* desktop = headless()) desktop->clearBoxes();
}

void BriskInjectKey(WPARAM virtualKey, BOOL alt) { injectKey(virtualKey, alt != FALSE); }
void BriskInjectClick(HWND button) { injectClick(button); }
void BriskInjectListDoubleClick(HWND list, int16_t line) { injectListDoubleClick(list, line); }
void BriskInjectRightButton(HWND window, int16_t x, int16_t y) { injectRightButton(window, x, y); }
void BriskInjectMouse(HWND window, UINT message, WPARAM wParam, int16_t x, int16_t y) {
    injectMouse(window, message, wParam, x, y);
}
void BriskInjectMove(HWND window, int16_t x, int16_t y) { injectMove(window, x, y); }
void BriskInjectListKey(HWND list, WPARAM virtualKey) { injectListKey(list, virtualKey); }

int BriskListLineCount(HWND list) {
    std::optional<WindowInfo> info = windowInfo(list);
    if (!info || strcasecmp(info->className.c_str(), "listbox") != 0) return -1;
    return static_cast<int>(listLines(list).size());
}

int BriskListLine(HWND list, int line, char* buffer, int size) {
    if (BriskListLineCount(list) <= line || line < 0) return -1;
    const std::string text = listLines(list)[static_cast<size_t>(line)];
    copyOut(text, buffer, size);
    return static_cast<int>(text.size());
}

int BriskOutstandingBlocks(void) { return static_cast<int>(outstandingBlocks().size()); }
int BriskOutstandingAtoms(void) { return static_cast<int>(outstandingAtoms().size()); }

void BriskInjectFault(BriskFault fault, int count) { injectFault(static_cast<Fault>(fault), count); }
void BriskInjectFaultAfter(BriskFault fault, int skip, int count) {
    injectFaultAfter(static_cast<Fault>(fault), skip, count);
}
void BriskClearFaults(void) { clearFaults(); }

void BriskSetIoSpace(BriskIoSpace kind) { setIoSpace(static_cast<IoSpaceKind>(kind)); }
BOOL BriskNameIoPorts(const char* ranges, char* error, size_t errorSize) {
    std::string why = "no I/O ports named";
    if (ranges != nullptr && nameIoPorts(ranges, why)) return TRUE;
    if (error != nullptr && errorSize > 0) {
        const size_t length = std::min(why.size(), errorSize - 1);
        std::memcpy(error, why.data(), length);
        error[length] = '\0';
    }
    return FALSE;
}
void BriskIoSpaceSet(WORD address, BYTE value) { ioSpaceSet(address, value); }
BYTE BriskIoSpaceGet(WORD address) { return ioSpaceGet(address); }
