// The template "XMODEM": the modeless progress dialog of a file transfer. The texts of
// the controls that control_ids.h names are placeholders that the transfer replaces at once.
#include <brisklane/platform.h>

#include "library/resources/control_ids.h"
#include "library/resources/library_resources.h"

namespace {

using namespace brisk::resources;

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kText = kChild | WS_GROUP;

const DialogControl kControls[] = {
    {"static", "Filename:", -1, kText | SS_RIGHT, 55, 11, 33, 8},
    {"static", "Blocks Transfered:", -1, kText | SS_LEFT, 25, 41, 64, 8},
    {"static", "Retries:", -1, kText | SS_LEFT, 25, 54, 26, 8},
    {"static", "FILENAME", kFileItem, kText | SS_CENTER, 7, 23, 134, 8},
    {"static", "BLOCKS", kBlocksItem, kText | SS_LEFT, 90, 41, 34, 8},
    {"static", "ERNO", kRetriesItem, kText | SS_LEFT, 54, 54, 18, 8},
    {"static", "KWTALKER", -1, kChild | SS_ICON, 4, 84, 18, 20},
    {"button", "&Cancel", IDCANCEL, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 58, 88, 35, 12},
    {"static", "", -1, kChild | SS_GRAYFRAME, 3, 4, 142, 77},
    {"static", "Error Method:", -1, kText | SS_LEFT, 25, 66, 47, 8},
    {"static", "ERRRCHECK", kMethodItem, kText | SS_LEFT, 74, 66, 53, 8},
};

const DialogTemplate kXmodemDialog = {
    "",
    WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_MODALFRAME | DS_SETFONT | DS_NOIDLEMSG,
    36,
    51,
    149,
    107,
    "System",
    8,
    kControls,
    static_cast<int16_t>(sizeof kControls / sizeof kControls[0]),
};

}  // namespace

namespace brisk::resources {

void registerXmodemDialog(HINSTANCE instance) {
    RegisterDialogTemplate(instance, "XMODEM", &kXmodemDialog);
}

}  // namespace brisk::resources
