// How a list box scrolls: the scroll requests, its scroll bars under the mouse (with the
// repeat of a held arrow or page area on a timer of the list's own), the wheel, and the cut
// of its height to whole lines.
#pragma once

#include "platform/windowing/window.h"

namespace brisk::platform::windowing {

// WM_VSCROLL (vertical) or WM_HSCROLL with `request` (SB_...) and, for the thumb, `position`.
void scrollRequest(HWND list, bool vertical, WPARAM request, WORD position);
// Scrolls to `top` (kept within the lines) without moving sideways.
void scrollToTop(HWND list, int32_t top);
void wheelTurned(HWND list, int16_t distance);

// A left button press at a point of the list: true when it is on a scroll bar, which then
// holds the mouse until the button is let go.
bool scrollBarPressed(HWND list, POINT point);
void scrollBarDragged(HWND list, POINT point);
void scrollBarReleased(HWND list);
// The list's repeat timer ticked.
void scrollBarRepeat(HWND list);
constexpr UINT kScrollRepeatTimer = 1;

// Without LBS_NOINTEGRALHEIGHT: the height cut to whole lines of the height asked for.
void fitToWholeLines(Window& list);

}  // namespace brisk::platform::windowing
