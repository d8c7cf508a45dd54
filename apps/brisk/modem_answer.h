// The modem's last answer as a user wants to read it.
#pragma once

#include <string>

namespace brisk::app {

// SERIALGETMODEMRESPONE with its line ends folded into spaces: "ATDT1 CONNECT 9600", and
// its other control bytes shown as \xNN; "(no answer)" when the modem has given none.
std::string lastModemAnswer();

}  // namespace brisk::app
