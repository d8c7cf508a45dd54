#include "platform/windowing/far_pointers.h"

#include <brisklane/platform.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace brisk::platform::windowing {
namespace {

// A ring of the most recent addresses. A token is a positive 31-bit serial; its slot is
// the serial modulo the ring size, and the slot still holds it only while it is recent.
constexpr size_t kSlots = 4096;

// All zero at the start, so that the ring is in no page of the library's file: its pages
// are the system's zero pages until written.
struct Ring {
    std::array<const void*, kSlots> addresses{};
    std::array<LPARAM, kSlots> tokens{};
    uint32_t lastSerial = 0;
    size_t slotsUsed = 0;  // slots written since the reset: serials 1.., at most every slot
};

Ring& ring() {
    static Ring theRing;
    return theRing;
}

}  // namespace

// Only the slots written since the last reset are cleared, so that a system that handed out
// no far pointer leaves the ring's pages untouched (a process maps them only when used).
void resetFarPointers() {
    Ring& r = ring();
    const size_t first = r.slotsUsed == kSlots ? 0 : 1;
    const size_t end = r.slotsUsed == kSlots ? kSlots : r.slotsUsed + 1;
    std::fill(r.addresses.begin() + first, r.addresses.begin() + end, nullptr);
    std::fill(r.tokens.begin() + first, r.tokens.begin() + end, 0);
    r.lastSerial = 0;
    r.slotsUsed = 0;
}

}  // namespace brisk::platform::windowing

using brisk::platform::windowing::kSlots;
using brisk::platform::windowing::ring;

LPARAM FarPointer(const void* address) {
    if (address == nullptr) return 0;
    auto& r = ring();
    LPARAM token = static_cast<LPARAM>((r.lastSerial + 1) & 0x7FFFFFFF);
    if (token == 0) token = 1;
    r.lastSerial = static_cast<uint32_t>(token);
    const size_t slot = static_cast<size_t>(token) % kSlots;
    r.addresses[slot] = address;
    r.tokens[slot] = token;
    if (r.slotsUsed < kSlots) ++r.slotsUsed;
    return token;
}

void* FarPointerAddress(LPARAM farPointer) {
    if (farPointer <= 0) return nullptr;
    const auto& r = ring();
    const size_t slot = static_cast<size_t>(farPointer) % kSlots;
    if (r.tokens[slot] != farPointer) return nullptr;
    return const_cast<void*>(r.addresses[slot]);
}
