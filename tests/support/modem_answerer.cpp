#include "support/modem_answerer.h"

namespace brisk::test {

using namespace std::chrono_literals;

ChildEnd answerAsModem(PseudoTerminal& line, ChildProcess& brisk, const std::string& dialAnswer) {
    std::string command;
    const auto until = std::chrono::steady_clock::now() + 30s;
    while (brisk.pump(0) && std::chrono::steady_clock::now() < until) {
        for (char c : line.read(20ms)) {
            if (c == '\0') continue;  // the dial block is filled with zero bytes
            if (c != '\r') {
                command += c;
                continue;
            }
            if (command == "AT") line.write("\r\nOK\r\n");
            if (command.rfind("ATD", 0) == 0) line.write("\r\n" + dialAnswer + "\r\n");
            command.clear();
        }
    }
    return brisk.wait(5s);
}

}  // namespace brisk::test
