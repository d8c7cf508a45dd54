// DIALING_DIALOG: the "Dialing Number..." box that shows the dial text, the port and the
// seconds left, with a Cancel button.
#include <brisklane/platform.h>

#include "library/resources/control_ids.h"
#include "library/resources/library_resources.h"

namespace brisk::resources {

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

const DialogControl kControls[] = {
    {"static", "Dialing:", -1, kChild | SS_CENTER, 2, 10, 137, 8},
    {"static", "NUMBER", kNumberField, kChild | SS_CENTER | WS_GROUP | WS_TABSTOP, 3, 21, 137, 8},
    {"static", "Port:", -1, kChild | SS_CENTER, 44, 31, 50, 8},
    {"static", "COM", kPortField, kChild | SS_CENTER | WS_GROUP | WS_TABSTOP, 52, 41, 37, 8},
    {"static", "Remaining:", -1, kChild | SS_LEFT | WS_GROUP, 42, 51, 38, 8},
    {"static", "COUNT", kCountdownField, kChild | SS_LEFT | WS_GROUP | WS_TABSTOP, 83, 51, 24, 8},
    {"static", "", -1, kChild | SS_GRAYFRAME, 17, 6, 105, 56},
    {"button", "&Cancel", IDCANCEL, kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, 57, 69, 35, 12},
    {"static", "KWTALKER", -1, kChild | SS_ICON, 17, 64, 18, 20},
};

const DialogTemplate kDialingDialog = {
    "Dialing Number...",
    WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_MODALFRAME,
    85,
    55,
    142,
    85,
    "System",
    8,
    kControls,
    static_cast<int16_t>(sizeof kControls / sizeof kControls[0]),
};

}  // namespace

void registerDialingDialog(HINSTANCE instance) {
    RegisterDialogTemplate(instance, "DIALING_DIALOG", &kDialingDialog);
}

}  // namespace brisk::resources
