// sim: routes: a simulated line wired to a scripted peer (echo, Hayes modem, XMODEM
// receiver or sender), as BRISK_COMk or a front end names it.
#include <brisklane/platform_control.hpp>
#include <brisklane/sim.hpp>
#include <brisklane/sim_modem.hpp>
#include <brisklane/sim_xmodem.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

#include "platform/comm/route.h"

namespace brisk::platform {

namespace {

using Settings = std::map<std::string, std::string>;

// The far end of a route, made when the route is mapped, wired at the port's first open.
struct FarEnd {
    std::shared_ptr<sim::Peer> peer;
    std::optional<uint32_t> pullAfterMs;  // the cable is pulled this long after the open
};

// The settings each simulated device takes; made at the first simulated route, not when
// the library is loaded.
const std::map<std::string, std::set<std::string>>& peerSettings() {
    static const std::map<std::string, std::set<std::string>> thePeerSettings = {
        {"echo", {"record", "pull"}},
        {"modem", {"answer", "delay"}},
        {"receiver", {"check", "save"}},
        {"sender", {"file", "batch", "cancel"}},
    };
    return thePeerSettings;
}

std::string setting(const Settings& settings, const std::string& key,
                    const std::string& fallback) {
    const auto found = settings.find(key);
    return found == settings.end() ? fallback : found->second;
}

std::optional<uint32_t> number(const std::string& text) {
    try {
        size_t used = 0;
        const unsigned long value = std::stoul(text, &used);
        if (used == text.size() && value <= UINT32_MAX) return static_cast<uint32_t>(value);
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// One event a line: "MICROS sent|received HH" for a byte, "MICROS dtr|rts|break high|low".
bool writeRecord(const std::string& path, int port) {
    std::ofstream file(path, std::ios::trunc);
    std::vector<std::pair<uint64_t, std::string>> events;
    char text[64];
    // At one time, a change of the lines comes before the bytes sent after it.
    static const char* const names[] = {"dtr", "rts", "break"};
    for (const sim::SignalChange& change : sim::signalHistory(port)) {
        events.emplace_back(change.micros, std::string(names[static_cast<int>(change.signal)]) +
                                               (change.high ? " high" : " low"));
    }
    for (const sim::LineByte& byte : sim::lineRecord(port)) {
        std::snprintf(text, sizeof text, "%s %02X",
                      byte.direction == sim::Direction::Sent ? "sent" : "received", byte.byte);
        events.emplace_back(byte.micros, text);
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [micros, what] : events) file << micros << ' ' << what << '\n';
    return static_cast<bool>(file);
}

std::shared_ptr<sim::Peer> makeEcho(const Settings& settings, int port, FarEnd& end,
                                    RouteFinish& finish, std::string& error) {
    if (settings.count("pull") != 0) {
        end.pullAfterMs = number(settings.at("pull"));
        if (!end.pullAfterMs) {
            error = "sim:echo pull is a number of milliseconds";
            return nullptr;
        }
    }
    const std::string recordPath = setting(settings, "record", "");
    if (!recordPath.empty()) {
        sim::setLineRecording(true);  // a program that keeps no record asks for one here
        finish = [recordPath, port](std::string& error) {
            if (writeRecord(recordPath, port)) return true;
            error = "cannot write " + recordPath;
            return false;
        };
    }
    return std::make_shared<sim::EchoPeer>();
}

std::shared_ptr<sim::Peer> makeModem(const Settings& settings, std::string& error) {
    sim::HayesModemSettings modem;
    const std::string answer = setting(settings, "answer", "CONNECT 9600");
    modem.dialResult = answer == "none" ? std::nullopt : std::optional(answer);
    const std::optional<uint32_t> delay = number(setting(settings, "delay", "2000"));
    if (!delay) {
        error = "sim:modem delay is a number of milliseconds";
        return nullptr;
    }
    modem.dialDelayMs = *delay;
    return std::make_shared<sim::HayesModem>(modem);
}

std::shared_ptr<sim::Peer> makeReceiver(const Settings& settings, RouteFinish& finish,
                                        std::string& error) {
    const std::string check = setting(settings, "check", "crc");
    if (check != "crc" && check != "checksum") {
        error = "sim:receiver check is crc or checksum";
        return nullptr;
    }
    sim::XmodemReceiverOptions options;
    options.crc = check == "crc";
    auto receiver = std::make_shared<sim::XmodemReceiverPeer>(options);
    const std::string savePath = setting(settings, "save", "");
    if (savePath.empty()) return receiver;
    finish = [receiver, savePath](std::string& error) {
        std::ofstream file(savePath, std::ios::binary | std::ios::trunc);
        const std::vector<uint8_t>& data = receiver->received();
        file.write(reinterpret_cast<const char*>(data.data()),
                   static_cast<std::streamsize>(data.size()));
        if (file) return true;
        error = "cannot write " + savePath;
        return false;
    };
    return receiver;
}

// A simulated sender holds its files whole: at most this many bytes each.
constexpr off_t kLargestFile = 16 << 20;

// The bytes of a regular file, read when the route is mapped. A folder, a device or a pipe
// is refused before anything is read (a device such as /dev/zero never ends), and so is a
// file larger than the sender holds.
std::optional<std::vector<uint8_t>> contentsOf(const std::string& path, std::string& error) {
    const std::string cannot = "sim:sender cannot send " + path + ": ";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = "sim:sender cannot read " + path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    struct stat st {};
    std::optional<std::vector<uint8_t>> data;
    if (::fstat(fd, &st) != 0) {
        error = cannot + std::strerror(errno);
    } else if (S_ISDIR(st.st_mode)) {
        error = cannot + "a folder, not a file";
    } else if (!S_ISREG(st.st_mode)) {
        error = cannot + "not a regular file (a device, a pipe or a socket)";
    } else if (st.st_size > kLargestFile) {
        error = cannot + "larger than " + std::to_string(kLargestFile >> 20) + " MiB";
    } else {
        data.emplace(static_cast<size_t>(st.st_size));
        size_t got = 0;
        while (got < data->size()) {
            const ssize_t n = ::read(fd, data->data() + got, data->size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                error = "sim:sender cannot read " + path + ": " +
                        (n < 0 ? std::strerror(errno) : "it became shorter while it was read");
                data.reset();
                break;
            }
            got += static_cast<size_t>(n);
        }
    }
    ::close(fd);
    return data;
}

// What a YMODEM sender puts after a file's size in block 0: its modification time and
// mode in octal; "" when the file system gives neither.
std::string blockZeroFields(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return {};
    char text[64];
    std::snprintf(text, sizeof text, "%llo %o", static_cast<unsigned long long>(info.st_mtime),
                  static_cast<unsigned>(info.st_mode));
    return text;
}

// file=PATH: an XMODEM sender of its bytes; batch=PATH+PATH...: a YMODEM sender of those
// files under their last path parts, with their times and modes, in 1024-byte blocks.
std::shared_ptr<sim::Peer> makeSender(const Settings& settings, std::string& error) {
    sim::XmodemSenderOptions options;
    const std::optional<uint32_t> cancelAt = number(setting(settings, "cancel", "0"));
    if (!cancelAt) {
        error = "sim:sender cancel is a block number";
        return nullptr;
    }
    options.cancelAt = *cancelAt;
    if (settings.count("batch") == 0) {
        std::optional<std::vector<uint8_t>> data = contentsOf(setting(settings, "file", ""), error);
        if (!data) return nullptr;
        return std::make_shared<sim::XmodemSenderPeer>(std::move(*data), options);
    }
    std::vector<sim::XmodemFile> batch;
    std::istringstream paths(settings.at("batch"));
    for (std::string path; std::getline(paths, path, '+');) {
        std::optional<std::vector<uint8_t>> data = contentsOf(path, error);
        if (!data) return nullptr;
        batch.push_back({.name = path.substr(path.find_last_of('/') + 1),
                         .data = std::move(*data),
                         .fields = blockZeroFields(path)});
    }
    options.blockSize = 1024;
    return std::make_shared<sim::XmodemSenderPeer>(std::move(batch), options);
}

std::shared_ptr<sim::Peer> makePeer(const std::string& name, const Settings& settings, int port,
                                    FarEnd& end, RouteFinish& finish, std::string& error) {
    if (name == "echo") return makeEcho(settings, port, end, finish, error);
    if (name == "modem") return makeModem(settings, error);
    if (name == "receiver") return makeReceiver(settings, finish, error);
    return makeSender(settings, error);
}

}  // namespace

// The form is checked here; the settings' values when the peer is made, as the route is
// mapped (a file to send is read then).
std::optional<Route> readSimulatedRoute(const std::string& rest, std::string& error) {
    std::istringstream parts(rest);
    std::string name;
    std::getline(parts, name, ',');
    const auto known = peerSettings().find(name);
    if (known == peerSettings().end()) {
        error = "no simulated device '" + name + "' (echo, modem, receiver, sender)";
        return std::nullopt;
    }
    Settings settings;
    for (std::string item; std::getline(parts, item, ',');) {
        const size_t equals = item.find('=');
        const std::string key = item.substr(0, equals);
        if (equals == std::string::npos || known->second.count(key) == 0) {
            error = "sim:" + name + " takes no setting '" + item + "'";
            return std::nullopt;
        }
        settings[key] = item.substr(equals + 1);
    }
    if (name == "sender" && settings.count("file") + settings.count("batch") != 1) {
        error = "sim:sender needs file=PATH or batch=PATH+PATH...";
        return std::nullopt;
    }
    // The peer is made when the route is mapped, so that a file it cannot read is reported
    // then, and wired to the port when the port is first opened: what it says first (a
    // receiver's invitation) reaches an open port, as when the far end starts with the call.
    auto end = std::make_shared<FarEnd>();
    Route route;
    route.wire = [name, settings, end](int port, RouteFinish& finish, std::string& error) {
        end->peer = makePeer(name, settings, port, *end, finish, error);
        return end->peer != nullptr;
    };
    route.open = [end](int port, OpenPort& open, int16_t&) {
        if (end->peer) {
            sim::attachPeer(port, std::exchange(end->peer, nullptr));
            if (end->pullAfterMs) {
                sim::pullCable(port, platformMicros() + uint64_t{*end->pullAfterMs} * 1000);
            }
        }
        return sim::openSimulatedDevice(port, open);
    };
    return route;
}

}  // namespace brisk::platform
