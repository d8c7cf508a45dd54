// The platform's subsystems and their life cycle: platformStart resets each of them in
// turn, so that a new system starts with nothing left of the one before.
#pragma once

#include <brisklane/platform_control.hpp>

namespace brisk::platform {

// Starts the default system (real clock, headless desktop, tty devices) when no system has
// been started yet. Every public entry point of the platform calls it first.
void ensureStarted();
// The same without counting a call into the platform for the clock (see chargePoll): for
// the platform's own accessors, and for the calls that take, translate and dispatch
// messages, which change no wake source (what a procedure calls counts for itself).
void ensureStartedUncounted();

// The desktop in force; never null once started.
Desktop& desktop();

// Hooks of the system's life cycle, each defined by its subsystem (so that the system knows
// the subsystems by these declarations alone, and they know it by this header).
// The clock counts every call into the platform (ensureStarted does it).
void enteredPlatform();
// The desktop BRISK_DESKTOP names for the system a program gets without platformStart:
// "headless" (also when unset), "console" or "x11". One that cannot be had is reported on
// standard error and the headless desktop is used.
void desktopFromEnvironment(PlatformConfig& config);

// Reset hooks, called by platformStart in this order.
void resetClock(const PlatformConfig& config);
void resetTrace();  // BRISK_TRACE read again
void resetWindowing(const PlatformConfig& config);  // windows, classes, queue, timers, focus
void resetAtoms();
void resetGlobalMemory();
void resetFiles();
void resetIoSpace();
void resetComm();
void stopComm();  // platformStop: devices closed, routes finished, none read anew
void resetFaults();
// After the reset: every registered module is reset and its load entry is called.
void reloadModules();
void unloadModules();

}  // namespace brisk::platform
