#include "simulated_peer.h"

#include <brisklane/platform_control.hpp>
#include <brisklane/sim_modem.hpp>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace brisk::app {

namespace {

std::optional<uint32_t> number(const std::string& text) {
    try {
        size_t used = 0;
        const unsigned long value = std::stoul(text, &used);
        if (used == text.size() && value <= UINT32_MAX) return static_cast<uint32_t>(value);
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

std::string setting(const Device& device, const std::string& key, const std::string& fallback) {
    const auto found = device.settings.find(key);
    return found == device.settings.end() ? fallback : found->second;
}

}  // namespace

std::optional<SimulatedPeer> SimulatedPeer::make(const Device& device, std::string& error) {
    SimulatedPeer made;
    if (device.peer == "echo") {
        made.peer_ = std::make_shared<sim::EchoPeer>();
        made.recordPath_ = setting(device, "record", "");
        if (device.settings.count("pull") != 0) {
            made.pullAfterMs_ = number(device.settings.at("pull"));
            if (!made.pullAfterMs_) {
                error = "sim:echo pull is a number of milliseconds";
                return std::nullopt;
            }
        }
    } else if (device.peer == "modem") {
        sim::HayesModemSettings settings;
        const std::string answer = setting(device, "answer", "CONNECT 9600");
        settings.dialResult = answer == "none" ? std::nullopt : std::optional(answer);
        const std::optional<uint32_t> delay = number(setting(device, "delay", "2000"));
        if (!delay) {
            error = "sim:modem delay is a number of milliseconds";
            return std::nullopt;
        }
        settings.dialDelayMs = *delay;
        made.peer_ = std::make_shared<sim::HayesModem>(settings);
    } else if (device.peer == "receiver") {
        const std::string check = setting(device, "check", "crc");
        if (check != "crc" && check != "checksum") {
            error = "sim:receiver check is crc or checksum";
            return std::nullopt;
        }
        sim::XmodemReceiverOptions options;
        options.crc = check == "crc";
        made.receiver_ = std::make_shared<sim::XmodemReceiverPeer>(options);
        made.savePath_ = setting(device, "save", "");
        made.peer_ = made.receiver_;
    } else {
        const std::string path = setting(device, "file", "");
        std::ifstream file(path, std::ios::binary);
        if (!file) {
            error = "sim:sender cannot read " + path;
            return std::nullopt;
        }
        std::vector<uint8_t> data((std::istreambuf_iterator<char>(file)),
                                  std::istreambuf_iterator<char>());
        sim::XmodemSenderOptions options;
        const std::optional<uint32_t> cancelAt = number(setting(device, "cancel", "0"));
        if (!cancelAt) {
            error = "sim:sender cancel is a block number";
            return std::nullopt;
        }
        options.cancelAt = *cancelAt;
        made.peer_ = std::make_shared<sim::XmodemSenderPeer>(std::move(data), options);
    }
    return made;
}

void SimulatedPeer::attach(int port) const {
    port_ = port;
    sim::attachPeer(port, peer_);
    if (pullAfterMs_) sim::pullCable(port, platformMicros() + *pullAfterMs_ * 1000ull);
}

namespace {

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

}  // namespace

bool SimulatedPeer::finish(std::string& error) const {
    if (!recordPath_.empty() && !writeRecord(recordPath_, port_)) {
        error = "cannot write " + recordPath_;
        return false;
    }
    if (!receiver_ || savePath_.empty()) return true;
    std::ofstream file(savePath_, std::ios::binary | std::ios::trunc);
    const std::vector<uint8_t>& data = receiver_->received();
    file.write(reinterpret_cast<const char*>(data.data()),
               static_cast<std::streamsize>(data.size()));
    if (file) return true;
    error = "cannot write " + savePath_;
    return false;
}

}  // namespace brisk::app
