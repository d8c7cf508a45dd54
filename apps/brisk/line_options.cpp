#include "line_options.h"

#include <brisklane/comm.h>

#include <CLI/CLI.hpp>
#include <cctype>
#include <map>

namespace brisk::app {

namespace {

const std::map<std::string, int16_t> kStopCodes = {{"1", 1}, {"1.5", 2}, {"2", 3}};
const std::map<std::string, std::string> kHandshakes = {
    {"none", ""}, {"rtscts", "H"}, {"xonxoff", "X"}, {"dtrdsr", "D"}};

// Every rate the driver can carry: those that fit its 16-bit field and its index codes.
std::string checkRate(const std::string& text) {
    try {
        size_t used = 0;
        const long rate = std::stol(text, &used);
        if (used == text.size() && rate > 0 && rate <= INT32_MAX &&
            CommBaudField(static_cast<uint32_t>(rate)) != 0) {
            return {};
        }
    } catch (const std::exception&) {
    }
    return "not a rate the driver can carry: " + text;
}

template <typename Map>
std::vector<std::string> keys(const Map& map) {
    std::vector<std::string> out;
    for (const auto& entry : map) out.push_back(entry.first);
    return out;
}

}  // namespace

void addLineOptions(CLI::App& command, LineOptions& line) {
    command.add_option("-b,--baud", line.baud, "line rate in bits per second")
        ->check(CLI::Validator(checkRate, "RATE"))
        ->capture_default_str();
    command.add_option("-d,--databits", line.dataBits, "data bits per character")
        ->check(CLI::Range(5, 8))
        ->capture_default_str();
    command.add_option("-p,--parity", line.parity, "parity: n(one) e(ven) o(dd) m(ark) s(pace)")
        ->transform(CLI::IsMember({"n", "e", "o", "m", "s"}, CLI::ignore_case))
        ->capture_default_str();
    command.add_option("-s,--stopbits", line.stopBits, "stop bits: 1, 1.5 (with 5 data bits) or 2")
        ->check(CLI::IsMember(keys(kStopCodes)))
        ->capture_default_str();
    command.add_option("-f,--flow", line.flow, "flow control: none rtscts xonxoff dtrdsr")
        ->transform(CLI::IsMember(keys(kHandshakes), CLI::ignore_case))
        ->capture_default_str();
    command
        .add_option("--queue", line.queues,
                    "receive and transmit queue sizes in bytes (one size for both, or "
                    "RECEIVE,TRANSMIT; default 4096)")
        ->delimiter(',')
        ->expected(1, 2)
        ->check(CLI::Range(1, 32767));
    command.add_flag("-m,--monitor", line.monitor,
                     "monitor mode: every line of the traffic monitor on standard error, "
                     "failures reported as message boxes");
    // A UART sends one and a half stop bits only with 5 data bits; with more it sends 2,
    // so "8N1.5" would name a line that is not on the wire.
    command.parse_complete_callback([&line] {
        if (line.stopBits == "1.5" && line.dataBits != 5) {
            throw CLI::ValidationError(
                "--stopbits", "1.5 stop bits go with 5 data bits only (with " +
                                  std::to_string(line.dataBits) +
                                  " data bits a UART sends 2 stop bits: use -s 2)");
        }
    });
}

OpenArguments openArguments(const LineOptions& line) {
    OpenArguments out{};
    out.inQueue = line.queues.empty() ? 4096 : static_cast<int16_t>(line.queues.front());
    out.outQueue = line.queues.empty() ? 4096 : static_cast<int16_t>(line.queues.back());
    out.baud = line.baud;
    out.dataBits = line.dataBits;
    out.stopCode = kStopCodes.at(line.stopBits);
    out.parity = std::string(1, static_cast<char>(std::toupper(line.parity.at(0))));
    out.handshake = kHandshakes.at(line.flow);
    return out;
}

std::optional<std::string> queueRefusal(const LineOptions& line, int least,
                                        const std::string& what) {
    for (const int size : line.queues) {
        if (size < least) {
            return "--queue " + std::to_string(size) + " is too small: " + what +
                   " needs queues of at least " + std::to_string(least) + " bytes";
        }
    }
    return std::nullopt;
}

}  // namespace brisk::app
