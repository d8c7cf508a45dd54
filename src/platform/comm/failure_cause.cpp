#include "platform/comm/failure_cause.h"

#include <brisklane/comm.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "platform/comm/driver_entry.h"
#include "platform/trace/trace.h"

namespace brisk::platform {
namespace {

struct Cause {
    std::string text;  // "call: reason", or empty
    int osError = 0;
};

std::array<Cause, kPorts>& causes() {
    static std::array<Cause, kPorts> theCauses;
    return theCauses;
}

Cause* causeOf(int port) {
    if (port < 1 || port > kPorts) return nullptr;
    return &causes()[static_cast<size_t>(port - 1)];
}

}  // namespace

void clearFailureCause(int port) {
    if (Cause* cause = causeOf(port)) *cause = Cause{};
}

void noteSystemFailure(int port, const std::string& call, int osError) {
    noteFailure(port, call, systemReason(osError), osError);
}

void noteFailure(int port, const std::string& call, const std::string& reason, int osError) {
    Cause* cause = causeOf(port);
    if (cause == nullptr) return;
    cause->text = call + ": " + reason;
    cause->osError = osError;
    if (tracing(Trace::Comm)) trace(Trace::Comm, "COM" + std::to_string(port) + " " + cause->text);
}

std::string systemReason(int osError) {
    // The one the system names after an ioctl, not after what it means here.
    if (osError == ENOTTY) return "not a terminal device";
    std::string text = std::strerror(osError);
    if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

}  // namespace brisk::platform

using namespace brisk::platform;

const char* CommErrorText(int port) {
    const Cause* cause = causeOf(port);
    return cause == nullptr ? "" : cause->text.c_str();
}

int CommErrorNumber(int port) {
    const Cause* cause = causeOf(port);
    return cause == nullptr ? 0 : cause->osError;
}
