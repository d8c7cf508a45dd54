#include "line_change.h"

#include <brisklane/comm.h>

#include <cctype>
#include <functional>
#include <sstream>
#include <vector>

namespace brisk::app {

namespace {

// "8N1", "7e2", "8N1.5".
bool parseFraming(const std::string& word, LineChange& change) {
    static const std::string parities = "NOEMS";
    if (word.size() < 3 || word[0] < '5' || word[0] > '8') return false;
    const size_t parity = parities.find(static_cast<char>(std::toupper(word[1])));
    if (parity == std::string::npos) return false;
    const std::string stop = word.substr(2);
    if (stop != "1" && stop != "1.5" && stop != "2") return false;
    change.dataBits = static_cast<uint8_t>(word[0] - '0');
    change.parity = static_cast<uint8_t>(parity);
    change.stopBits = stop == "1" ? ONESTOPBIT : stop == "2" ? TWOSTOPBITS : ONE5STOPBITS;
    return true;
}

void setFlow(DCB& dcb, const std::string& flow) {
    dcb.fOutxCtsFlow = dcb.fRtsflow = flow == "rtscts";
    dcb.fOutX = dcb.fInX = flow == "xonxoff";
    dcb.fOutxDsrFlow = dcb.fDtrflow = flow == "dtrdsr";
}

struct Step {
    std::string name;  // as the refusal names it
    std::function<void(DCB&)> set;
};

}  // namespace

std::optional<LineChange> parseLineChange(const std::string& text, std::string& error) {
    LineChange change;
    std::istringstream words(text);
    bool any = false;
    for (std::string word; words >> word; any = true) {
        if (std::isdigit(static_cast<unsigned char>(word[0])) &&
            word.find_first_not_of("0123456789") == std::string::npos) {
            const unsigned long rate = word.size() > 9 ? 0 : std::stoul(word);
            if (CommBaudField(static_cast<uint32_t>(rate)) == 0) {
                error = "not a rate the driver can carry: " + word;
                return std::nullopt;
            }
            change.rate = static_cast<uint32_t>(rate);
        } else if (word == "none" || word == "rtscts" || word == "xonxoff" || word == "dtrdsr") {
            change.flow = word;
        } else if (!parseFraming(word, change)) {
            error = "not a line setting: " + word +
                    " (a rate, data bits parity stop bits as 8N1, or none rtscts xonxoff dtrdsr)";
            return std::nullopt;
        }
    }
    if (!any) {
        error = "line unchanged";
        return std::nullopt;
    }
    return change;
}

std::string applyLineChange(int16_t handle, const LineChange& change, bool dtr, bool rts) {
    DCB before{};
    if (GetCommState(handle, &before) != 0) return "the line's state cannot be read";
    static const char* const parityNames[] = {"no", "odd", "even", "mark", "space"};
    static const char* const stopNames[] = {"1", "1.5", "2"};
    std::vector<Step> steps;
    if (change.rate) {
        steps.push_back({std::to_string(*change.rate) + " bits per second",
                         [&](DCB& d) { d.BaudRate = CommBaudField(*change.rate); }});
    }
    if (change.dataBits) {
        steps.push_back({std::to_string(*change.dataBits) + " data bits",
                         [&](DCB& d) { d.ByteSize = *change.dataBits; }});
        steps.push_back({std::string(parityNames[*change.parity]) + " parity",
                         [&](DCB& d) { d.Parity = *change.parity; }});
        steps.push_back({std::string(stopNames[*change.stopBits]) + " stop bits",
                         [&](DCB& d) { d.StopBits = *change.stopBits; }});
    }
    if (change.flow) {
        steps.push_back({"flow control " + *change.flow, [&](DCB& d) { setFlow(d, *change.flow); }});
    }
    DCB dcb = before;
    // The state in force says DTR and RTS as the open left them; the user's word holds.
    dcb.fDtrDisable = dtr ? 0 : 1;
    dcb.fRtsDisable = rts ? 0 : 1;
    for (const Step& step : steps) {
        step.set(dcb);
        if (SetCommState(&dcb) == 0) continue;
        before.fDtrDisable = dcb.fDtrDisable;
        before.fRtsDisable = dcb.fRtsDisable;
        SetCommState(&before);
        return "the device refused " + step.name + "; the line stays as it was";
    }
    return {};
}

}  // namespace brisk::app
