// Failure injection, as the services that can be made to fail see it.
#pragma once

#include <brisklane/platform_control.hpp>

namespace brisk::platform {

// True when this call of the service is to fail (the switch then counts one failure down).
bool shouldFail(Fault fault);

}  // namespace brisk::platform
