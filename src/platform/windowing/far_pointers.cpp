#include "platform/windowing/far_pointers.h"

#include <brisklane/platform.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace brisk::platform::windowing {
namespace {

// A ring of the most recent addresses. A token is a positive 31-bit serial; its slot is
// the serial modulo the ring size, and the slot still holds it only while it is recent.
constexpr size_t kSlots = 4096;

struct Ring {
    std::array<const void*, kSlots> addresses{};
    std::array<LPARAM, kSlots> tokens{};
    uint32_t nextSerial = 1;
};

Ring& ring() {
    static Ring theRing;
    return theRing;
}

}  // namespace

void resetFarPointers() { ring() = Ring{}; }

}  // namespace brisk::platform::windowing

using brisk::platform::windowing::kSlots;
using brisk::platform::windowing::ring;

LPARAM FarPointer(const void* address) {
    if (address == nullptr) return 0;
    auto& r = ring();
    LPARAM token = static_cast<LPARAM>(r.nextSerial & 0x7FFFFFFF);
    if (token == 0) token = 1;
    r.nextSerial = static_cast<uint32_t>(token) + 1;
    const size_t slot = static_cast<size_t>(token) % kSlots;
    r.addresses[slot] = address;
    r.tokens[slot] = token;
    return token;
}

void* FarPointerAddress(LPARAM farPointer) {
    if (farPointer <= 0) return nullptr;
    const auto& r = ring();
    const size_t slot = static_cast<size_t>(farPointer) % kSlots;
    if (r.tokens[slot] != farPointer) return nullptr;
    return const_cast<void*>(r.addresses[slot]);
}
