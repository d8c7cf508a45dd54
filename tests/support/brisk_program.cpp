/*
 * Runs the program named by BRISK_PROGRAM as a child process, putting its path ahead of the
 * caller's arguments as argv[0].
 */
#include "support/brisk_program.h"

namespace brisk::test {

std::string briskProgram() { return BRISK_PROGRAM; }

ChildRun runBrisk(const std::vector<std::string>& args, std::chrono::milliseconds limit,
                  std::string_view input) {
    std::vector<std::string> argv = {briskProgram()};
    argv.insert(argv.end(), args.begin(), args.end());
    return runChild(argv, input, limit);
}

}  // namespace brisk::test
