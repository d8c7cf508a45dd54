// The X11 desktop is a module of its own, brisklane/x11_desktop.so in the folder of the
// platform library (in the build tree and in an install alike), loaded the first time that
// desktop is chosen: a program on the console or headless loads none of the X libraries.
// The module calls the platform of the process it is loaded into, the shared library's or
// that of a program that has the platform in itself and exports those calls (brisk). A
// program linked with the desktop's objects too (the tests, through brisk_internals) has
// the entry in itself, and uses it.
#include "platform/desktop/x11_module.h"

#include <dlfcn.h>
#include <link.h>

#include <brisklane/x11_desktop.hpp>
#include <string>

// Defined only where the desktop is linked in; null in the shared platform library.
extern "C" bool brisk_x11_use_desktop(brisk::PlatformConfig&, std::string&,
                                      std::shared_ptr<brisk::Desktop>) __attribute__((weak));

namespace brisk {
namespace {

using Entry = platform::X11ModuleEntry;

#ifdef BRISK_HAVE_X11
// The module beside the library that holds this function. A program that has the platform
// in itself (brisk) finds it through its own run path, which its build points at the
// module's folder, in the build tree and in an install alike.
std::string modulePath() {
    Dl_info info{};
    link_map* object = nullptr;
    if (dladdr1(reinterpret_cast<void*>(&useX11Desktop), &info, reinterpret_cast<void**>(&object),
                RTLD_DL_LINKMAP) == 0 ||
        info.dli_fname == nullptr || object == nullptr || object->l_name[0] == '\0') {
        return platform::kX11ModuleName;
    }
    std::string path = info.dli_fname;
    const size_t slash = path.rfind('/');
    path.erase(slash == std::string::npos ? 0 : slash + 1);
    return path + platform::kX11ModuleFolder + "/" + platform::kX11ModuleName;
}

// The module's entry, loaded once and kept for the life of the process (its desktops and
// their sources may outlive any one system); nullptr with `error` saying why.
Entry loadEntry(std::string& error) {
    static Entry entry = brisk_x11_use_desktop;
    static std::string failure;
    if (entry == nullptr && failure.empty()) {
        const std::string path = modulePath();
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module != nullptr) {
            entry = reinterpret_cast<Entry>(dlsym(module, platform::kX11ModuleEntry));
        }
        if (entry == nullptr) {
            const char* why = dlerror();
            failure =
                "the X11 desktop module cannot be loaded (" + std::string(why ? why : path) + ")";
        }
    }
    if (entry == nullptr) error = failure;
    return entry;
}
#else
Entry loadEntry(std::string& error) {
    error = "this build of Brisklane has no X11 desktop (XCB, cairo or pango were missing)";
    return nullptr;
}
#endif

}  // namespace

bool useX11Desktop(PlatformConfig& config, std::string& error, std::shared_ptr<Desktop> beside) {
    const Entry entry = loadEntry(error);
    return entry != nullptr && entry(config, error, std::move(beside));
}

}  // namespace brisk
