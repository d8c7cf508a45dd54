// ZMODEM next to XMODEM-1K over a network route with latency: brisk send through
// rfc2217://127.0.0.1 to ser2net, which serves a pseudo-terminal with lrzsz's rz (or rx -c
// for XMODEM-1K) behind it, and between brisk and ser2net a relay of this program's own
// that holds every chunk 10 ms in each direction (20 ms of added round trip). XMODEM waits
// a round trip per block; ZMODEM streams and waits for none.
//
// Target: ZMODEM at least 5 times as fast as XMODEM-1K.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/ser2net_server.h"
#include "support/socat_peer.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kOneWay = std::chrono::milliseconds(10);
constexpr size_t kFileSize = 256 * 1024;

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Takes one connection on its own port and joins it to `target`, each direction's bytes
// held kOneWay before they go on. It ends when either side closes.
class DelayRelay {
public:
    explicit DelayRelay(int target) : target_(target) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = loopback(0);
        socklen_t size = sizeof address;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 1);
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    ~DelayRelay() {
        stop_ = true;
        thread_.join();
        ::close(listener_);
    }
    int port() const { return port_; }

private:
    struct Held {
        Clock::time_point due;
        std::vector<uint8_t> bytes;
    };

    void run() {
        pollfd waiting{listener_, POLLIN, 0};
        while (!stop_ && ::poll(&waiting, 1, 100) == 0) {
        }
        if (stop_) return;
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in address = loopback(target_);
        ::connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        const int one = 1;
        for (const int fd : {client, server}) setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        const int ends[2] = {client, server};
        std::deque<Held> towards[2];  // [0]: to the server, [1]: to the client
        bool open = true;
        while (!stop_ && open) {
            auto now = Clock::now();
            int timeout = 100;
            for (const auto& queue : towards) {
                if (queue.empty()) continue;
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(queue.front().due - now);
                timeout = std::min(timeout, static_cast<int>(std::max<int64_t>(left.count(), 0)) + 1);
            }
            pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
            ::poll(fds, 2, timeout);
            now = Clock::now();
            for (int side = 0; side < 2; ++side) {
                if ((fds[side].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
                uint8_t buffer[16384];
                const ssize_t n = ::read(ends[side], buffer, sizeof buffer);
                if (n <= 0) {
                    open = false;
                    continue;
                }
                towards[side].push_back({now + kOneWay, std::vector<uint8_t>(buffer, buffer + n)});
            }
            for (int side = 0; side < 2; ++side) {
                while (!towards[side].empty() && towards[side].front().due <= now) {
                    const std::vector<uint8_t>& bytes = towards[side].front().bytes;
                    if (::write(ends[1 - side], bytes.data(), bytes.size()) < 0) open = false;
                    towards[side].pop_front();
                }
            }
        }
        ::close(client);
        ::close(server);
    }

    int target_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The seconds brisk took to send the file with `protocol` to `receiver`; negative when
// the file did not arrive whole.
double sendThroughRelay(const std::string& protocol, const std::string& receiver, const std::string& receivedAs) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("brisk_latency_bench_" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "in");
    std::string data(kFileSize, '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 131 + i / 251);
    std::ofstream(folder / "image.bin", std::ios::binary) << data;
    double seconds = -1;
    {
        brisk::test::SocatPeer peer((folder / "line").string(), receiver, (folder / "in").string());
        brisk::test::Ser2netServer server(peer.line(), folder.string());
        if (peer.started() && server.started()) {
            DelayRelay relay(server.port());
            const std::string command = std::string(BRISK_PROGRAM) + " send --protocol " + protocol +
                                        " rfc2217://127.0.0.1:" + std::to_string(relay.port()) + " '" +
                                        (folder / "image.bin").string() + "' >/dev/null 2>&1";
            const auto start = Clock::now();
            const int status = std::system(command.c_str());
            seconds = std::chrono::duration<double>(Clock::now() - start).count();
            peer.finish(std::chrono::seconds(10));
            const std::string got = readFile(folder / "in" / receivedAs);
            if (status != 0 || got.compare(0, data.size(), data) != 0) seconds = -1;
        }
    }
    std::filesystem::remove_all(folder);
    return seconds;
}

}  // namespace

int main() {
    const double xmodem = sendThroughRelay("xmodem-1k", "rx -c got.bin", "got.bin");
    const double zmodem = sendThroughRelay("zmodem", "rz", "image.bin");
    std::printf("256 KB through ser2net (RFC 2217) with 20 ms of added round trip\n");
    std::printf("  xmodem-1k %8.2f s%s\n", xmodem, xmodem < 0 ? "  FAILED" : "");
    std::printf("  zmodem    %8.2f s%s\n", zmodem, zmodem < 0 ? "  FAILED" : "");
    if (xmodem > 0 && zmodem > 0) std::printf("  zmodem is %.1f times as fast (target: at least 5)\n", xmodem / zmodem);
    return 0;
}
