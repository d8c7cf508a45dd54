#include "platform/windowing/list_box_scrolling.h"

#include <algorithm>

#include "platform/windowing/focus.h"
#include "platform/windowing/list_box_layout.h"
#include "platform/windowing/window_table.h"

namespace brisk::platform::windowing {
namespace {

// A line sideways is a System-font character; the wheel scrolls three lines a notch.
constexpr int32_t kSidewaysLine = 8;
constexpr int32_t kLinesPerNotch = 3;
// A held arrow or page area acts again after this, then at the faster cadence.
constexpr UINT kRepeatDelayMs = 400;
constexpr UINT kRepeatMs = 50;

void scrollTo(HWND handle, int32_t top, int32_t left) {
    Window* list = findWindow(handle);
    const ListBoxLayout layout = listBoxLayout(*list);
    top = std::clamp(top, 0, layout.vertical.range);
    left = std::clamp(left, 0, layout.horizontal.range);
    if (top == list->list.top && left == list->list.left) return;
    list->list.top = top;
    list->list.left = left;
    notifyChanged(handle);
}

ScrollBarBox barOf(const Window& list, bool vertical) {
    const ListBoxLayout layout = listBoxLayout(list);
    return vertical ? layout.vertical : layout.horizontal;
}

// The request a held part makes.
WPARAM requestOf(ScrollPart part) {
    switch (part) {
        case ScrollPart::LineBack:
            return SB_LINEUP;
        case ScrollPart::PageBack:
            return SB_PAGEUP;
        case ScrollPart::PageForward:
            return SB_PAGEDOWN;
        default:
            return SB_LINEDOWN;
    }
}

void sendScroll(HWND list, bool vertical, WPARAM request, int32_t position) {
    SendMessage(list, vertical ? WM_VSCROLL : WM_HSCROLL, request,
                MAKELPARAM(static_cast<WORD>(position), 0));
}

// The held arrow or page area acts once more, while the pointer is over it (a page area
// stops once the thumb has come to the pointer).
void stepHeldPart(HWND handle) {
    const Window* list = findWindow(handle);
    const ScrollTracking tracking = list->list.tracking;
    const ScrollBarBox bar = barOf(*list, tracking.vertical);
    if (bar.partAt(tracking.pointer) != tracking.part) return;
    sendScroll(handle, tracking.vertical, requestOf(tracking.part), 0);
}

}  // namespace

void scrollRequest(HWND handle, bool vertical, WPARAM request, WORD position) {
    const Window* list = findWindow(handle);
    const ListBoxLayout layout = listBoxLayout(*list);
    const ScrollBarBox& bar = vertical ? layout.vertical : layout.horizontal;
    const int32_t line = vertical ? 1 : kSidewaysLine;
    const int32_t page = vertical ? layout.rows : std::max<int32_t>(1, layout.linesWidth);
    int32_t at = bar.position;
    switch (request) {
        case SB_LINEUP:
            at -= line;
            break;
        case SB_LINEDOWN:
            at += line;
            break;
        case SB_PAGEUP:
            at -= page;
            break;
        case SB_PAGEDOWN:
            at += page;
            break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
            at = position;
            break;
        case SB_TOP:
            at = 0;
            break;
        case SB_BOTTOM:
            at = bar.range;
            break;
        default:
            return;  // SB_ENDSCROLL, and requests a list does not know
    }
    if (vertical) {
        scrollTo(handle, at, list->list.left);
    } else {
        scrollTo(handle, list->list.top, at);
    }
}

void scrollToTop(HWND handle, int32_t top) { scrollTo(handle, top, findWindow(handle)->list.left); }

void wheelTurned(HWND handle, int16_t distance) {
    int32_t notches = distance / WHEEL_DELTA;
    if (notches == 0 && distance != 0) notches = distance > 0 ? 1 : -1;
    const Window* list = findWindow(handle);
    scrollToTop(handle, list->list.top - notches * kLinesPerNotch);
}

bool scrollBarPressed(HWND handle, POINT point) {
    Window* list = findWindow(handle);
    const ListBoxLayout layout = listBoxLayout(*list);
    const ScrollBarBox* bar = layout.vertical.contains(point.x, point.y)     ? &layout.vertical
                              : layout.horizontal.contains(point.x, point.y) ? &layout.horizontal
                                                                             : nullptr;
    if (bar == nullptr) {
        // The square where the two bars meet takes a click as the bars do: no line has it.
        return layout.vertical.shown && layout.horizontal.shown && point.x >= layout.vertical.x &&
               point.y >= layout.horizontal.y;
    }
    ScrollTracking& tracking = list->list.tracking;
    tracking = ScrollTracking{};
    tracking.vertical = bar->vertical;
    tracking.pointer = bar->along(point.x, point.y);
    tracking.part = bar->partAt(tracking.pointer);
    if (tracking.part == ScrollPart::None) return true;
    SetCapture(handle);
    if (tracking.part == ScrollPart::Thumb) {
        tracking.grab = static_cast<int16_t>(tracking.pointer - bar->thumbStart());
        tracking.position = bar->position;
    } else {
        SetTimer(handle, kScrollRepeatTimer, kRepeatDelayMs, nullptr);
        stepHeldPart(handle);
    }
    notifyChanged(handle);
    return true;
}

void scrollBarDragged(HWND handle, POINT point) {
    Window* list = findWindow(handle);
    ScrollTracking& tracking = list->list.tracking;
    if (tracking.part == ScrollPart::None) return;
    const ScrollBarBox bar = barOf(*list, tracking.vertical);
    const int16_t pointer = bar.along(point.x, point.y);
    const bool wasOver = bar.partAt(tracking.pointer) == tracking.part;
    tracking.pointer = pointer;
    if (tracking.part != ScrollPart::Thumb) {
        // The pressed look follows the pointer on and off the part.
        if (wasOver != (bar.partAt(pointer) == tracking.part)) notifyChanged(handle);
        return;
    }
    const int32_t position = bar.positionForThumbAt(pointer - tracking.grab);
    if (position == tracking.position) return;
    tracking.position = position;
    sendScroll(handle, tracking.vertical, SB_THUMBTRACK, position);
}

void scrollBarReleased(HWND handle) {
    Window* list = findWindow(handle);
    const ScrollTracking tracking = list->list.tracking;
    list->list.tracking = ScrollTracking{};
    if (captureWindow() == handle) ReleaseCapture();
    if (tracking.part == ScrollPart::None) return;
    KillTimer(handle, kScrollRepeatTimer);
    if (tracking.part == ScrollPart::Thumb) {
        sendScroll(handle, tracking.vertical, SB_THUMBPOSITION, tracking.position);
    }
    if (findWindow(handle) == nullptr) return;
    sendScroll(handle, tracking.vertical, SB_ENDSCROLL, 0);
    notifyChanged(handle);
}

void scrollBarRepeat(HWND handle) {
    Window* list = findWindow(handle);
    ScrollTracking& tracking = list->list.tracking;
    if (tracking.part == ScrollPart::None || tracking.part == ScrollPart::Thumb) {
        KillTimer(handle, kScrollRepeatTimer);
        return;
    }
    // The button's release can no longer come (the capture went elsewhere, or a modal box
    // disabled the window): the bar lets go.
    if (captureWindow() != handle || !isEnabledChain(handle)) {
        KillTimer(handle, kScrollRepeatTimer);
        tracking = ScrollTracking{};
        notifyChanged(handle);
        return;
    }
    if (!tracking.repeating) {
        tracking.repeating = true;
        SetTimer(handle, kScrollRepeatTimer, kRepeatMs, nullptr);
    }
    stepHeldPart(handle);
}

void fitToWholeLines(Window& list) {
    if ((list.style & LBS_NOINTEGRALHEIGHT) != 0) return;
    const int16_t shown = list.height;
    list.height = list.list.askedHeight;
    const ListBoxLayout layout = listBoxLayout(list);
    const int32_t frame = 2 * layout.border + (layout.horizontal.shown ? kScrollBarSize : 0);
    list.height = static_cast<int16_t>(
        std::min<int32_t>(list.list.askedHeight, frame + layout.rows * kLineHeight));
    if (list.height < frame + kLineHeight) list.height = list.list.askedHeight;
    if (list.height != shown) notifyChanged(list.handle);
}

}  // namespace brisk::platform::windowing
