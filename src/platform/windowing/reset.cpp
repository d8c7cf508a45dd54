// A fresh windowing system: nothing of the one before is left.
#include "platform/desktop/desktop_in_force.h"
#include "platform/system.h"
#include "platform/windowing/far_pointers.h"
#include "platform/windowing/focus.h"
#include "platform/windowing/gdi.h"
#include "platform/windowing/input_queue.h"
#include "platform/windowing/message_queue.h"
#include "platform/windowing/resource_registry.h"
#include "platform/windowing/timers.h"
#include "platform/windowing/window_classes.h"
#include "platform/windowing/window_table.h"

namespace brisk::platform {

void resetWindowing(const PlatformConfig& config) {
    // The windows of the old system go without a word: their procedures may belong to
    // modules that are being loaded afresh.
    windowing::resetWindowTable();
    windowing::resetClasses();
    windowing::resetTimers();
    windowing::resetMessageQueue();
    windowing::resetInput();
    windowing::resetFocus();
    windowing::resetResources();
    windowing::resetGdi();
    windowing::resetCursor();
    windowing::resetFarPointers();
    installDesktop(config);
}

}  // namespace brisk::platform
