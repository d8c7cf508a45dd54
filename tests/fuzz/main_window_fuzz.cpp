// The library's main window and its DDE link, driven by a fuzzed client: messages sent and
// posted to the main window (with handles of live blocks, atoms and the monitor list among
// their arguments), bytes arriving on two ports, a DDE server that acknowledges or not and
// terminates when told (or, started for messages, a client that reads on each arrival), a user's keys and clicks, shutdowns and new starts, and failing
// services. Oracle: no sanitizer report; the exported calls give documented results; the
// library is started exactly while its main window exists; no key or click of the user
// closes the main window.
#include <brisklane/platform.h>
#include <brisklane/platform_control.hpp>
#include <brisklane/serial.h>
#include <brisklane/sim.hpp>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "fuzz_bytes.h"
#include "virtual_budget.h"
#include "support/dde_server.h"
#include "support/message_client.h"

using namespace brisk;
using namespace brisk::fuzz;

namespace {

const UINT kMessages[] = {WM_TIMER,         WM_COMMAND,      WM_VKEYTOITEM,   WM_SYSKEYDOWN,
                          WM_RBUTTONDOWN,   WM_DDE_ACK,      WM_DDE_TERMINATE, WM_DDE_EXECUTE,
                          WM_DDE_INITIATE,  WM_SYSCOMMAND,   WM_CLOSE,        WM_KEYDOWN};
const WPARAM kKeys[] = {VK_F4, VK_F14, VK_RETURN, VK_ESCAPE, VK_TAB, 'A'};
const Fault kFaults[] = {Fault::AddAtom, Fault::GlobalAlloc, Fault::GlobalLock, Fault::CreateWindow,
                         Fault::CreateDialog};

HWND mainWindow() { return FindWindow("Kwtalker", nullptr); }

HWND monitorList() {
    const HWND main = mainWindow();
    if (main == 0) return 0;
    const std::vector<HWND> children = childWindows(main);
    return children.empty() ? 0 : children.front();
}

// A 16-bit word that is often a handle the library knows of.
WORD interestingWord(FuzzBytes& in) {
    const uint8_t choice = in.byte();
    switch (choice % 5) {
        case 0: {
            const std::vector<BlockInfo> blocks = outstandingBlocks();
            if (!blocks.empty()) return blocks[in.byte() % blocks.size()].handle;
            break;
        }
        case 1: {
            const std::vector<AtomInfo> atoms = outstandingAtoms();
            if (!atoms.empty()) return atoms[in.byte() % atoms.size()].atom;
            break;
        }
        case 2:
            return monitorList();
        case 3:
            return mainWindow();
        default:
            break;
    }
    return in.word();
}

LPARAM interestingLong(FuzzBytes& in) {
    const WORD low = interestingWord(in);
    const WORD high = interestingWord(in);
    return static_cast<LPARAM>(static_cast<DWORD>(high) << 16 | low);
}

// The input's virtual time; see virtual_budget.h.
constexpr uint64_t kBudgetSeconds = 30;
std::optional<VirtualBudget> budget;

void pump(uint32_t ms) {
    const uint64_t end = platformMicros() + uint64_t{ms} * 1000;
    do {
        MSG msg;
        // Messages that beget messages forever, with no time passing, are a hang: the
        // fuzzer's time-out reports it.
        while (!budget->spent() && PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
        SystemIdle();
    } while (platformMicros() < end && !budget->spent());
}

void start(bool dde, bool monitor, HWND client) {
    const int16_t result = dde ? SERIALSTARTUP(monitor, "FuzzApp", "FuzzTopic", "receive")
                               : SERIALSTARTUPHWND(monitor, client, test::MessageClient::kArrival);
    if (result != 0 && result != 1) broken("a start-up result other than 0 or 1");
}

void checkStarted(bool expectStarted) {
    // The started test is the window's existence; a not-started library answers -1.
    const bool windowThere = mainWindow() != 0;
    const int16_t cancel = SERIALCANCELTRANSFER();
    if (cancel != (windowThere ? 1 : -1)) broken("the started test disagrees with the main window");
    if (expectStarted && !windowThere) broken("the user's input closed the main window");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzBytes in(data, size);
    static const bool tracing = std::getenv("BRISK_FUZZ_DUMP") != nullptr;
    PlatformConfig config;
    config.clock = ClockKind::Virtual;
    config.virtualStart = 1'000'000;
    platformStart(config);
    budget.emplace(kBudgetSeconds);
    {
        const uint8_t mode = in.byte();
        const bool dde = (mode & 1) != 0;
        const bool monitor = (mode & 2) != 0;
        auto server = std::make_unique<test::DdeServer>("FuzzApp", "FuzzTopic");
        auto client = std::make_unique<test::MessageClient>();
        std::shared_ptr<sim::RecorderPeer> peers[2] = {std::make_shared<sim::RecorderPeer>(),
                                                       std::make_shared<sim::RecorderPeer>()};
        sim::attachPeer(1, peers[0]);
        sim::attachPeer(2, peers[1]);
        start(dde, monitor, client->window());
        int16_t handles[2] = {SERIALOPENPORT(1, 0, 0, 9600, 8, 1, "N", ""),
                              SERIALOPENPORT(2, 0, 0, 9600, 8, 1, "N", "")};

        for (int steps = 0; !in.empty() && steps < 64 && !budget->spent(); ++steps) {
            const uint8_t op = in.byte();
            if (tracing) std::fprintf(stderr, "step %d: op %d (%d)\n", steps, op % 10, op);
            switch (op % 10) {
                case 0:
                case 1: {
                    const UINT message = (op & 0x10) != 0 ? in.word() : kMessages[in.byte() % std::size(kMessages)];
                    if (message == WM_CREATE || message == WM_DESTROY || message == WM_NCDESTROY) break;
                    const WPARAM wParam = interestingWord(in);
                    const LPARAM lParam = interestingLong(in);
                    if (tracing) std::fprintf(stderr, "  message %#x, %#x, %#lx\n", message, static_cast<unsigned>(wParam), static_cast<unsigned long>(lParam));
                    if (op % 10 == 0) {
                        SendMessage(mainWindow(), message, wParam, lParam);
                    } else {
                        PostMessage(mainWindow(), message, wParam, lParam);
                    }
                    break;
                }
                case 2:
                    peers[op >> 7]->send(in.bytes(1 + in.byte() % 64));
                    break;
                case 3:
                    pump(in.byte() * 20u);
                    break;
                case 4: {
                    const uint8_t knobs = in.byte();
                    server->acknowledge = (knobs & 1) != 0;
                    server->positiveAck = (knobs & 2) != 0;
                    server->run = (knobs & 4) != 0 ? test::DdeServer::Run::ReadNothing : test::DdeServer::Run::ReceiveAll;
                    server->answer = static_cast<test::DdeServer::Answer>((knobs >> 3) % 3);
                    server->receiveCount = static_cast<int16_t>(in.word());
                    client->readInHandler = (knobs & 0x20) == 0;
                    client->receiveCount = server->receiveCount;
                    break;
                }
                case 5:
                    server->terminate();
                    break;
                case 6: {
                    pump(0);  // what was posted before is no input of the user's
                    const bool started = mainWindow() != 0;
                    const uint8_t kind = in.byte();
                    const WPARAM key = kKeys[in.byte() % std::size(kKeys)];
                    if (tracing) std::fprintf(stderr, "  input %d, key %#x, alt %d\n", kind % 4, static_cast<unsigned>(key), (kind & 4) != 0);
                    if (kind % 4 == 0) injectKey(key, (kind & 4) != 0);
                    if (kind % 4 == 1 && monitorList() != 0) injectListKey(monitorList(), key);
                    if (kind % 4 == 2 && mainWindow() != 0) injectRightButton(mainWindow(), in.byte(), in.byte());
                    if (kind % 4 == 3 && monitorList() != 0) injectListDoubleClick(monitorList(), in.byte() % 4);
                    pump(50);
                    checkStarted(started);
                    break;
                }
                case 7:
                    if (SERIALSHUTDOWN() != 1) broken("a shutdown result other than 1");
                    if (mainWindow() != 0) broken("a main window after shutdown");
                    if ((op & 0x80) != 0) start(dde, monitor, client->window());
                    handles[0] = SERIALOPENPORT(1, 0, 0, 9600, 8, 1, "N", "");
                    handles[1] = SERIALOPENPORT(2, 0, 0, 9600, 8, 1, "N", "");
                    break;
                case 8: {
                    const int16_t handle = handles[op >> 7];
                    if ((op & 0x40) != 0) {
                        const int16_t closed = SERIALCLOSEPORT(handle);
                        if (closed != 0 && closed != -1) broken("a close result other than 0 or -1");
                    } else if (SERIALNOTIFICATION(handle, static_cast<int16_t>(in.byte() % 16)) != 1) {
                        broken("a threshold result other than 1");
                    }
                    break;
                }
                case 9:
                    injectFault(kFaults[in.byte() % std::size(kFaults)], 1 + in.byte() % 3);
                    break;
            }
            checkStarted(false);
        }
        SERIALSHUTDOWN();
        pump(100);
    }
    platformStop();
    return 0;
}
