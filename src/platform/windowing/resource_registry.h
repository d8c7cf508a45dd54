// The resources modules register: dialog templates and icons, by instance and name.
#pragma once

#include <brisklane/platform.h>

#include <optional>
#include <string>

#include "platform/module_api.h"

namespace brisk::platform::windowing {

struct FoundTemplate {
    const DialogTemplate* dialog;
    std::string name;  // as registered
};
// The template of that name, without regard to case; nullopt when there is none.
std::optional<FoundTemplate> findDialogTemplate(HINSTANCE instance, const char* name);
// The picture of an icon a module registered; nullptr for a system icon or no icon.
BRISK_MODULE_API const IconResource* iconResource(HICON icon);
void resetResources();

}  // namespace brisk::platform::windowing
