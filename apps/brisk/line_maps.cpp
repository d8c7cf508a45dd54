#include "line_maps.h"

#include <map>
#include <sstream>

namespace brisk::app {

namespace {

struct MapRule {
    char from;
    const char* to;  // what takes its place ("" drops it)
};

const std::map<std::string, std::pair<LineMap, MapRule>> kMaps = {
    {"crlf", {LineMap::CrLf, {'\r', "\n"}}},     {"crcrlf", {LineMap::CrCrLf, {'\r', "\r\n"}}},
    {"igncr", {LineMap::IgnCr, {'\r', ""}}},     {"lfcr", {LineMap::LfCr, {'\n', "\r"}}},
    {"lfcrlf", {LineMap::LfCrLf, {'\n', "\r\n"}}}, {"ignlf", {LineMap::IgnLf, {'\n', ""}}},
    {"delbs", {LineMap::DelBs, {'\x7F', "\b"}}}, {"bsdel", {LineMap::BsDel, {'\b', "\x7F"}}},
};

const MapRule& ruleOf(LineMap map) {
    for (const auto& entry : kMaps) {
        if (entry.second.first == map) return entry.second.second;
    }
    return kMaps.begin()->second.second;  // every map is in the table
}

}  // namespace

std::optional<std::vector<LineMap>> parseLineMaps(const std::string& text, std::string& error) {
    std::vector<LineMap> maps;
    std::istringstream names(text);
    for (std::string name; std::getline(names, name, ',');) {
        if (name.empty()) continue;
        const auto found = kMaps.find(name);
        if (found == kMaps.end()) {
            error = "no map '" + name + "' (crlf crcrlf igncr lfcr lfcrlf ignlf delbs bsdel)";
            return std::nullopt;
        }
        maps.push_back(found->second.first);
    }
    return maps;
}

std::string applyLineMaps(const std::vector<LineMap>& maps, std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        const MapRule* rule = nullptr;
        for (const LineMap map : maps) {
            if (ruleOf(map).from == c) {
                rule = &ruleOf(map);
                break;
            }
        }
        if (rule != nullptr) {
            out += rule->to;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace brisk::app
