// The X11 desktop's entry points in a build without it (XCB, cairo or pango were missing):
// it cannot be had, and says so.
#ifndef BRISK_HAVE_X11
#include <brisklane/x11_desktop.hpp>

namespace brisk {

bool useX11Desktop(PlatformConfig&, std::string& error, std::shared_ptr<Desktop>) {
    error = "this build of Brisklane has no X11 desktop (XCB, cairo or pango were missing)";
    return false;
}

}  // namespace brisk
#endif
