// The exit statuses of brisk and the meaning of each result it reports.
//
//   0        done: the library call returned 1
//   1        demo only: the transfer ended with 1, yet the received file differs
//   2        the command line was not understood
//   3        the port could not be opened or set up
//   4        the system could not be set up (library start, device mapping)
//   5        the line was lost (the device went away)
//   6        standard output could not be written (closed, or its disk full)
//   10 + n   the library call returned -n (n = 0..10): 10 for 0, 11 for -1, ... 16 for -6;
//            17 and 18 (extended transfer) for refused options and a refused file name, 19
//            for an end of file the receiver never acknowledged, 20 for a file short of its
//            declared size
#pragma once

#include <cstdint>
#include <string>

namespace brisk::app {

constexpr int kExitOk = 0;
constexpr int kExitMismatch = 1;
constexpr int kExitUsage = 2;
constexpr int kExitPort = 3;
constexpr int kExitSetup = 4;
constexpr int kExitLost = 5;
constexpr int kExitOutput = 6;
constexpr int kExitResultBase = 10;

// 0 for the result 1, 10 + |result| for a result of 0 or less.
int exitForResult(int16_t result);

enum class Direction { Transmit, Receive };
std::string transferMeaning(Direction direction, int16_t result);
std::string dialMeaning(int16_t result);
// What a negative result of SERIALOPENPORT says.
std::string openMeaning(int16_t code);

// The line printed for a result: "result 1: file sent".
// "DEVICE: the line was lost", with the driver's reason when it gives one (a network
// server that broke the protocol or closed the connection).
std::string lostLineNote(const std::string& device, int16_t handle);
std::string resultLine(int16_t result, const std::string& meaning);

}  // namespace brisk::app
