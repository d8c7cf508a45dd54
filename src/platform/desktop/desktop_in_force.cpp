#include "platform/desktop/desktop_in_force.h"

#include "platform/system.h"

namespace brisk {

// Out of line, so that the interface's vtable lives in the platform whatever the build.
Desktop::~Desktop() = default;

}  // namespace brisk

namespace brisk::platform {
namespace {

std::shared_ptr<Desktop>& inForce() {
    static std::shared_ptr<Desktop> theDesktop;
    return theDesktop;
}

}  // namespace

void installDesktop(const PlatformConfig& config) {
    inForce() = config.desktop != nullptr ? config.desktop : std::make_shared<HeadlessDesktop>();
}

Desktop& desktop() {
    ensureStartedUncounted();
    return *inForce();
}

}  // namespace brisk::platform

namespace brisk {

HeadlessDesktop* headless() { return dynamic_cast<HeadlessDesktop*>(&platform::desktop()); }

}  // namespace brisk
