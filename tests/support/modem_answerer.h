// A program at the far end of a pseudo-terminal that answers AT commands as a Hayes modem
// does, for real-time tests of brisk dial.
#pragma once

#include <string>

#include "support/child_process.h"
#include "support/pseudo_terminal.h"

namespace brisk::test {

// Answers "AT" with OK and a dial command with `dialAnswer` on `line`, until `brisk` ends
// (at most 30 s); then waits for its end.
ChildEnd answerAsModem(PseudoTerminal& line, ChildProcess& brisk, const std::string& dialAnswer);

}  // namespace brisk::test
