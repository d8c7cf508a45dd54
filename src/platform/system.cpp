// Starting and stopping the system: every subsystem is reset in turn, then the registered
// modules are loaded again.
#include "platform/system.h"

namespace brisk {

namespace {

struct SystemState {
    bool started = false;
    bool starting = false;
    PlatformConfig config;
};

// Constant-initialized, like the clock: every call into the platform asks for it, at no
// guard's cost, and it is there before any other file's static objects.
constinit SystemState theState;

SystemState& systemState() { return theState; }

}  // namespace

void platformStart(const PlatformConfig& config) {
    SystemState& s = systemState();
    if (s.started) platform::unloadModules();
    s.starting = true;
    s.config = config;
    platform::resetClock(config);
    platform::resetTrace();
    platform::resetFaults();
    platform::resetWindowing(config);
    platform::resetAtoms();
    platform::resetGlobalMemory();
    platform::resetFiles();
    platform::resetIoSpace();
    platform::resetComm();
    s.started = true;
    s.starting = false;
    platform::reloadModules();
}

void platformStop() {
    SystemState& s = systemState();
    if (!s.started) return;
    platform::unloadModules();
    platform::stopComm();
    platform::resetFiles();
    s.started = false;
}

const PlatformConfig& platformConfig() {
    platform::ensureStarted();
    return systemState().config;
}

namespace platform {

void ensureStarted() {
    enteredPlatform();
    ensureStartedUncounted();
}

void ensureStartedUncounted() {
    const SystemState& s = systemState();
    if (s.started || s.starting) return;
    PlatformConfig config;
    desktopFromEnvironment(config);
    platformStart(config);
}

}  // namespace platform

}  // namespace brisk
