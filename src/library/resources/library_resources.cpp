#include "library/resources/library_resources.h"

namespace brisk::resources {

// Called by name rather than through a list filled by static objects: the library's load
// entry can run while the library is still being mapped, before such objects exist.
void registerAll(HINSTANCE instance) {
    registerErrorCountDialog(instance);
    registerDialingDialog(instance);
    registerXmodemDialog(instance);
    registerIcon(instance);
}

}  // namespace brisk::resources
