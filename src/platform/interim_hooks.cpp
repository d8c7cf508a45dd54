// Weak stand-ins for subsystem hooks whose subsystems have not joined the build yet; each
// is replaced by the subsystem's own definition. Removed once every subsystem is in.
#include "platform/system.h"

namespace brisk::platform {

namespace {
class QuietDesktop : public Desktop {
public:
    std::optional<int16_t> messageBoxShown(const MessageBoxRecord&) override { return IDOK; }
    std::optional<int16_t> messageBoxPoll(const MessageBoxRecord&) override { return IDOK; }
};
}  // namespace

__attribute__((weak)) Desktop& desktop() {
    static QuietDesktop quiet;
    return quiet;
}
__attribute__((weak)) void resetWindowing(const PlatformConfig&) {}
__attribute__((weak)) void resetComm() {}

}  // namespace brisk::platform
