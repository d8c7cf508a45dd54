// The built brisk program, for tests that run it as a user does.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "support/child_process.h"

namespace brisk::test {

// The path of the program the build made.
std::string briskProgram();

// Runs brisk with `args`, `input` on its standard input, ending it after `limit`.
ChildRun runBrisk(const std::vector<std::string>& args, std::chrono::milliseconds limit,
                  std::string_view input = {});

}  // namespace brisk::test
