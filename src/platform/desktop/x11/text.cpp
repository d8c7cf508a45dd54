#include "platform/desktop/x11/text.h"

#include <pango/pangocairo.h>

#include <memory>

#include "platform/desktop/x11/code_page.h"

namespace brisk::platform::x11 {
namespace {

constexpr double kFontPixels = 12.0;

// The text without its '&' marks, and the byte range in it of the mnemonic character.
struct Mnemonic {
    std::string text;
    int start = -1;
    int end = -1;
};

Mnemonic stripMnemonic(const std::string& text) {
    Mnemonic out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) {
            ++i;
            if (text[i] != '&' && out.start < 0) out.start = static_cast<int>(out.text.size());
        }
        out.text += utf8FromWindows1252(std::string_view(text).substr(i, 1));
        if (out.start >= 0 && out.end < 0) out.end = static_cast<int>(out.text.size());
    }
    return out;
}

const PangoFontDescription* font() {
    static PangoFontDescription* const theFont = [] {
        PangoFontDescription* description = pango_font_description_from_string("Sans");
        pango_font_description_set_absolute_size(description, kFontPixels * PANGO_SCALE);
        return description;
    }();
    return theFont;
}

struct LayoutDeleter {
    void operator()(PangoLayout* layout) const { g_object_unref(layout); }
};
using Layout = std::unique_ptr<PangoLayout, LayoutDeleter>;

Layout makeLayout(cairo_t* cr, const std::string& text, int width, const TextStyle& style) {
    Layout layout(pango_cairo_create_layout(cr));
    pango_layout_set_font_description(layout.get(), font());
    if (style.mnemonic) {
        const Mnemonic stripped = stripMnemonic(text);
        pango_layout_set_text(layout.get(), stripped.text.c_str(), -1);
        if (stripped.start >= 0) {
            PangoAttrList* attributes = pango_attr_list_new();
            PangoAttribute* underline = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
            underline->start_index = static_cast<guint>(stripped.start);
            underline->end_index = static_cast<guint>(stripped.end);
            pango_attr_list_insert(attributes, underline);
            pango_layout_set_attributes(layout.get(), attributes);
            pango_attr_list_unref(attributes);
        }
    } else {
        pango_layout_set_text(layout.get(), utf8FromWindows1252(text).c_str(), -1);
    }
    if (width > 0) {
        pango_layout_set_width(layout.get(), width * PANGO_SCALE);
        pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
    }
    const PangoAlignment align = style.align == Align::Left     ? PANGO_ALIGN_LEFT
                                 : style.align == Align::Centre ? PANGO_ALIGN_CENTER
                                                                : PANGO_ALIGN_RIGHT;
    pango_layout_set_alignment(layout.get(), align);
    return layout;
}

}  // namespace

void drawText(cairo_t* cr, const std::string& text, const Box& box, const TextStyle& style) {
    if (text.empty() || box.width <= 0 || box.height <= 0) return;
    cairo_save(cr);
    cairo_rectangle(cr, box.x, box.y, box.width, box.height);
    cairo_clip(cr);
    // Without wrapping the text stays on one line; alignment needs the box's width all the
    // same, so a line wider than the box is cut at the box's edge.
    const Layout layout = makeLayout(cr, text, style.wrap ? static_cast<int>(box.width) : 0, style);
    int width = 0, height = 0;
    pango_layout_get_pixel_size(layout.get(), &width, &height);
    double x = box.x;
    if (!style.wrap) {
        if (style.align == Align::Centre) x += (box.width - width) / 2;
        if (style.align == Align::Right) x += box.width - width;
    }
    const double y = style.middle ? box.y + (box.height - height) / 2 : box.y;
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout.get());
    cairo_restore(cr);
}

Box measureText(const std::string& text, int wrapWidth, bool mnemonic) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(surface);
    TextStyle style;
    style.wrap = wrapWidth > 0;
    style.mnemonic = mnemonic;
    int width = 0, height = 0;
    {
        const Layout layout = makeLayout(cr, text, wrapWidth, style);
        pango_layout_get_pixel_size(layout.get(), &width, &height);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return Box{0, 0, static_cast<double>(width), static_cast<double>(height)};
}

}  // namespace brisk::platform::x11
