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
#include <unistd.h>

#include <brisklane/x11_desktop.hpp>
#include <algorithm>
#include <string>

// Defined only where the desktop is linked in; null in the shared platform library.
extern "C" bool brisk_x11_use_desktop(brisk::PlatformConfig&, std::string&,
                                      std::shared_ptr<brisk::Desktop>) __attribute__((weak));

namespace brisk {
namespace {

using Entry = platform::X11ModuleEntry;

#ifdef BRISK_HAVE_X11
// The program's own folder, where "$ORIGIN" points.
std::string programFolder() {
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return {};
    std::string folder(self, static_cast<size_t>(length));
    folder.erase(folder.rfind('/'));
    return folder;
}

// `folder`'s module when it is there to read; empty otherwise.
std::string moduleIn(const std::string& folder) {
    if (folder.empty()) return {};
    std::string path = folder + "/" + platform::kX11ModuleName;
    return access(path.c_str(), R_OK) == 0 ? path : std::string();
}

// The module in one of the folders of the program's own run path ($ORIGIN standing for the
// program's folder), which its build points at the module's folder, in the build tree and
// in an install alike. The run path is read here rather than left to dlopen: dlopen searches
// the run path of the object that calls it, and under a sanitizer that is the sanitizer's
// runtime, which intercepts the call. A package that strips run paths from its programs (as
// distributions' tools do) leaves the installed layout: the module's folder as the install
// places it from the program's folder (BRISK_MODULE_FROM_PROGRAM). Empty when neither holds
// the module.
std::string moduleInRunPath(const link_map& program) {
    const char* strings = nullptr;
    ElfW(Xword) runPath = 0;
    bool found = false;
    for (const ElfW(Dyn)* entry = program.l_ld; entry->d_tag != DT_NULL; ++entry) {
        if (entry->d_tag == DT_STRTAB) {
            // The loader has relocated the address in place on most machines, not on all.
            const ElfW(Addr) at = entry->d_un.d_ptr;
            strings = reinterpret_cast<const char*>(at < program.l_addr ? program.l_addr + at : at);
        } else if (entry->d_tag == DT_RUNPATH || (entry->d_tag == DT_RPATH && !found)) {
            runPath = entry->d_un.d_val;
            found = true;
        }
    }
    const std::string origin = programFolder();
    if (origin.empty()) return {};
    const std::string folders = strings != nullptr && found ? strings + runPath : "";
    size_t start = 0;
    while (start < folders.size()) {
        const size_t end = std::min(folders.find(':', start), folders.size());
        std::string folder = folders.substr(start, end - start);
        if (folder.rfind("$ORIGIN", 0) == 0) folder = origin + folder.substr(7);
        if (std::string path = moduleIn(folder); !path.empty()) return path;
        start = end + 1;
    }
    return moduleIn(origin + "/" BRISK_MODULE_FROM_PROGRAM);
}

// The module beside the library that holds this function, or for a program that has the
// platform in itself (brisk) in its run path; the bare name, searched as dlopen does, when
// neither is known.
std::string modulePath() {
    Dl_info info{};
    link_map* object = nullptr;
    if (dladdr1(reinterpret_cast<void*>(&useX11Desktop), &info, reinterpret_cast<void**>(&object),
                RTLD_DL_LINKMAP) == 0 ||
        info.dli_fname == nullptr || object == nullptr) {
        return platform::kX11ModuleName;
    }
    if (object->l_name[0] == '\0') {
        const std::string found = moduleInRunPath(*object);
        return found.empty() ? std::string(platform::kX11ModuleName) : found;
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
