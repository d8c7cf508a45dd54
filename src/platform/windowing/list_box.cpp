// The list box: lines of text, at most LB_MAXLINES, appended or kept sorted; a caret and a
// single selection moved by the mouse and the keys; notifications to the parent.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/system.h"
#include "platform/windowing/controls.h"
#include "platform/windowing/names.h"
#include "platform/windowing/window_table.h"

namespace brisk::platform::windowing {
namespace {

// WM_VKEYTOITEM answer: the parent did all there was to do.
constexpr LRESULT kParentHandledKey = -2;

void notifyParent(const Window& list, WORD code) {
    if ((list.style & LBS_NOTIFY) == 0) return;
    SendMessage(list.parent, WM_COMMAND, static_cast<WPARAM>(list.id),
                MAKELPARAM(list.handle, code));
}

int32_t lineCount(const Window& list) { return static_cast<int32_t>(list.list.lines.size()); }

bool lessIgnoringCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) <
               std::tolower(static_cast<unsigned char>(y));
    });
}

LRESULT addString(Window& list, LPARAM lParam) {
    const char* text = static_cast<const char*>(FarPointerAddress(lParam));
    if (text == nullptr) return LB_ERR;
    auto& lines = list.list.lines;
    if (lineCount(list) >= LB_MAXLINES) return LB_ERRSPACE;
    std::string line = text;
    auto at = lines.end();
    if ((list.style & LBS_SORT) != 0)
        at = std::upper_bound(lines.begin(), lines.end(), line, lessIgnoringCase);
    const auto index = static_cast<LRESULT>(at - lines.begin());
    lines.insert(at, line);
    desktop().listLineAdded(list.handle, line);
    return index;
}

LRESULT copyLine(const Window& list, WPARAM index, LPARAM lParam) {
    char* buffer = static_cast<char*>(FarPointerAddress(lParam));
    if (index >= list.list.lines.size() || buffer == nullptr) return LB_ERR;
    const std::string& line = list.list.lines[index];
    std::memcpy(buffer, line.c_str(), line.size() + 1);
    return static_cast<LRESULT>(line.size());
}

// Moves the caret and the selection to a line; LBN_SELCHANGE when the selection changed.
void select(HWND handle, int32_t line) {
    Window* list = findWindow(handle);
    list->list.caret = line;
    scrollIntoView(*list, line);
    if (list->list.selection == line) return;
    list->list.selection = line;
    notifyChanged(handle);
    notifyParent(*list, LBN_SELCHANGE);
}

void keyDown(HWND handle, WPARAM key) {
    Window* list = findWindow(handle);
    if ((list->style & LBS_WANTKEYBOARDINPUT) != 0) {
        const LRESULT answer = SendMessage(list->parent, WM_VKEYTOITEM, key,
                                           MAKELPARAM(handle, static_cast<WORD>(list->list.caret)));
        list = findWindow(handle);
        if (list == nullptr || answer <= kParentHandledKey) return;
        if (answer >= 0)
            list->list.caret = std::min<int32_t>(answer, std::max(0, lineCount(*list) - 1));
    }
    const int32_t count = lineCount(*list);
    if (count == 0) return;
    int32_t target = list->list.caret;
    switch (key) {
        case VK_DOWN:
            ++target;
            break;
        case VK_UP:
            --target;
            break;
        case VK_HOME:
            target = 0;
            break;
        case VK_END:
            target = count - 1;
            break;
        default:
            return;
    }
    select(handle, std::clamp(target, 0, count - 1));
}

}  // namespace

void scrollIntoView(Window& list, int32_t line) {
    const int32_t visible = std::max(1, list.height / kLineHeight);
    ListBoxState& state = list.list;
    if (line < state.top) state.top = line;
    if (line >= state.top + visible) state.top = line - visible + 1;
}

LRESULT listBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* list = findWindow(window);
    switch (message) {
        case LB_ADDSTRING:
            return addString(*list, lParam);
        case LB_RESETCONTENT: {
            // The scroll width stays what it was set to.
            const LRESULT extent = list->list.horizontalExtent;
            list->list = ListBoxState{};
            list->list.horizontalExtent = extent;
            notifyChanged(window);
            return 0;
        }
        case LB_SETHORIZONTALEXTENT:
            list->list.horizontalExtent = wParam;
            notifyChanged(window);
            return 0;
        case LB_GETHORIZONTALEXTENT:
            return list->list.horizontalExtent;
        case LB_GETCOUNT:
            return lineCount(*list);
        case LB_GETTEXT:
            return copyLine(*list, wParam, lParam);
        case LB_GETTEXTLEN:
            return wParam < list->list.lines.size()
                       ? static_cast<LRESULT>(list->list.lines[wParam].size())
                       : LB_ERR;
        case WM_LBUTTONDOWN: {
            const int32_t line =
                list->list.top + static_cast<int16_t>(HIWORD(lParam)) / kLineHeight;
            if (line >= 0 && line < lineCount(*list)) select(window, line);
            SetFocus(window);
            return 0;
        }
        case WM_LBUTTONDBLCLK:
            notifyParent(*list, LBN_DBLCLK);
            return 0;
        case WM_KEYDOWN:
            keyDown(window, wParam);
            return 0;
        default:
            return DefWindowProc(window, message, wParam, lParam);
    }
}

}  // namespace brisk::platform::windowing
