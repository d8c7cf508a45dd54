// brisk run as a user runs it from a shell: a pseudo-terminal is its controlling terminal and
// all three of its streams, left as a shell leaves it (line editing, echo, signals).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/pseudo_terminal.h"

namespace brisk::test {

struct UserTerminal {
    // Starts brisk with `args` in `folder` ("" for here).
    explicit UserTerminal(const std::vector<std::string>& args, const std::string& folder = {});
    // Whether the terminal has line editing and echo, as the shell left it.
    bool cooked() const;

    PseudoTerminal user;
    std::unique_ptr<ChildProcess> brisk;
};

}  // namespace brisk::test
