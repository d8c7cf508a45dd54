#include "platform/windowing/list_box_layout.h"

#include <algorithm>

namespace brisk::platform::windowing {

int16_t ScrollBarBox::thumbStart() const {
    const int32_t travel = length() - 3 * kScrollBarSize;
    if (travel < 0) return -1;
    const int32_t offset =
        range > 0 ? (travel * std::clamp(position, 0, range) + range / 2) / range : 0;
    return static_cast<int16_t>(kScrollBarSize + offset);
}

ScrollPart ScrollBarBox::partAt(int16_t at) const {
    if (at < 0 || at >= length()) return ScrollPart::None;
    if (at < kScrollBarSize) return ScrollPart::LineBack;
    if (at >= length() - kScrollBarSize) return ScrollPart::LineForward;
    const int16_t thumb = thumbStart();
    if (thumb < 0) return ScrollPart::None;
    if (at < thumb) return ScrollPart::PageBack;
    if (at < thumb + kScrollBarSize) return ScrollPart::Thumb;
    return ScrollPart::PageForward;
}

int32_t ScrollBarBox::positionForThumbAt(int32_t start) const {
    const int32_t travel = length() - 3 * kScrollBarSize;
    if (travel <= 0) return position;
    const int32_t offset = std::clamp(start - kScrollBarSize, 0, travel);
    return (offset * range + travel / 2) / travel;
}

ListBoxLayout listBoxLayout(const Window& list) {
    ListBoxLayout layout;
    layout.border = (list.style & WS_BORDER) != 0 ? 1 : 0;
    const int32_t innerWidth = std::max(0, list.width - 2 * layout.border);
    const int32_t innerHeight = std::max(0, list.height - 2 * layout.border);
    const auto count = static_cast<int32_t>(list.list.lines.size());
    const LRESULT extent = list.list.horizontalExtent;
    const bool canVertical = (list.style & WS_VSCROLL) != 0;
    const bool canHorizontal = (list.style & WS_HSCROLL) != 0;
    // Each bar takes room from the other's direction: the horizontal one can make the
    // vertical one needed, and the vertical one the horizontal one.
    bool horizontal = canHorizontal && extent > innerWidth;
    auto rowsWith = [&](bool bar) {
        return std::max(1, (innerHeight - (bar ? kScrollBarSize : 0)) / kLineHeight);
    };
    bool vertical = canVertical && count > rowsWith(horizontal);
    if (vertical && !horizontal) horizontal = canHorizontal && extent > innerWidth - kScrollBarSize;
    vertical = canVertical && count > rowsWith(horizontal);
    layout.rows = rowsWith(horizontal);
    layout.linesWidth =
        static_cast<int16_t>(std::max(0, innerWidth - (vertical ? kScrollBarSize : 0)));
    layout.linesHeight =
        static_cast<int16_t>(std::max(0, innerHeight - (horizontal ? kScrollBarSize : 0)));

    ScrollBarBox& v = layout.vertical;
    v.shown = vertical;
    v.vertical = true;
    v.x = static_cast<int16_t>(layout.border + layout.linesWidth);
    v.y = layout.border;
    v.width = kScrollBarSize;
    v.height = layout.linesHeight;
    v.range = std::max(0, count - layout.rows);
    v.position = list.list.top;

    ScrollBarBox& h = layout.horizontal;
    h.shown = horizontal;
    h.vertical = false;
    h.x = layout.border;
    h.y = static_cast<int16_t>(layout.border + layout.linesHeight);
    h.width = layout.linesWidth;
    h.height = kScrollBarSize;
    h.range = std::max<int32_t>(0, extent - layout.linesWidth);
    h.position = list.list.left;
    return layout;
}

void scrollIntoView(Window& list, int32_t line) {
    const int32_t visible = listBoxLayout(list).rows;
    ListBoxState& state = list.list;
    if (line < state.top) state.top = line;
    if (line >= state.top + visible) state.top = line - visible + 1;
}

POINT linePoint(const Window& list, int32_t line) {
    const ListBoxLayout layout = listBoxLayout(list);
    return POINT{static_cast<int16_t>(layout.border + layout.linesWidth / 2),
                 static_cast<int16_t>(layout.border + (line - list.list.top) * kLineHeight +
                                      kLineHeight / 2)};
}

}  // namespace brisk::platform::windowing
