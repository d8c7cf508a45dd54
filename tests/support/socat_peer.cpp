#include "support/socat_peer.h"

#include <filesystem>

namespace brisk::test {

SocatPeer::SocatPeer(const std::string& link, const std::string& command, const std::string& folder)
    : link_(link),
      socat_({"socat", "pty,raw,echo=0,link=" + link, "SYSTEM:" + command}, quietIn(folder)) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!started() && std::chrono::steady_clock::now() < until) {
        if (!socat_.pump(10)) break;  // socat has ended
    }
}

bool SocatPeer::started() const {
    std::error_code ignored;
    return std::filesystem::exists(link_, ignored);
}

}  // namespace brisk::test
