// The module's entry: making the X11 desktop for a system's configuration. The platform
// loads the module and calls it by name when the X11 desktop is chosen.
#include <brisklane/x11_desktop.hpp>

#include "platform/desktop/x11/x11_desktop.h"
#include "platform/desktop/x11_module.h"

extern "C" __attribute__((visibility("default"))) bool brisk_x11_use_desktop(
    brisk::PlatformConfig& config, std::string& error, std::shared_ptr<brisk::Desktop> beside) {
    std::unique_ptr<brisk::platform::x11::Connection> connection =
        brisk::platform::x11::Connection::open(error);
    if (connection == nullptr) return false;
    auto desktop = std::make_shared<brisk::platform::x11::X11Desktop>(std::move(connection),
                                                                      std::move(beside));
    config.screenWidth = desktop->screenWidth();
    config.screenHeight = desktop->screenHeight();
    config.desktop = std::move(desktop);
    return true;
}

// The entry has the type the platform calls it by.
[[maybe_unused]] constexpr brisk::platform::X11ModuleEntry kEntry = &brisk_x11_use_desktop;
