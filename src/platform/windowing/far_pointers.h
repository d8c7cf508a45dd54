// The far-pointer table behind FarPointer and FarPointerAddress.
#pragma once

namespace brisk::platform::windowing {

void resetFarPointers();

}  // namespace brisk::platform::windowing
