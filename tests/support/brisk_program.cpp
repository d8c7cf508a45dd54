#include "support/brisk_program.h"

namespace brisk::test {

std::string briskProgram() { return BRISK_PROGRAM; }

}  // namespace brisk::test
