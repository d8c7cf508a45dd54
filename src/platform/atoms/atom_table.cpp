// The global atom table: strings kept under 16-bit atoms from 0xC000 to 0xFFFF, shared by
// every window of the process, each with a reference count. Names compare without regard
// to the case of ASCII letters; an atom keeps the spelling of the name that created it.
#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include <brisklane/platform_control.h>

#include "platform/faults.h"
#include "platform/handle_table.h"
#include "platform/system.h"

namespace brisk {
namespace {

constexpr ATOM kFirstAtom = 0xC000;
constexpr ATOM kLastAtom = 0xFFFF;
constexpr size_t kMaxNameLength = 255;

struct Atom {
    std::string name;
    int16_t references;
};

platform::HandleTable<ATOM, Atom>& atoms() {
    static platform::HandleTable<ATOM, Atom> theTable(kFirstAtom, kLastAtom);
    return theTable;
}

char foldCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char x, char y) { return foldCase(x) == foldCase(y); });
}

// A name an atom can hold: present, not empty, at most 255 characters.
bool validName(const char* name) {
    return name != nullptr && name[0] != '\0' && strnlen(name, kMaxNameLength + 1) <= kMaxNameLength;
}

ATOM lookUp(const char* name) {
    for (const auto& [atom, entry] : atoms().entries()) {
        if (sameName(entry.name, name)) return atom;
    }
    return 0;
}

}  // namespace

std::vector<AtomInfo> outstandingAtoms() {
    platform::ensureStarted();
    std::vector<AtomInfo> result;
    for (const auto& [atom, entry] : atoms().entries()) {
        result.push_back(AtomInfo{atom, entry.name, entry.references});
    }
    return result;
}

namespace platform {

void resetAtoms() { atoms().clear(); }

}  // namespace platform
}  // namespace brisk

using brisk::atoms;

ATOM GlobalAddAtom(const char* name) {
    brisk::platform::ensureStarted();
    if (brisk::platform::shouldFail(brisk::Fault::AddAtom) || !brisk::validName(name)) return 0;
    if (const ATOM existing = brisk::lookUp(name); existing != 0) {
        auto* entry = atoms().find(existing);
        if (entry->references == std::numeric_limits<int16_t>::max()) return 0;
        ++entry->references;
        return existing;
    }
    return atoms().add(brisk::Atom{name, 1});
}

ATOM GlobalDeleteAtom(ATOM atom) {
    brisk::platform::ensureStarted();
    auto* entry = atoms().find(atom);
    if (entry == nullptr) return atom;
    if (--entry->references == 0) atoms().remove(atom);
    return 0;
}

ATOM GlobalFindAtom(const char* name) {
    brisk::platform::ensureStarted();
    return brisk::validName(name) ? brisk::lookUp(name) : 0;
}

UINT GlobalGetAtomName(ATOM atom, char* buffer, int16_t size) {
    brisk::platform::ensureStarted();
    const auto* entry = atoms().find(atom);
    if (entry == nullptr || buffer == nullptr || size <= 0) return 0;
    const size_t length = std::min(entry->name.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, entry->name.data(), length);
    buffer[length] = '\0';
    return static_cast<UINT>(length);
}
