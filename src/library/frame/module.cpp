// The library as a module of the platform: its load entry, its unload entry WEP, and the
// reset that gives a reloaded library its state as at load.
#include <brisklane/serial.h>

#include "library/core/library_state.h"
#include "library/modem/modem.h"
#include "library/notify/dde_link.h"
#include "library/ports/line_errors.h"
#include "library/resources/library_resources.h"
#include "library/xmodem/transfer.h"

namespace brisk {
namespace {

int16_t loadEntry(HINSTANCE instance) {
    state().instanceHandle = instance;
    resources::registerAll(instance);
    return 1;
}

void resetToLoad() {
    state() = LibraryState{};
    ddeLink() = DdeLink{};
    dialState() = DialState{};
    transferState() = TransferState{};
    lineErrors() = LineErrors{};
}

// Registered when the library is mapped into the process.
[[maybe_unused]] const HINSTANCE moduleInstance =
    RegisterModule("BRISKLANE", loadEntry, WEP, resetToLoad);

}  // namespace
}  // namespace brisk

// Closes no port and destroys no window (the client shuts down first); only the EXECUTE
// blocks left to the last partner go, so that none outlives the library.
extern "C" int16_t WEP(int16_t /*reason*/) {
    brisk::freeBlocksLeft();
    return 1;
}
