// The modules of the process: libraries that registered their load entry, WEP and reset when
// their code was mapped. A module stays registered for the life of the process; each new
// system unloads it and loads it again, so that it starts with its data as at load.
#include <brisklane/platform.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system.h"

namespace brisk {
namespace {

// The reason given to WEP: the module is being let go (not the whole system ending).
constexpr int16_t kWepFreeDll = 0;

struct Module {
    std::string name;
    ModuleLoadProc load;
    ModuleUnloadProc unload;
    ModuleResetProc reset;
    bool loaded = false;
};

// Registration order; the instance handle of a module is its place in the list plus one.
std::vector<Module>& modules() {
    static std::vector<Module> theModules;
    return theModules;
}

HINSTANCE instanceOf(size_t index) { return static_cast<HINSTANCE>(index + 1); }

char foldCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Module names compare without regard to case.
size_t findModule(std::string_view name) {
    const auto& list = modules();
    auto found = std::find_if(list.begin(), list.end(), [name](const Module& module) {
        return module.name.size() == name.size() &&
               std::equal(name.begin(), name.end(), module.name.begin(),
                          [](char a, char b) { return foldCase(a) == foldCase(b); });
    });
    return static_cast<size_t>(found - list.begin());
}

// The entries are copied before they are called: a load entry may register another module,
// which moves the list.
void loadModule(size_t index) {
    const Module module = modules()[index];
    if (module.reset != nullptr) module.reset();
    const bool loaded = module.load == nullptr || module.load(instanceOf(index)) != 0;
    modules()[index].loaded = loaded;
}

void unloadModule(size_t index) {
    if (!modules()[index].loaded) return;
    modules()[index].loaded = false;
    if (const ModuleUnloadProc unload = modules()[index].unload; unload != nullptr) {
        unload(kWepFreeDll);
    }
}

}  // namespace

namespace platform {

void reloadModules() {
    for (size_t index = 0; index < modules().size(); ++index) loadModule(index);
}

// The last registered goes first, as a library is let go before the ones it was built on.
void unloadModules() {
    for (size_t index = modules().size(); index > 0; --index) unloadModule(index - 1);
}

}  // namespace platform
}  // namespace brisk

// A second registration under a name already known takes the place of the first: the
// module registered before is unloaded, and the new entries are loaded under its instance.
HINSTANCE RegisterModule(const char* name, ModuleLoadProc load, ModuleUnloadProc unload,
                         ModuleResetProc reset) {
    brisk::platform::ensureStarted();
    if (name == nullptr || name[0] == '\0') return 0;
    auto& list = brisk::modules();
    size_t index = brisk::findModule(name);
    if (index < list.size()) {
        brisk::unloadModule(index);
        list[index] = brisk::Module{name, load, unload, reset};
    } else {
        if (list.size() >= 0xFFFF) return 0;
        index = list.size();
        list.push_back(brisk::Module{name, load, unload, reset});
    }
    brisk::loadModule(index);
    return brisk::instanceOf(index);
}

HINSTANCE GetModuleHandle(const char* name) {
    brisk::platform::ensureStarted();
    if (name == nullptr) return 0;
    const size_t index = brisk::findModule(name);
    return index < brisk::modules().size() ? brisk::instanceOf(index) : 0;
}
