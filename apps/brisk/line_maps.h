// The line-end maps of brisk term, by the names picocom's users know: applied to what is
// typed before it goes out (--omap) and to what arrives before it is shown (--imap).
//
//   crlf    CR becomes LF          lfcr    LF becomes CR          delbs  DEL becomes BS
//   crcrlf  CR becomes CR LF       lfcrlf  LF becomes CR LF       bsdel  BS becomes DEL
//   igncr   CR is dropped          ignlf   LF is dropped
//
// Each byte is changed by the first map of the list that names it, once.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brisk::app {

enum class LineMap { CrLf, CrCrLf, IgnCr, LfCr, LfCrLf, IgnLf, DelBs, BsDel };

// "crlf,delbs" and the like; "" is no map; nullopt with `error` set for an unknown name.
std::optional<std::vector<LineMap>> parseLineMaps(const std::string& text, std::string& error);

std::string applyLineMaps(const std::vector<LineMap>& maps, std::string_view bytes);

}  // namespace brisk::app
