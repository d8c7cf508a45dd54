// The global atom table: strings kept under 16-bit atoms from 0xC000 to 0xFFFF, shared by
// every window of the process, each with a reference count. Names compare without regard
// to the case of ASCII letters; an atom keeps the spelling of the name that created it.
#include <brisklane/platform_control.hpp>

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <string>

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

struct AtomTable {
    platform::HandleTable<ATOM, Atom> atoms{kFirstAtom, kLastAtom};
    std::map<std::string, ATOM> byName;  // keyed by the upper-cased name
};

AtomTable& table() {
    static AtomTable theTable;
    return theTable;
}

std::string nameKey(const char* name) {
    std::string key(name);
    for (char& c : key) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return key;
}

// A name an atom can hold: present, not empty, at most 255 characters.
bool validName(const char* name) {
    return name != nullptr && name[0] != '\0' &&
           strnlen(name, kMaxNameLength + 1) <= kMaxNameLength;
}

ATOM lookUp(const char* name) {
    const auto found = table().byName.find(nameKey(name));
    return found == table().byName.end() ? 0 : found->second;
}

}  // namespace

std::vector<AtomInfo> outstandingAtoms() {
    platform::ensureStarted();
    std::vector<AtomInfo> result;
    for (const auto& [atom, entry] : table().atoms.entries()) {
        result.push_back(AtomInfo{atom, entry.name, entry.references});
    }
    return result;
}

namespace platform {

void resetAtoms() {
    table().atoms.clear();
    table().byName.clear();
}

}  // namespace platform
}  // namespace brisk

using brisk::table;

// 0 when the switch fails it, the name cannot be an atom's, the table is full, or the count
// of an existing atom cannot grow.
ATOM GlobalAddAtom(const char* name) {
    brisk::platform::ensureStarted();
    if (brisk::platform::shouldFail(brisk::Fault::AddAtom) || !brisk::validName(name)) return 0;
    if (const ATOM existing = brisk::lookUp(name); existing != 0) {
        auto* entry = table().atoms.find(existing);
        if (entry->references == std::numeric_limits<int16_t>::max()) return 0;
        ++entry->references;
        return existing;
    }
    const ATOM atom = table().atoms.add(brisk::Atom{name, 1});
    if (atom != 0) table().byName.emplace(brisk::nameKey(name), atom);
    return atom;
}

ATOM GlobalDeleteAtom(ATOM atom) {
    brisk::platform::ensureStarted();
    auto* entry = table().atoms.find(atom);
    if (entry == nullptr) return atom;
    if (--entry->references == 0) {
        table().byName.erase(brisk::nameKey(entry->name.c_str()));
        table().atoms.remove(atom);
    }
    return 0;
}

ATOM GlobalFindAtom(const char* name) {
    brisk::platform::ensureStarted();
    return brisk::validName(name) ? brisk::lookUp(name) : 0;
}

// The name cut to fit `size` bytes with its terminating NUL; the length copied, 0 for an
// atom not in the table.
UINT GlobalGetAtomName(ATOM atom, char* buffer, int16_t size) {
    brisk::platform::ensureStarted();
    const auto* entry = table().atoms.find(atom);
    if (entry == nullptr || buffer == nullptr || size <= 0) return 0;
    const size_t length = std::min(entry->name.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, entry->name.data(), length);
    buffer[length] = '\0';
    return static_cast<UINT>(length);
}
