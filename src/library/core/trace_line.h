// A line of the library on the system's trace channel (BRISK_TRACE, see
// <brisklane/platform_control.h>). The text is made only when its category is traced, so a
// trace point costs one call when tracing is off.
#pragma once

#include <brisklane/platform_control.h>

#include <string>

namespace brisk {

template <typename MakeText>
void traceLine(BriskTraceCategory category, MakeText makeText) {
    if (BriskTracing(category)) BriskTrace(category, std::string(makeText()).c_str());
}

}  // namespace brisk
