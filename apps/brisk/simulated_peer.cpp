#include "simulated_peer.h"

#include <brisklane/sim_modem.hpp>

#include <fstream>
#include <iterator>

namespace brisk::app {

namespace {

std::optional<uint32_t> milliseconds(const std::string& text) {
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
    } else if (device.peer == "modem") {
        sim::HayesModemSettings settings;
        const std::string answer = setting(device, "answer", "CONNECT 9600");
        settings.dialResult = answer == "none" ? std::nullopt : std::optional(answer);
        const std::optional<uint32_t> delay = milliseconds(setting(device, "delay", "2000"));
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
        made.peer_ = std::make_shared<sim::XmodemSenderPeer>(std::move(data));
    }
    return made;
}

bool SimulatedPeer::finish(std::string& error) const {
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
