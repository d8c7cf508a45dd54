// A client that never sets the platform up gets a loaded library with all its resources.
// These tests deliberately use no fixture: the system is the one started while the
// program was loaded.
#include <gtest/gtest.h>

#include <brisklane/platform.h>

namespace {

TEST(DefaultSystem, TheLibraryLoadedWithTheProgramHasItsIconAndEveryDialogTemplate) {
    const HINSTANCE library = GetModuleHandle("BRISKLANE");
    ASSERT_NE(library, 0);
    EXPECT_NE(LoadIcon(library, "KWTALKER"), 0);
    for (const char* name : {"ERROR_COUNT", "DIALING_DIALOG", "XMODEM"}) {
        const HWND dialog = CreateDialog(library, name, 0, [](HWND, UINT, WPARAM, LPARAM) -> BOOL {
            return FALSE;
        });
        EXPECT_NE(dialog, 0) << name;
        DestroyWindow(dialog);
    }
}

}  // namespace
