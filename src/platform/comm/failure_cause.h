// Why the last open or setting of a COM port failed: the call that failed and its reason,
// kept per port (1..4) until the port's next open or setting. The IE_ code of the call is
// unchanged; this is what a person needs beside it ("open: permission denied").
#pragma once

#include <string>

namespace brisk::platform {

// A new open or setting of `port` begins: the cause of the last one is dropped.
void clearFailureCause(int port);
// `call` failed with the system's error number `osError`; its reason is the system's text.
void noteSystemFailure(int port, const std::string& call, int osError);
// `call` failed for `reason` (a refusal the system does not number, or a reason found out).
void noteFailure(int port, const std::string& call, const std::string& reason, int osError = 0);
// The system's text for an error number, in lower case: "permission denied".
std::string systemReason(int osError);

}  // namespace brisk::platform
