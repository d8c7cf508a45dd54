// U-Boot under qemu for interop tests: an ARM "virt" machine booting Debian's u-boot-qemu
// build, its serial line on a pseudo-terminal, stopped at its prompt. The test talks to
// the prompt through the line, and lets a program open the line in between.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "support/child_process.h"

namespace brisk::test {

class UbootMachine {
public:
    // Starts qemu (ended by its process id when the machine goes) and waits for the line.
    UbootMachine();

    static bool available();                         // qemu and the U-Boot image are there
    const std::string& line() const { return line_; }  // empty when qemu made none
    // Stops the autoboot and waits for the prompt "=> ".
    bool reachPrompt(std::chrono::milliseconds limit);
    // Types `command` and Enter; what U-Boot answers until `until` (or the limit).
    std::string command(const std::string& command, const std::string& until,
                        std::chrono::milliseconds limit);

private:
    std::unique_ptr<ChildProcess> qemu_;
    std::string line_;
};

}  // namespace brisk::test
