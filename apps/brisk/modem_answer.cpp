#include "modem_answer.h"

#include <brisklane/console_desktop.hpp>
#include <brisklane/serial.h>

namespace brisk::app {

std::string lastModemAnswer() {
    char text[64] = {};
    if (SERIALGETMODEMRESPONE(text) <= 0) return "(no answer)";
    std::string tidy;
    for (const char* c = text; *c != '\0'; ++c) {
        const bool lineEnd = *c == '\r' || *c == '\n';
        if (!lineEnd) {
            tidy += *c;
        } else if (!tidy.empty() && tidy.back() != ' ') {
            tidy += ' ';
        }
    }
    while (!tidy.empty() && tidy.back() == ' ') tidy.pop_back();
    return controlsShown(tidy);
}

}  // namespace brisk::app
