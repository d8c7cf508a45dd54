#include "support/user_terminal.h"

#include <termios.h>

#include "support/brisk_program.h"

namespace brisk::test {

UserTerminal::UserTerminal(const std::vector<std::string>& args, const std::string& folder) {
    termios cooked{};
    tcgetattr(user.slave(), &cooked);
    cooked.c_lflag |= ICANON | ECHO | ISIG;
    tcsetattr(user.slave(), TCSANOW, &cooked);
    ChildOptions options = onTerminal(user.slave());
    options.workingDirectory = folder;
    std::vector<std::string> argv = {briskProgram()};
    argv.insert(argv.end(), args.begin(), args.end());
    brisk = std::make_unique<ChildProcess>(argv, options);
}

bool UserTerminal::cooked() const {
    termios now{};
    tcgetattr(user.slave(), &now);
    return (now.c_lflag & ICANON) != 0 && (now.c_lflag & ECHO) != 0;
}

}  // namespace brisk::test
