#include "platform/windowing/resource_registry.h"

#include <array>
#include <string>
#include <vector>

#include "platform/system.h"
#include "platform/windowing/names.h"

namespace brisk::platform::windowing {
namespace {

struct Entry {
    HINSTANCE instance;
    std::string name;
    const DialogTemplate* dialog = nullptr;
    const IconResource* icon = nullptr;
};

// Icons registered by modules get handles from here up; below are the system's own.
constexpr HICON kFirstModuleIcon = 0x0100;
// The system icons, by the integer names IDI_APPLICATION (32512) and on.
constexpr std::array<WORD, 5> kSystemIcons = {32512, 32513, 32514, 32515, 32516};

std::vector<Entry>& entries() {
    static std::vector<Entry> theEntries;
    return theEntries;
}

const Entry* find(HINSTANCE instance, const char* name, bool dialog) {
    if (name == nullptr) return nullptr;
    const std::string wanted = resourceName(name);
    for (const Entry& entry : entries()) {
        const bool kindMatches = dialog ? entry.dialog != nullptr : entry.icon != nullptr;
        if (kindMatches && entry.instance == instance && sameNameIgnoringCase(entry.name, wanted)) {
            return &entry;
        }
    }
    return nullptr;
}

BOOL add(Entry entry, bool dialog) {
    if (find(entry.instance, entry.name.c_str(), dialog) != nullptr) return FALSE;
    entries().push_back(std::move(entry));
    return TRUE;
}

}  // namespace

std::optional<FoundTemplate> findDialogTemplate(HINSTANCE instance, const char* name) {
    const Entry* entry = find(instance, name, true);
    if (entry == nullptr) return std::nullopt;
    return FoundTemplate{entry->dialog, entry->name};
}

const IconResource* iconResource(HICON icon) {
    if (icon < kFirstModuleIcon) return nullptr;
    const size_t index = icon - kFirstModuleIcon;
    return index < entries().size() ? entries()[index].icon : nullptr;
}

void resetResources() { entries().clear(); }

}  // namespace brisk::platform::windowing

using namespace brisk::platform::windowing;

BOOL RegisterDialogTemplate(HINSTANCE instance, const char* name, const DialogTemplate* tmpl) {
    brisk::platform::ensureStarted();
    if (name == nullptr || tmpl == nullptr) return FALSE;
    return add(Entry{instance, resourceName(name), tmpl, nullptr}, true);
}

BOOL RegisterIcon(HINSTANCE instance, const char* name, const IconResource* icon) {
    brisk::platform::ensureStarted();
    if (name == nullptr || icon == nullptr) return FALSE;
    return add(Entry{instance, resourceName(name), nullptr, icon}, false);
}

HICON LoadIcon(HINSTANCE instance, const char* name) {
    brisk::platform::ensureStarted();
    if (name == nullptr) return 0;
    if (instance == 0) {
        for (size_t i = 0; i < kSystemIcons.size(); ++i) {
            if (isIntegerName(name) && integerName(name) == kSystemIcons[i]) {
                return static_cast<HICON>(i + 1);
            }
        }
        return 0;
    }
    const Entry* entry = find(instance, name, false);
    if (entry == nullptr) return 0;
    return static_cast<HICON>(kFirstModuleIcon + (entry - entries().data()));
}
