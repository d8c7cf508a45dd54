// Who holds the lock on a device: the kernel's table of file locks (/proc/locks) names the
// process that took a flock or a POSIX lock on the device's inode.
#pragma once

#include <optional>
#include <sys/types.h>

namespace brisk::platform {

// The process holding a lock on the file open as `fd`, when the kernel's table says.
std::optional<pid_t> lockHolder(int fd);

}  // namespace brisk::platform
