// Failure injection: per service, a number of calls to let through and then a number of
// calls to fail (negative: every call until the switches are cleared).
#include "platform/faults.h"

#include <map>

#include "platform/system.h"

namespace brisk {
namespace {

struct FaultSwitch {
    int skip = 0;
    int count = 0;
};

std::map<Fault, FaultSwitch>& switches() {
    static std::map<Fault, FaultSwitch> theSwitches;
    return theSwitches;
}

}  // namespace

void injectFault(Fault fault, int count) { injectFaultAfter(fault, 0, count); }

void injectFaultAfter(Fault fault, int skip, int count) {
    platform::ensureStarted();
    switches()[fault] = FaultSwitch{skip > 0 ? skip : 0, count};
}

void clearFaults() {
    platform::ensureStarted();
    switches().clear();
}

namespace platform {

bool shouldFail(Fault fault) {
    auto found = switches().find(fault);
    if (found == switches().end()) return false;
    FaultSwitch& entry = found->second;
    if (entry.skip > 0) {
        --entry.skip;
        return false;
    }
    if (entry.count == 0) return false;
    if (entry.count > 0) --entry.count;
    return true;
}

void resetFaults() { switches().clear(); }

}  // namespace platform
}  // namespace brisk
