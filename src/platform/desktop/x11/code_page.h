// The platform's texts are 8-bit characters of the Windows-1252 code page; X and pango take
// UTF-8 (and ICCCM's STRING is Latin-1).
#pragma once

#include <string>
#include <string_view>

namespace brisk::platform::x11 {

// Every byte as the character Windows-1252 gives it; the five codes it leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) as U+FFFD, the replacement character.
std::string utf8FromWindows1252(std::string_view text);
// The same text as Latin-1, where the 0x80 to 0x9F characters are not: '?' for those.
std::string latin1FromWindows1252(std::string_view text);

}  // namespace brisk::platform::x11
