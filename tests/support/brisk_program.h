// The built brisk program, for tests that run it as a user does.
#pragma once

#include <string>

namespace brisk::test {

// The path of the program the build made.
std::string briskProgram();

}  // namespace brisk::test
