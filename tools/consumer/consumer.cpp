// A client in C++ of the installed package: the C++ companion headers set up a virtual
// clock and wire an echo to COM2; what it sends comes back. Exits 0 when it does.
#include <brisklane/comm.h>
#include <brisklane/platform_control.hpp>
#include <brisklane/serial.h>
#include <brisklane/sim.hpp>

#include <cstdio>
#include <cstring>
#include <memory>

int main() {
    brisk::PlatformConfig config;
    config.clock = brisk::ClockKind::Virtual;
    brisk::platformStart(config);
    brisk::sim::attachPeer(2, std::make_shared<brisk::sim::EchoPeer>());

    if (SERIALSTARTUPHWND(0, 0, 0) != 1) return std::puts("consumer_cpp: no start"), 1;
    const int16_t port = SERIALOPENPORT(2, 0, 0, 19200, 8, 1, "N", "");
    if (port < 0) return std::printf("consumer_cpp: COM2 not opened (%d)\n", port), 1;
    if (SERIALSEND(port, "pong", 4) != 4) return std::puts("consumer_cpp: not sent"), 1;
    char back[8] = {};
    int got = 0;
    for (const DWORD start = GetTickCount(); got < 4 && GetTickCount() - start < 2000;) {
        const int16_t n = ReadComm(port, back + got, static_cast<int16_t>(4 - got));
        got += n < 0 ? -n : n;
        if (got < 4) SystemIdle();
    }
    SERIALCLOSEPORT(port);
    SERIALSHUTDOWN();
    brisk::platformStop();
    if (got != 4 || std::memcmp(back, "pong", 4) != 0) return std::puts("consumer_cpp: no echo"), 1;
    std::puts("consumer_cpp: pong came back");
    return 0;
}
