#include "line_options.h"

#include <brisklane/comm.h>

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
    command.add_option("-s,--stopbits", line.stopBits, "stop bits: 1, 1.5 or 2")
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

}  // namespace brisk::app
