// Collecting the line errors a device holds pending: silently, or counted by kind.
#pragma once

#include <cstdint>

namespace brisk {

void clearLineError(int16_t handle);
void countLineErrors(int16_t handle);
// After a read or write that moved fewer bytes than asked or reported an error: clear or
// count, as errorCounting says.
void collectLineError(int16_t handle);

}  // namespace brisk
