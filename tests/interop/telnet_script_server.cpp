#include "telnet_script_server.h"

#include <chrono>
#include <filesystem>

namespace brisk::test {

TelnetScriptServer::TelnetScriptServer(const std::string& script, const std::string& mode)
    : server_({"/usr/bin/python3",
               (std::filesystem::path(__FILE__).parent_path() / script).string(), mode}) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (server_.out().find('\n') == std::string::npos &&
           std::chrono::steady_clock::now() < until) {
        if (!server_.pump(20)) break;
    }
    if (server_.out().find('\n') != std::string::npos) port_ = std::stoi(server_.out());
}

}  // namespace brisk::test
