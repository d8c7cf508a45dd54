// What the platform and the X11 desktop's module agree on: the module's file, in a folder
// beside the platform library, and its one entry point, which does what useX11Desktop says.
#pragma once

#include <brisklane/platform_control.hpp>
#include <memory>
#include <string>

namespace brisk::platform {

using X11ModuleEntry = bool (*)(PlatformConfig&, std::string&, std::shared_ptr<Desktop>);

constexpr const char* kX11ModuleFolder = "brisklane";
constexpr const char* kX11ModuleName = "x11_desktop.so";
constexpr const char* kX11ModuleEntry = "brisk_x11_use_desktop";

}  // namespace brisk::platform
