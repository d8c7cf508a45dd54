// The library's main window as the rest of the library knows it: its class, by which the
// library finds out whether it is started, and its title.
#pragma once

namespace brisk {

extern const char* const kMainClassName;  // "Kwtalker"
extern const char* const kMainTitle;      // "Brisklane By Tolvenhurst Version 2.1"

}  // namespace brisk
