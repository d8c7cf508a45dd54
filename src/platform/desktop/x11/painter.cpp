#include "platform/desktop/x11/painter.h"

#include <algorithm>
#include <cmath>

#include "platform/windowing/controls.h"
#include "platform/windowing/focus.h"
#include "platform/windowing/gdi.h"
#include "platform/windowing/names.h"
#include "platform/windowing/resource_registry.h"
#include "platform/windowing/window_classes.h"
#include "platform/windowing/window_table.h"

namespace brisk::platform::x11 {

using windowing::Window;

namespace {

struct Colour {
    double r, g, b;
};

// The system colours.
constexpr Colour kBlack{0, 0, 0};
constexpr Colour kWhite{1, 1, 1};
constexpr Colour kFace{192 / 255.0, 192 / 255.0, 192 / 255.0};    // button face, scroll bar
constexpr Colour kShadow{128 / 255.0, 128 / 255.0, 128 / 255.0};  // button shadow, grey frame
constexpr Colour kHighlight{0, 0, 128 / 255.0};                   // a selected line
constexpr Colour kGreyText = kShadow;

using windowing::kScrollBarSize;
constexpr double kTextInset = 2;  // a list line's text from the list's left edge
constexpr double kIconScale = 2;  // icons are drawn at twice their resource size

void setColour(cairo_t* cr, const Colour& c) { cairo_set_source_rgb(cr, c.r, c.g, c.b); }

void fill(cairo_t* cr, const Box& box, const Colour& c) {
    setColour(cr, c);
    cairo_rectangle(cr, box.x, box.y, box.width, box.height);
    cairo_fill(cr);
}

// A one-pixel outline just inside the box.
void outline(cairo_t* cr, const Box& box, const Colour& c) {
    setColour(cr, c);
    cairo_set_line_width(cr, 1);
    cairo_rectangle(cr, box.x + 0.5, box.y + 0.5, box.width - 1, box.height - 1);
    cairo_stroke(cr);
}

void dottedOutline(cairo_t* cr, const Box& box) {
    cairo_save(cr);
    const double dash = 1;
    cairo_set_dash(cr, &dash, 1, 0);
    outline(cr, box, kBlack);
    cairo_restore(cr);
}

// The raised edge of a button or a scroll bar part: light above and left, shadow below and
// right, `depth` pixels of shadow.
void bevel(cairo_t* cr, const Box& b, int depth) {
    fill(cr, Box{b.x, b.y, b.width, 1}, kWhite);
    fill(cr, Box{b.x, b.y, 1, b.height}, kWhite);
    for (int i = 0; i < depth; ++i) {
        fill(cr, Box{b.x + i, b.y + b.height - 1 - i, b.width - i, 1}, kShadow);
        fill(cr, Box{b.x + b.width - 1 - i, b.y + i, 1, b.height - i}, kShadow);
    }
}

Colour paletteColour(char key) {
    switch (key) {
        case 'w':
            return kWhite;
        case '.':
            return kShadow;
        case 'l':
            return kFace;
        case 'r':
            return {1, 0, 0};
        case 'g':
            return {0, 128 / 255.0, 0};
        case 'y':
            return {1, 1, 0};
        case 'u':
            return {0, 0, 1};
        case 'n':
            return kHighlight;
        case 'c':
            return {0, 1, 1};
        case 'm':
            return {1, 0, 1};
        default:
            return kBlack;  // 'b' and any key without a colour of its own
    }
}

void paintIcon(cairo_t* cr, HICON icon, const Box& box) {
    const IconResource* picture = windowing::iconResource(icon);
    if (picture == nullptr) return;
    for (int16_t row = 0; row < picture->height; ++row) {
        const char* pixels = picture->rows[row];
        for (int16_t column = 0; column < picture->width && pixels[column] != '\0'; ++column) {
            if (pixels[column] == ' ') continue;
            fill(cr,
                 Box{box.x + column * kIconScale, box.y + row * kIconScale, kIconScale, kIconScale},
                 paletteColour(pixels[column]));
        }
    }
}

void paintStatic(cairo_t* cr, const Window& control, const Box& box) {
    constexpr DWORD kTypeMask = 0x000F;
    const DWORD type = control.style & kTypeMask;
    if (type == SS_GRAYFRAME) {
        outline(cr, box, kShadow);
        return;
    }
    if (type == SS_ICON) {
        paintIcon(cr, control.icon, box);
        return;
    }
    TextStyle style;
    style.align = type == SS_CENTER ? Align::Centre : type == SS_RIGHT ? Align::Right : Align::Left;
    style.wrap = true;
    style.mnemonic = true;
    setColour(cr, control.enabledBit() ? kBlack : kGreyText);
    drawText(cr, control.text, box, style);
}

void paintButton(cairo_t* cr, const Window& control, const Box& box) {
    constexpr DWORD kTypeMask = 0x000F;
    ButtonLook look;
    look.isDefault = (control.style & kTypeMask) == BS_DEFPUSHBUTTON;
    look.focused = windowing::focusWindow() == control.handle;
    look.pressed = control.buttonPressed;
    look.enabled = windowing::isEnabledChain(control.handle);
    paintPushButton(cr, box, control.text, look);
}

void arrow(cairo_t* cr, const Box& b, int direction) {
    // 0 up, 1 down, 2 left, 3 right: a small black triangle in the middle.
    const double cx = b.x + b.width / 2, cy = b.y + b.height / 2, s = 3;
    setColour(cr, kBlack);
    switch (direction) {
        case 0:
            cairo_move_to(cr, cx - s - 1, cy + s / 2 + 1);
            cairo_line_to(cr, cx + s + 1, cy + s / 2 + 1);
            cairo_line_to(cr, cx, cy - s / 2 - 2);
            break;
        case 1:
            cairo_move_to(cr, cx - s - 1, cy - s / 2 - 1);
            cairo_line_to(cr, cx + s + 1, cy - s / 2 - 1);
            cairo_line_to(cr, cx, cy + s / 2 + 2);
            break;
        case 2:
            cairo_move_to(cr, cx + s / 2 + 1, cy - s - 1);
            cairo_line_to(cr, cx + s / 2 + 1, cy + s + 1);
            cairo_line_to(cr, cx - s / 2 - 2, cy);
            break;
        default:
            cairo_move_to(cr, cx - s / 2 - 1, cy - s - 1);
            cairo_line_to(cr, cx - s / 2 - 1, cy + s + 1);
            cairo_line_to(cr, cx + s / 2 + 2, cy);
            break;
    }
    cairo_close_path(cr);
    cairo_fill(cr);
}

void raisedPart(cairo_t* cr, const Box& b, bool pressed = false) {
    fill(cr, b, kFace);
    outline(cr, b, kBlack);
    if (pressed) {
        fill(cr, Box{b.x + 1, b.y + 1, b.width - 2, 1}, kShadow);
        fill(cr, Box{b.x + 1, b.y + 1, 1, b.height - 2}, kShadow);
    } else {
        bevel(cr, Box{b.x + 1, b.y + 1, b.width - 2, b.height - 2}, 1);
    }
}

// One scroll bar of a list box at the list's origin (x, y): arrows at both ends, the thumb
// where the layout has it, the part the mouse holds drawn pressed.
void scrollBar(cairo_t* cr, double x, double y, const windowing::ScrollBarBox& bar,
               const windowing::ScrollTracking& tracking) {
    using windowing::ScrollPart;
    const double s = windowing::kScrollBarSize;
    // Drawn one pixel longer at each end and one wider outwards, so that its outline lies on
    // the list's border and its arrows' outlines meet the lines.
    const Box whole = bar.vertical ? Box{x + bar.x, y + bar.y - 1, s + 1, bar.height + 2.0}
                                   : Box{x + bar.x - 1, y + bar.y, bar.width + 2.0, s + 1};
    fill(cr, whole, kFace);
    outline(cr, whole, kBlack);
    const double length = bar.vertical ? whole.height : whole.width;
    auto part = [&](double from, double size) {
        return bar.vertical ? Box{whole.x, whole.y + from, whole.width, size}
                            : Box{whole.x + from, whole.y, size, whole.height};
    };
    const bool held = tracking.part != ScrollPart::None && tracking.vertical == bar.vertical;
    const bool over = held && bar.partAt(tracking.pointer) == tracking.part;
    const Box first = part(0, s + 1), last = part(length - s - 1, s + 1);
    raisedPart(cr, first, over && tracking.part == ScrollPart::LineBack);
    raisedPart(cr, last, over && tracking.part == ScrollPart::LineForward);
    arrow(cr, first, bar.vertical ? 0 : 2);
    arrow(cr, last, bar.vertical ? 1 : 3);
    const int16_t thumb = bar.thumbStart();
    if (thumb < 0) return;
    if (over && tracking.part == ScrollPart::PageBack) {
        fill(cr, part(s + 1, thumb - s), kShadow);
    } else if (over && tracking.part == ScrollPart::PageForward) {
        fill(cr, part(thumb + s + 1, length - thumb - 2 * s - 2), kShadow);
    }
    raisedPart(cr, part(thumb, s + 2));
}

void paintListBox(cairo_t* cr, const Window& list, const Box& box) {
    const windowing::ListBoxState& state = list.list;
    const windowing::ListBoxLayout layout = windowing::listBoxLayout(list);
    const auto count = static_cast<int32_t>(state.lines.size());
    const double lineHeight = windowing::kLineHeight;
    const double inner = layout.border;
    fill(cr, box, kWhite);

    cairo_save(cr);
    cairo_rectangle(cr, box.x + inner, box.y + inner, layout.linesWidth, layout.linesHeight);
    cairo_clip(cr);
    const bool focused = windowing::focusWindow() == list.handle;
    TextStyle style;
    style.middle = true;
    for (int32_t line = state.top; line < count && line <= state.top + layout.rows; ++line) {
        // Lines sit where the list's hit test finds them (list_box_layout.h).
        const Box row{box.x + inner, box.y + inner + (line - state.top) * lineHeight,
                      static_cast<double>(layout.linesWidth), lineHeight};
        const bool selected = line == state.selection;
        if (selected) fill(cr, row, kHighlight);
        setColour(cr, selected ? kWhite : kBlack);
        drawText(cr, state.lines[static_cast<size_t>(line)],
                 Box{row.x + kTextInset - state.left, row.y, 1e6, row.height}, style);
        if (focused && line == state.caret) dottedOutline(cr, row);
    }
    cairo_restore(cr);

    if (layout.vertical.shown) scrollBar(cr, box.x, box.y, layout.vertical, state.tracking);
    if (layout.horizontal.shown) scrollBar(cr, box.x, box.y, layout.horizontal, state.tracking);
    if (layout.vertical.shown && layout.horizontal.shown) {
        fill(cr,
             Box{box.x + layout.vertical.x + 1, box.y + layout.horizontal.y + 1,
                 kScrollBarSize - 1.0, kScrollBarSize - 1.0},
             kFace);
    }
    if (inner > 0) outline(cr, box, kBlack);
}

void paintControl(cairo_t* cr, const Window& control, const Box& box) {
    const std::string& name = control.windowClass->name;
    if (windowing::sameNameIgnoringCase(name, "static")) {
        paintStatic(cr, control, box);
    } else if (windowing::sameNameIgnoringCase(name, "button")) {
        paintButton(cr, control, box);
    } else if (windowing::sameNameIgnoringCase(name, "listbox")) {
        paintListBox(cr, control, box);
    } else if ((control.style & WS_BORDER) != 0) {
        // A window of a program's own class: its frame; it would paint its inside itself.
        outline(cr, box, kBlack);
    }
}

// The children of a window, the bottom of the z-order first so that the top one ends up
// over the others; each clipped to its own rectangle.
void paintChildren(cairo_t* cr, const Window& parent, double originX, double originY) {
    for (auto it = parent.children.rbegin(); it != parent.children.rend(); ++it) {
        const Window* child = windowing::findWindow(*it);
        if (child == nullptr || !child->visibleBit()) continue;
        const Box box{originX + child->x, originY + child->y, static_cast<double>(child->width),
                      static_cast<double>(child->height)};
        cairo_save(cr);
        cairo_rectangle(cr, box.x, box.y, box.width, box.height);
        cairo_clip(cr);
        paintControl(cr, *child, box);
        cairo_restore(cr);
        paintChildren(cr, *child, box.x, box.y);
    }
}

Colour backgroundOf(const Window& window) {
    switch (windowing::stockObjectOf(window.windowClass->background)) {
        case LTGRAY_BRUSH:
            return kFace;
        case GRAY_BRUSH:
            return kShadow;
        case 3:
            return {64 / 255.0, 64 / 255.0, 64 / 255.0};  // DKGRAY_BRUSH
        case 4:
            return kBlack;  // BLACK_BRUSH
        default:
            return kWhite;  // WHITE_BRUSH, and the window colour when there is none
    }
}

}  // namespace

void paintBoxBackground(cairo_t* cr, const Box& box) {
    fill(cr, box, kWhite);
    outline(cr, box, kBlack);
}

void paintWindow(cairo_t* cr, HWND topLevel) {
    const Window* window = windowing::findWindow(topLevel);
    if (window == nullptr) return;
    const Box box{0, 0, static_cast<double>(window->width), static_cast<double>(window->height)};
    fill(cr, box, backgroundOf(*window));
    if (window->dialog != nullptr && (window->style & DS_MODALFRAME) != 0) {
        // The modal frame: a dark line round the dialog.
        outline(cr, box, kBlack);
    }
    paintChildren(cr, *window, 0, 0);
}

std::vector<uint32_t> iconImages(HICON icon) {
    const IconResource* picture = windowing::iconResource(icon);
    std::vector<uint32_t> images;
    if (picture == nullptr) return images;
    const auto channel = [](double v) { return static_cast<uint32_t>(std::lround(v * 255)); };
    for (const int scale : {1, static_cast<int>(kIconScale)}) {
        images.push_back(static_cast<uint32_t>(picture->width * scale));
        images.push_back(static_cast<uint32_t>(picture->height * scale));
        for (int y = 0; y < picture->height * scale; ++y) {
            const char* row = picture->rows[y / scale];
            bool ended = false;  // a row may end before the width: the rest is clear
            for (int x = 0; x < picture->width * scale; ++x) {
                const char key = ended ? ' ' : row[x / scale];
                ended = ended || key == '\0';
                if (ended || key == ' ') {
                    images.push_back(0);
                    continue;
                }
                const Colour c = paletteColour(key);
                images.push_back(0xFF000000u | channel(c.r) << 16 | channel(c.g) << 8 |
                                 channel(c.b));
            }
        }
    }
    return images;
}

void paintPushButton(cairo_t* cr, const Box& box, const std::string& text, const ButtonLook& look) {
    fill(cr, box, kFace);
    // The black edge with its corners cut; twice as thick on the default button.
    const int edge = look.isDefault ? 2 : 1;
    for (int i = 0; i < edge; ++i) {
        fill(cr, Box{box.x + 1, box.y + i, box.width - 2, 1}, kBlack);
        fill(cr, Box{box.x + 1, box.y + box.height - 1 - i, box.width - 2, 1}, kBlack);
        fill(cr, Box{box.x + i, box.y + 1, 1, box.height - 2}, kBlack);
        fill(cr, Box{box.x + box.width - 1 - i, box.y + 1, 1, box.height - 2}, kBlack);
    }
    const Box face{box.x + edge, box.y + edge, box.width - 2 * edge, box.height - 2 * edge};
    double shift = 0;
    if (look.pressed) {
        fill(cr, Box{face.x, face.y, face.width, 1}, kShadow);
        fill(cr, Box{face.x, face.y, 1, face.height}, kShadow);
        shift = 1;
    } else {
        bevel(cr, face, 2);
    }
    TextStyle style;
    style.align = Align::Centre;
    style.mnemonic = true;
    style.middle = true;
    setColour(cr, look.enabled ? kBlack : kGreyText);
    const Box label{face.x + shift, face.y + shift, face.width - 2, face.height - 2};
    drawText(cr, text, label, style);
    if (look.focused) {
        // Clear of the label's letters by a few pixels each way, inside the bevel.
        const Box extent = measureText(text, 0, true);
        const double w = std::min(extent.width + 10, face.width - 6);
        const double h = std::min(extent.height + 2, face.height - 4);
        dottedOutline(cr, Box{std::floor(face.x + shift + (face.width - w) / 2),
                              std::floor(face.y + shift + (face.height - h) / 2), w, h});
    }
}

void paintBoxIcon(cairo_t* cr, UINT icon, double x, double y) {
    const double c = 16;
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_select_font_face(cr, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    auto sign = [&](const char* glyph, const Colour& colour) {
        cairo_set_font_size(cr, 22);
        cairo_text_extents_t extents;
        cairo_text_extents(cr, glyph, &extents);
        setColour(cr, colour);
        cairo_move_to(cr, c - extents.width / 2 - extents.x_bearing,
                      c + 2 - extents.height / 2 - extents.y_bearing);
        cairo_show_text(cr, glyph);
    };
    switch (icon & MB_ICONMASK) {
        case MB_ICONHAND:  // a red stop sign with a white cross
            cairo_arc(cr, c, c, 15, 0, 2 * M_PI);
            setColour(cr, {1, 0, 0});
            cairo_fill_preserve(cr);
            setColour(cr, kBlack);
            cairo_stroke(cr);
            setColour(cr, kWhite);
            cairo_set_line_width(cr, 4);
            cairo_move_to(cr, c - 7, c - 7);
            cairo_line_to(cr, c + 7, c + 7);
            cairo_move_to(cr, c + 7, c - 7);
            cairo_line_to(cr, c - 7, c + 7);
            cairo_stroke(cr);
            break;
        case MB_ICONQUESTION:  // a question in a round white bubble
            cairo_arc(cr, c, c, 15, 0, 2 * M_PI);
            setColour(cr, kWhite);
            cairo_fill_preserve(cr);
            setColour(cr, kBlack);
            cairo_set_line_width(cr, 1.5);
            cairo_stroke(cr);
            sign("?", {0, 0, 1});
            break;
        case MB_ICONEXCLAMATION:  // a yellow warning triangle
            cairo_move_to(cr, c, 1);
            cairo_line_to(cr, 31, 30);
            cairo_line_to(cr, 1, 30);
            cairo_close_path(cr);
            setColour(cr, {1, 1, 0});
            cairo_fill_preserve(cr);
            setColour(cr, kBlack);
            cairo_set_line_width(cr, 1.5);
            cairo_stroke(cr);
            sign("!", kBlack);
            break;
        case MB_ICONASTERISK:  // information: a white "i" on blue
            cairo_arc(cr, c, c, 15, 0, 2 * M_PI);
            setColour(cr, {0, 0, 1});
            cairo_fill(cr);
            sign("i", kWhite);
            break;
        default:
            break;
    }
    cairo_restore(cr);
}

}  // namespace brisk::platform::x11
