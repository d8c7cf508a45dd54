// The resources modules register: dialog templates and icons, by instance and name.
#pragma once

#include <brisklane/platform.h>

namespace brisk::platform::windowing {

const DialogTemplate* findDialogTemplate(HINSTANCE instance, const char* name);
void resetResources();

}  // namespace brisk::platform::windowing
