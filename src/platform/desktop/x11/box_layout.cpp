#include "platform/desktop/x11/box_layout.h"

namespace brisk::platform::x11 {
namespace {

// The box types beyond OK, OK/Cancel and Yes/No, as the system numbers them.
constexpr UINT kAbortRetryIgnore = 2;
constexpr UINT kYesNoCancel = 3;
constexpr UINT kRetryCancel = 5;

}  // namespace

std::vector<BoxButton> boxButtons(UINT style) {
    switch (style & MB_TYPEMASK) {
        case MB_OKCANCEL:
            return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
        case kAbortRetryIgnore:
            return {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}};
        case kYesNoCancel:
            return {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
        case MB_YESNO:
            return {{IDYES, "&Yes"}, {IDNO, "&No"}};
        case kRetryCancel:
            return {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}};
        default:
            return {{IDOK, "OK"}};
    }
}

int16_t boxCloseAnswer(UINT style) {
    for (const BoxButton& button : boxButtons(style)) {
        if (button.answer == IDCANCEL) return IDCANCEL;
    }
    const UINT type = style & MB_TYPEMASK;
    return type == MB_OK || boxButtons(style).size() == 1 ? IDOK : 0;
}

ButtonPlace boxButtonPlace(int boxWidth, int boxHeight, int count, int index) {
    const int row = count * kBoxButtonWidth + (count - 1) * kBoxButtonGap;
    return ButtonPlace{(boxWidth - row) / 2 + index * (kBoxButtonWidth + kBoxButtonGap),
                       boxHeight - kBoxMargin - kBoxButtonHeight, kBoxButtonWidth,
                       kBoxButtonHeight};
}

}  // namespace brisk::platform::x11
