// The list box: lines of text, at most LB_MAXLINES, appended or kept sorted; a caret and a
// single selection moved by the mouse and the keys; notifications to the parent. How it
// scrolls is in list_box_scrolling.cpp.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/system.h"
#include "platform/windowing/controls.h"
#include "platform/windowing/list_box_scrolling.h"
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
    fitToWholeLines(list);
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
    ListBoxState& state = list->list;
    const int32_t top = state.top, caret = state.caret;
    state.caret = line;
    scrollIntoView(*list, line);
    const bool changed = state.selection != line;
    state.selection = line;
    if (changed || state.top != top || state.caret != caret) notifyChanged(handle);
    if (changed) notifyParent(*list, LBN_SELCHANGE);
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
    if (key == VK_LEFT || key == VK_RIGHT) {
        scrollRequest(handle, false, key == VK_LEFT ? SB_LINELEFT : SB_LINERIGHT, 0);
        return;
    }
    const int32_t count = lineCount(*list);
    if (count == 0) return;
    int32_t target = list->list.caret;
    // A page moves the caret to the line that ends the one in view, keeping one line of it.
    const int32_t page = std::max(1, listBoxLayout(*list).rows - 1);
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
        case VK_PRIOR:
            target -= page;
            break;
        case VK_NEXT:
            target += page;
            break;
        default:
            return;
    }
    select(handle, std::clamp(target, 0, count - 1));
}

// A press of the left button: the scroll bars take it, else it selects the line under it.
void leftButton(HWND handle, LPARAM point, bool isDouble) {
    const POINT at{static_cast<int16_t>(LOWORD(point)), static_cast<int16_t>(HIWORD(point))};
    if (scrollBarPressed(handle, at)) return;
    Window* list = findWindow(handle);
    const ListBoxLayout layout = listBoxLayout(*list);
    if (!layout.inLines(at.x, at.y)) return;
    if (isDouble) {
        notifyParent(*list, LBN_DBLCLK);
        return;
    }
    const int32_t line = list->list.top + (at.y - layout.border) / kLineHeight;
    if (line < lineCount(*list)) select(handle, line);
    SetFocus(handle);
}

}  // namespace

LRESULT listBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* list = findWindow(window);
    switch (message) {
        case LB_ADDSTRING:
            return addString(*list, lParam);
        case LB_RESETCONTENT: {
            // The scroll width and the height asked for stay what they were set to.
            ListBoxState emptied;
            emptied.horizontalExtent = list->list.horizontalExtent;
            emptied.askedHeight = list->list.askedHeight;
            list->list = emptied;
            fitToWholeLines(*list);
            notifyChanged(window);
            return 0;
        }
        case LB_SETHORIZONTALEXTENT:
            list->list.horizontalExtent = wParam;
            fitToWholeLines(*list);
            scrollRequest(window, false, SB_THUMBPOSITION, static_cast<WORD>(list->list.left));
            notifyChanged(window);
            return 0;
        case LB_GETTOPINDEX:
            return list->list.top;
        case LB_SETTOPINDEX:
            if (wParam >= list->list.lines.size()) return LB_ERR;
            scrollToTop(window, wParam);
            return 0;
        case WM_CREATE:
            list->list.askedHeight = list->height;
            fitToWholeLines(*list);
            return 0;
        case WM_SIZE:
            list->list.askedHeight = static_cast<int16_t>(HIWORD(lParam));
            fitToWholeLines(*list);
            return 0;
        case WM_VSCROLL:
        case WM_HSCROLL:
            scrollRequest(window, message == WM_VSCROLL, wParam, LOWORD(lParam));
            return 0;
        case WM_MOUSEWHEEL:
            wheelTurned(window, static_cast<int16_t>(wParam));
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
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            leftButton(window, lParam, message == WM_LBUTTONDBLCLK);
            return 0;
        case WM_MOUSEMOVE:
            scrollBarDragged(window, POINT{static_cast<int16_t>(LOWORD(lParam)),
                                           static_cast<int16_t>(HIWORD(lParam))});
            return 0;
        case WM_LBUTTONUP:
            scrollBarReleased(window);
            return 0;
        case WM_TIMER:
            if (wParam == kScrollRepeatTimer) scrollBarRepeat(window);
            return 0;
        case WM_KEYDOWN:
            keyDown(window, wParam);
            return 0;
        default:
            return DefWindowProc(window, message, wParam, lParam);
    }
}

}  // namespace brisk::platform::windowing
