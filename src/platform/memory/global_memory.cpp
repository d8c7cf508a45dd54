// Global memory: blocks under 16-bit handles, with a lock count each. A block is reached
// only through GlobalLock; every block is shareable, since the whole process is one system.
// A block is not freed while it is locked, so a partner that forgets to unlock shows up as
// an outstanding block.
#include <brisklane/platform_control.hpp>

#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "platform/faults.h"
#include "platform/handle_table.h"
#include "platform/system.h"

namespace brisk {
namespace {

// The largest block handed out, as the 16 MB of the classic enhanced mode.
constexpr DWORD kMaxBlockBytes = 16u * 1024 * 1024;
// What a block not asked to be zeroed holds at first, so that a reader that relies on
// zeroes without GMEM_ZEROINIT meets something else.
constexpr uint8_t kFreshFill = 0xCC;

struct Block {
    UINT flags;
    DWORD size;
    std::unique_ptr<uint8_t[]> bytes;
    int16_t locks = 0;
};

platform::HandleTable<HGLOBAL, Block>& blocks() {
    static platform::HandleTable<HGLOBAL, Block> theTable(1, 0xFFFF);
    return theTable;
}

}  // namespace

std::vector<BlockInfo> outstandingBlocks() {
    platform::ensureStarted();
    std::vector<BlockInfo> result;
    for (const auto& [handle, block] : blocks().entries()) {
        result.push_back(BlockInfo{handle, block.flags, block.size, block.locks});
    }
    return result;
}

namespace platform {

void resetGlobalMemory() { blocks().clear(); }

}  // namespace platform
}  // namespace brisk

using brisk::blocks;

HGLOBAL GlobalAlloc(UINT flags, DWORD bytes) {
    brisk::platform::ensureStarted();
    if (brisk::platform::shouldFail(brisk::Fault::GlobalAlloc)) return 0;
    if (bytes == 0 || bytes > brisk::kMaxBlockBytes) return 0;
    std::unique_ptr<uint8_t[]> storage(new (std::nothrow) uint8_t[bytes]);
    if (!storage) return 0;
    std::memset(storage.get(), (flags & GMEM_ZEROINIT) != 0 ? 0 : brisk::kFreshFill, bytes);
    return blocks().add(brisk::Block{flags, bytes, std::move(storage)});
}

void* GlobalLock(HGLOBAL block) {
    brisk::platform::ensureStarted();
    if (brisk::platform::shouldFail(brisk::Fault::GlobalLock)) return nullptr;
    auto* entry = blocks().find(block);
    if (entry == nullptr || entry->locks == std::numeric_limits<int16_t>::max()) return nullptr;
    ++entry->locks;
    return entry->bytes.get();
}

BOOL GlobalUnlock(HGLOBAL block) {
    brisk::platform::ensureStarted();
    auto* entry = blocks().find(block);
    if (entry == nullptr || entry->locks == 0) return FALSE;
    --entry->locks;
    return entry->locks > 0 ? TRUE : FALSE;
}

HGLOBAL GlobalFree(HGLOBAL block) {
    brisk::platform::ensureStarted();
    auto* entry = blocks().find(block);
    if (entry == nullptr || entry->locks > 0) return block;
    blocks().remove(block);
    return 0;
}

DWORD GlobalSize(HGLOBAL block) {
    brisk::platform::ensureStarted();
    const auto* entry = blocks().find(block);
    return entry == nullptr ? 0 : entry->size;
}
