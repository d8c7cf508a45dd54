#include <brisklane/console_desktop.hpp>
#include <brisklane/x11_desktop.hpp>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/system.h"

namespace brisk::platform {

void desktopFromEnvironment(PlatformConfig& config) {
    const char* value = std::getenv("BRISK_DESKTOP");
    const std::string name = value == nullptr ? "" : value;
    if (name.empty() || name == "headless") return;
    if (name == "console") {
        config.desktop = std::make_shared<ConsoleDesktop>();
        return;
    }
    std::string error = "names no desktop (headless, console or x11)";
    if (name == "x11" && useX11Desktop(config, error)) return;
    std::fprintf(stderr, "brisk: BRISK_DESKTOP=%s: %s; using the headless desktop\n", name.c_str(),
                 error.c_str());
}

}  // namespace brisk::platform
