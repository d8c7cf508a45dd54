// The exported calls with fuzzed arguments, in fuzzed order, on a fresh system per input:
// COM1 and COM2 wired to echoes, COM3 and COM4 to nothing. Every buffer the library writes
// is exactly as large as serial.h asks, so that a write past it is a sanitizer report.
// Oracle: no sanitizer report, and every result within what serial.h documents for it.
#include <brisklane/comm.h>
#include <brisklane/platform.h>
#include <brisklane/platform_control.hpp>
#include <brisklane/serial.h>
#include <brisklane/sim.hpp>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "fuzz_bytes.h"
#include "virtual_budget.h"

using namespace brisk;
using namespace brisk::fuzz;

namespace {

// The input's virtual time (see virtual_budget.h), and the longest send in monitor mode.
constexpr uint64_t kBudgetSeconds = 120;
constexpr int16_t kLongestMonitoredSend = 2048;
bool monitorMayBeOn = false;  // a start-up in this input asked for the monitor

// A text of the input: a null pointer, or up to 63 bytes (NUL-terminated; it may hold a
// NUL of its own).
struct Text {
    bool null = false;
    std::string bytes;
    const char* get() const { return null ? nullptr : bytes.c_str(); }
};

Text readText(FuzzBytes& in) {
    const uint8_t head = in.byte();
    Text text;
    text.null = head == 0xFF;
    const std::vector<uint8_t> bytes = in.bytes(head % 64);
    text.bytes.assign(bytes.begin(), bytes.end());
    return text;
}

int16_t readShort(FuzzBytes& in) { return static_cast<int16_t>(in.word()); }

// A small number most of the time, any 16-bit value now and then.
int16_t readSmall(FuzzBytes& in) {
    const uint8_t b = in.byte();
    return (b & 0x80) != 0 ? readShort(in) : static_cast<int16_t>((b & 0x7F) - 8);
}

void expect(bool held, const char* what) {
    if (!held) broken(what);
}

bool oneOf(int16_t value, std::initializer_list<int16_t> values) {
    for (int16_t v : values) {
        if (v == value) return true;
    }
    return false;
}

const std::filesystem::path& scratch() {
    struct Folder {
        Folder() : path(std::filesystem::temp_directory_path() / ("brisk_fuzz_calls_" + std::to_string(getpid()))) {
            std::filesystem::create_directories(path / "folder");
        }
        ~Folder() { std::filesystem::remove_all(path); }
        std::filesystem::path path;
    };
    static const Folder folder;
    return folder.path;
}

// A transfer's path: the scratch file, a folder, a file in a folder that is not there, "".
std::string transferPath(uint8_t choice) {
    switch (choice % 4) {
        case 0: return (scratch() / "file.bin").string();
        case 1: return (scratch() / "folder").string();
        case 2: return (scratch() / "missing" / "file.bin").string();
        default: return "";
    }
}

// Transfers are cancelled soon after they start; only their set-up and ending are of
// interest here (the XMODEM harnesses fuzz the rest).
void cancelTick(HWND, UINT, UINT, DWORD) { SERIALCANCELTRANSFER(); }

HWND cancelWindow() {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "FuzzCancel";
    RegisterClass(&wc);
    return CreateWindow("FuzzCancel", "", 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

void call(FuzzBytes& in, HWND canceller) {
    const uint8_t op = in.byte();
    switch (op % 18) {
        case 0: {
            const int16_t show = readSmall(in);
            const int16_t started = SERIALSTARTUPHWND(show, in.word(), in.word());
            expect(oneOf(started, {0, 1}), "SERIALSTARTUPHWND");
            monitorMayBeOn = monitorMayBeOn || (started == 1 && show != 0);
            break;
        }
        case 1: {
            const int16_t show = readSmall(in);
            const Text app = readText(in), topic = readText(in), command = readText(in);
            const int16_t started = SERIALSTARTUP(show, app.get(), topic.get(), command.get());
            expect(oneOf(started, {0, 1}), "SERIALSTARTUP");
            monitorMayBeOn = monitorMayBeOn || (started == 1 && show != 0);
            break;
        }
        case 2:
            expect(SERIALSHUTDOWN() == 1, "SERIALSHUTDOWN");
            monitorMayBeOn = false;
            break;
        case 3: {
            const int16_t port = readSmall(in);
            const int16_t inQueue = readSmall(in), outQueue = readSmall(in);
            const int32_t baud = static_cast<int32_t>(in.dword());
            const int16_t dataBits = readSmall(in), stopCode = readSmall(in);
            const Text parity = readText(in), handshake = readText(in);
            const int16_t result = SERIALOPENPORT(port, inQueue, outQueue, baud, dataBits, stopCode,
                                                  parity.get(), handshake.get());
            // The device handle of COMk is k - 1; failures are -1 or an open code.
            expect(result == port - 1 || oneOf(result, {-1, IE_OPEN, IE_NOPEN, IE_MEMORY, IE_DEFAULT,
                                                        IE_HARDWARE, IE_NOACCESS, IE_BAUDRATE}),
                   "SERIALOPENPORT");
            break;
        }
        case 4:
            expect(oneOf(SERIALCLOSEPORT(readSmall(in)), {0, -1}), "SERIALCLOSEPORT");
            break;
        case 5:
            expect(SERIALNOTIFICATION(readSmall(in), readSmall(in)) == 1, "SERIALNOTIFICATION");
            break;
        case 6: {
            const int16_t handle = readSmall(in);
            int16_t length = static_cast<int16_t>(in.byte() & 0x80 ? in.word() : in.byte());
            // In monitor mode each partial write logs what remains, as described: the cost
            // grows with the square of the length, so long sends go without the monitor.
            if (monitorMayBeOn) length = std::min<int16_t>(length, kLongestMonitoredSend);
            std::vector<uint8_t> bytes(length > 0 ? length : 0, 'x');
            const bool null = (op & 0x80) != 0;
            const int16_t sent = SERIALSEND(handle, null ? nullptr : bytes.data(), length);
            expect(sent >= 0 && sent <= std::max<int16_t>(length, 0) && (!null || sent == 0), "SERIALSEND");
            break;
        }
        case 7:
        case 8: {
            const int16_t maxCount = static_cast<int16_t>(in.byte() & 0x80 ? in.word() : in.byte());
            const size_t room = static_cast<uint16_t>(maxCount);
            std::vector<uint8_t> buffer(room);
            void* target = (op & 0x80) != 0 || room == 0 ? nullptr : buffer.data();
            int16_t got;
            if (op % 18 == 7) {
                std::vector<char> portText(7, '#');
                got = SERIALRECEIVE(portText.data(), target, maxCount);
                expect(got == -1 || std::memchr(portText.data(), 0, portText.size()) != nullptr,
                       "SERIALRECEIVE's port text is not a text of at most 6 characters");
            } else {
                got = SERIALRECEIVEHWND(target, maxCount);
            }
            expect(got == -1 || (got >= 0 && static_cast<size_t>(got) <= room), "SERIALRECEIVE");
            break;
        }
        case 9:
            expect(oneOf(op & 0x80 ? SERIALERRORON() : SERIALERROROFF(), {1, -1}), "SERIALERRORON/OFF");
            break;
        case 10: {
            // Only the unwired ports: an echo would keep the dial waiting its 90 s.
            const int16_t handle = (op & 0x80) != 0 ? 2 : 3;
            const Text text = readText(in);
            expect(oneOf(SERIALDIAL(handle, text.get()), {1, 0, -1}), "SERIALDIAL");
            break;
        }
        case 11: {
            std::vector<char> text(31, '#');
            const int16_t length = SERIALGETMODEMRESPONE(text.data());
            expect(length >= -1 && length <= 30, "SERIALGETMODEMRESPONE");
            if (length > 0) {
                expect(std::memchr(text.data(), 0, text.size()) != nullptr &&
                           std::strlen(text.data()) == static_cast<size_t>(length),
                       "the answer's length");
            }
            break;
        }
        case 12:
            expect(oneOf(SERIALMODEMHANGUP(readSmall(in)), {1, -1}), "SERIALMODEMHANGUP");
            break;
        case 13:
        case 14: {
            const int16_t handle = readSmall(in);
            const std::string path = transferPath(in.byte());
            SetTimer(canceller, 1, 100, cancelTick);
            const int16_t result = op % 18 == 13 ? SERIALXMODEMTRANSMIT(handle, path.c_str())
                                                 : SERIALXMODEMRECEIVE(handle, path.c_str());
            KillTimer(canceller, 1);
            expect(result >= -6 && result <= 1 && (op % 18 == 14 || result != 0), "an XMODEM result");
            break;
        }
        case 15:
            expect(oneOf(SERIALCANCELTRANSFER(), {1, -1}), "SERIALCANCELTRANSFER");
            break;
        case 16: {
            std::vector<char> text(2, '#');
            const int16_t value = SERIALLOWLEVELREAD(readShort(in), text.data());
            expect(value >= 0 && value <= 255 && text[1] == 0 && static_cast<uint8_t>(text[0]) == value,
                   "SERIALLOWLEVELREAD");
            break;
        }
        case 17: {
            const int16_t address = readShort(in);
            const Text text = readText(in);
            expect(SERIALLOWLEVELWRITE(address, text.get()) == 1, "SERIALLOWLEVELWRITE");
            break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzBytes in(data, size);
    monitorMayBeOn = false;
    PlatformConfig config;
    config.clock = ClockKind::Virtual;
    config.virtualStart = in.dword();
    platformStart(config);
    sim::attachPeer(1, std::make_shared<sim::EchoPeer>());
    sim::attachPeer(2, std::make_shared<sim::EchoPeer>());
    const HWND canceller = cancelWindow();
    const VirtualBudget budget(kBudgetSeconds);
    for (int calls = 0; !in.empty() && calls < 32 && !budget.spent(); ++calls) call(in, canceller);
    SERIALSHUTDOWN();
    platformStop();
    return 0;
}
