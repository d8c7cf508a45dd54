// Making the X11 desktop for a system's configuration.
#include <brisklane/x11_desktop.hpp>

#include "platform/desktop/x11/x11_desktop.h"

namespace brisk {

bool useX11Desktop(PlatformConfig& config, std::string& error, std::shared_ptr<Desktop> beside) {
    std::unique_ptr<platform::x11::Connection> connection = platform::x11::Connection::open(error);
    if (connection == nullptr) return false;
    auto desktop =
        std::make_shared<platform::x11::X11Desktop>(std::move(connection), std::move(beside));
    config.screenWidth = desktop->screenWidth();
    config.screenHeight = desktop->screenHeight();
    config.desktop = std::move(desktop);
    return true;
}

}  // namespace brisk
