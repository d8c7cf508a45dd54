// A weak stand-in for the comm driver's reset hook until the driver joins the build; the
// driver's own definition replaces it. Removed once the driver is in.
#include "platform/system.h"

namespace brisk::platform {

__attribute__((weak)) void resetComm() {}

}  // namespace brisk::platform
