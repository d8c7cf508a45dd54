// The line options of every subcommand that opens a port, in the style of the serial tools
// users know, and their translation into the arguments of SERIALOPENPORT.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace brisk::app {

struct LineOptions {
    int32_t baud = 9600;
    int16_t dataBits = 8;
    std::string parity = "n";    // n e o m s
    std::string stopBits = "1";  // 1 1.5 2
    std::string flow = "none";   // none rtscts xonxoff dtrdsr
    std::vector<int> queues;     // receive[,transmit]; empty: the library's 4096 each
    bool monitor = false;
};

void addLineOptions(CLI::App& command, LineOptions& line);

// SERIALOPENPORT's own spelling of the options.
struct OpenArguments {
    int16_t inQueue;
    int16_t outQueue;
    int32_t baud;
    int16_t dataBits;
    int16_t stopCode;       // 1 one, 2 one and a half, 3 two
    std::string parity;     // E M N O S
    std::string handshake;  // H X D, or empty for none
};
OpenArguments openArguments(const LineOptions& line);

// Why --queue cannot carry what needs `least` bytes in each queue (`what`, as "a block of
// xmodem-1k"), with the minimum; nothing when the sizes (or the default) will do.
std::optional<std::string> queueRefusal(const LineOptions& line, int least, const std::string& what);

}  // namespace brisk::app
