// The dialog template ERROR_COUNT: the line-error counts in two grey frames, "Errors" on
// the left and "Events" on the right, with OK and Zero.
#include "library/resources/control_ids.h"
#include "library/resources/library_resources.h"

namespace brisk::resources {
namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kRightText = kChild | SS_RIGHT | WS_GROUP;
constexpr DWORD kLeftText = kChild | SS_LEFT | WS_GROUP;
constexpr DWORD kFrame = kChild | SS_GRAYFRAME;

// clang-format off
constexpr DialogControl kControls[] = {
    {"static", "Mode not supp:", -1, kRightText, 18, 19, 51, 8},
    {"static", "Break conditions:", -1, kRightText, 10, 30, 59, 7},
    {"static", "CTS Timedout:", -1, kRightText, 145, 51, 51, 8},
    {"static", "DSR Timedout:", -1, kRightText, 145, 61, 51, 8},
    {"static", "Framing Errors:", -1, kRightText, 17, 40, 52, 8},
    {"static", "Overruns:", -1, kRightText, 143, 19, 53, 8},
    {"static", "Receive Queue Overflow:", -1, kRightText, 112, 30, 84, 8},
    {"static", "Parity Errors:", -1, kRightText, 22, 51, 47, 8},
    {"static", "Transmit Queue Full:", -1, kRightText, 125, 40, 71, 9},
    {"static", "999999", kModeNotSupportedCount, kRightText, 72, 19, 24, 8},
    {"static", "999999", kBreakCount, kRightText, 72, 30, 24, 8},
    {"static", "999999", kCtsTimeoutCount, kRightText, 199, 51, 24, 8},
    {"static", "999999", kDsrTimeoutCount, kRightText, 199, 61, 24, 8},
    {"static", "999999", kFramingCount, kRightText, 72, 40, 24, 8},
    {"static", "999999", kOverrunCount, kRightText, 199, 19, 24, 8},
    {"static", "999999", kReceiveOverflowCount, kRightText, 199, 30, 24, 8},
    {"static", "999999", kParityCount, kRightText, 72, 51, 24, 8},
    {"static", "999999", kTransmitFullCount, kRightText, 199, 40, 24, 8},
    {"static", "Errors", -1, kLeftText, 22, 4, 27, 8},
    {"static", "", -1, kFrame, 9, 13, 93, 63},
    {"button", "&OK", IDOK, kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, 76, 84, 35, 12},
    {"button", "&Zero", kZeroButton, kChild | BS_PUSHBUTTON | WS_TABSTOP, 114, 84, 35, 12},
    {"static", "KWTALKER", -1, kChild | SS_ICON, 10, 79, 18, 20},
    {"static", "", -1, kFrame, 109, 13, 122, 63},
    {"static", "Events", -1, kLeftText, 122, 4, 27, 8},
};

constexpr DialogTemplate kErrorCount = {
    "Communication Errors",
    WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_MODALFRAME | DS_SETFONT,
    40, 35, 236, 102,
    "System", 8,
    kControls, static_cast<int16_t>(sizeof kControls / sizeof kControls[0]),
};
// clang-format on

}  // namespace

void registerErrorCountDialog(HINSTANCE instance) {
    RegisterDialogTemplate(instance, "ERROR_COUNT", &kErrorCount);
}
}  // namespace brisk::resources
