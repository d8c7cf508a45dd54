#include "support/ser2net_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

namespace brisk::test {

namespace {

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

std::string writeConfig(const std::string& folder, const std::string& device, int port,
                        Ser2netServer::Accepter accepter, bool charDelay, int bufferSize) {
    const std::string path = folder + "/ser2net.yaml";
    static const char* const kKinds[] = {"telnet(rfc2217),tcp", "telnet,tcp", "tcp"};
    const char* kind = kKinds[static_cast<int>(accepter)];
    std::ofstream config(path);
    config << "connection: &line\n"
           << "  accepter: " << kind << ",127.0.0.1," << port << "\n"
           << "  connector: serialdev," << device << ",9600n81,local\n"
           << "  options:\n"
           << "    chardelay: " << (charDelay ? "true" : "false") << "\n";
    if (bufferSize > 0) {
        config << "    dev-to-net-bufsize: " << bufferSize << "\n"
               << "    net-to-dev-bufsize: " << bufferSize << "\n";
    }
    return path;
}

}  // namespace

int freeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(0);
    socklen_t size = sizeof address;
    int port = -1;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(fd);
    return port;
}

bool loopbackPortListens(int port, int limitMs) {
    // A line of /proc/net/tcp: "N: 0100007F:PPPP 00000000:0000 0A ...", 0A being LISTEN.
    char local[32];
    std::snprintf(local, sizeof local, "0100007F:%04X", port);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    do {
        std::ifstream table("/proc/net/tcp");
        for (std::string line; std::getline(table, line);) {
            std::istringstream fields(line);
            std::string slot, address, remote, state;
            fields >> slot >> address >> remote >> state;
            if (address == local && state == "0A") return true;
        }
        // The server is still starting: look again shortly.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < until);
    return false;
}

Ser2netServer::Ser2netServer(const std::string& device, const std::string& folder,
                             Accepter accepter, bool charDelay, int bufferSize, int port)
    : accepter_(accepter),
      port_(port != 0 ? port : freeLoopbackPort()),
      ser2net_({"ser2net", "-n", "-d", "-c",
                writeConfig(folder, device, port_, accepter, charDelay, bufferSize)},
               quietIn(folder)) {
    started_ = port_ > 0 && loopbackPortListens(port_, 5000);
}

std::string Ser2netServer::route() const {
    static const char* const kSchemes[] = {"rfc2217://", "telnet://", "tcp://"};
    const char* scheme = kSchemes[static_cast<int>(accepter_)];
    return scheme + std::string("127.0.0.1:") + std::to_string(port_);
}

void Ser2netServer::kill() { ser2net_.signal(SIGKILL); }

}  // namespace brisk::test
