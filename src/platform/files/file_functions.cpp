// The classic file functions over POSIX descriptors. A file handle is a small positive
// 16-bit number naming a descriptor in the handle table; HFILE_ERROR (-1) is the failure of
// every function that returns a handle or a position, 0xFFFF that of a read or a write.
#include <brisklane/platform.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <limits>

#include "platform/faults.h"
#include "platform/handle_table.h"
#include "platform/system.h"

namespace brisk {
namespace {

constexpr UINT kTransferError = 0xFFFF;
constexpr int16_t kAccessMask = 0x0003;

platform::HandleTable<HFILE, int>& files() {
    static platform::HandleTable<HFILE, int> theTable(1, std::numeric_limits<HFILE>::max());
    return theTable;
}

// The descriptor of an open file, or -1.
int descriptor(HFILE file) {
    const int* fd = files().find(file);
    return fd == nullptr ? -1 : *fd;
}

// Puts a descriptor just opened under a handle; HFILE_ERROR when the open failed or every
// handle is taken (the descriptor is closed again then).
HFILE adopt(int fd) {
    if (fd < 0) return HFILE_ERROR;
    const HFILE handle = files().add(fd);
    if (handle == 0) {
        ::close(fd);
        return HFILE_ERROR;
    }
    return handle;
}

// The access that the low two bits of the mode ask for; -1 for 3, which names none.
int openFlags(int16_t mode) {
    switch (mode & kAccessMask) {
        case OF_READ:
            return O_RDONLY;
        case OF_WRITE:
            return O_WRONLY;
        case OF_READWRITE:
            return O_RDWR;
        default:
            return -1;
    }
}

bool isDirectory(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
}

// -1 when the size cannot be had.
off_t fileSize(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 ? info.st_size : -1;
}

}  // namespace

namespace platform {

void resetFiles() {
    for (const auto& [handle, fd] : files().entries()) ::close(fd);
    files().clear();
}

}  // namespace platform
}  // namespace brisk

using brisk::descriptor;
using brisk::files;

// The sharing bits of the mode are accepted and have no effect: descriptors do not lock.
HFILE _lopen(const char* path, int16_t mode) {
    brisk::platform::ensureStarted();
    if (brisk::platform::shouldFail(brisk::Fault::FileOpen) || path == nullptr) return HFILE_ERROR;
    const int flags = brisk::openFlags(mode);
    if (flags < 0) return HFILE_ERROR;
    const int fd = ::open(path, flags | O_CLOEXEC);
    if (fd >= 0 && brisk::isDirectory(fd)) {
        ::close(fd);
        return HFILE_ERROR;
    }
    return brisk::adopt(fd);
}

// Opens for reading and writing, emptying an existing file; a new file gets mode 0644 with
// the process's umask applied. Every file made is a normal one: the read-only, hidden and
// system attributes are not kept.
HFILE _lcreat(const char* path, int16_t /*attributes*/) {
    brisk::platform::ensureStarted();
    if (brisk::platform::shouldFail(brisk::Fault::FileCreate) || path == nullptr) {
        return HFILE_ERROR;
    }
    return brisk::adopt(::open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
}

// Reads until `count` bytes have come or the file ends; fewer than asked means the end.
UINT _lread(HFILE file, void* buffer, UINT count) {
    brisk::platform::ensureStarted();
    if (brisk::platform::shouldFail(brisk::Fault::FileRead)) return brisk::kTransferError;
    const int fd = descriptor(file);
    if (fd < 0 || (buffer == nullptr && count > 0)) return brisk::kTransferError;
    auto* bytes = static_cast<uint8_t*>(buffer);
    UINT done = 0;
    while (done < count) {
        const ssize_t got = ::read(fd, bytes + done, count - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return done > 0 ? done : brisk::kTransferError;
        if (got == 0) break;
        done = static_cast<UINT>(done + got);
    }
    return done;
}

// All `count` bytes or failure: a write that stops short (a full disk) reports 0xFFFF.
UINT _lwrite(HFILE file, const void* buffer, UINT count) {
    brisk::platform::ensureStarted();
    if (brisk::platform::shouldFail(brisk::Fault::FileWrite)) return brisk::kTransferError;
    const int fd = descriptor(file);
    if (fd < 0 || (buffer == nullptr && count > 0)) return brisk::kTransferError;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    UINT done = 0;
    while (done < count) {
        const ssize_t put = ::write(fd, bytes + done, count - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return brisk::kTransferError;
        done = static_cast<UINT>(done + put);
    }
    return done;
}

// A position before the start of the file, or beyond what a LONG holds, fails and leaves
// the position where it was.
LONG _llseek(HFILE file, LONG offset, int16_t origin) {
    brisk::platform::ensureStarted();
    if (brisk::platform::shouldFail(brisk::Fault::FileSeek)) return HFILE_ERROR;
    const int fd = descriptor(file);
    if (fd < 0) return HFILE_ERROR;
    off_t base = -1;
    switch (origin) {
        case SEEK_FROM_START:
            base = 0;
            break;
        case SEEK_FROM_CURRENT:
            base = ::lseek(fd, 0, SEEK_CUR);
            break;
        case SEEK_FROM_END:
            base = brisk::fileSize(fd);
            break;
        default:
            return HFILE_ERROR;
    }
    if (base < 0) return HFILE_ERROR;
    const int64_t target = static_cast<int64_t>(base) + offset;
    if (target < 0 || target > std::numeric_limits<LONG>::max()) return HFILE_ERROR;
    if (::lseek(fd, static_cast<off_t>(target), SEEK_SET) < 0) return HFILE_ERROR;
    return static_cast<LONG>(target);
}

// The handle is given up even when closing reports a failure, as POSIX gives up the
// descriptor whatever close() answers.
HFILE _lclose(HFILE file) {
    brisk::platform::ensureStarted();
    const bool injected = brisk::platform::shouldFail(brisk::Fault::FileClose);
    const int fd = descriptor(file);
    if (fd < 0) return HFILE_ERROR;
    files().remove(file);
    const bool closed = ::close(fd) == 0;
    return injected || !closed ? HFILE_ERROR : 0;
}
