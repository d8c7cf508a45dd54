// The BaudRate field's two forms: the rate itself below 0xFF00, an index code from there up.
#include <brisklane/comm.h>

#include <array>
#include <utility>

namespace {

constexpr WORD kFirstCode = 0xFF00;

// Both directions search this one table, so codes and rates must each be unique. Each rate here
// lies above 0xFF00 (65280), out of reach of the plain form.
constexpr std::array<std::pair<WORD, uint32_t>, 16> kCodes{{
    {CBR_115200, 115200},
    {CBR_128000, 128000},
    {CBR_230400, 230400},
    {CBR_256000, 256000},
    {CBR_460800, 460800},
    {CBR_921600, 921600},
    {CBR_500000, 500000},
    {CBR_576000, 576000},
    {CBR_1000000, 1000000},
    {CBR_1152000, 1152000},
    {CBR_1500000, 1500000},
    {CBR_2000000, 2000000},
    {CBR_2500000, 2500000},
    {CBR_3000000, 3000000},
    {CBR_3500000, 3500000},
    {CBR_4000000, 4000000},
}};

}  // namespace

uint32_t CommBaudRate(WORD field) {
    if (field < kFirstCode) return field;
    for (const auto& [code, rate] : kCodes) {
        if (code == field) return rate;
    }
    return 0;
}

// A rate below 65280 is its own field, so 57600 stays 57600; 115200 becomes CBR_115200, and an
// unlisted 100000 gives 0, as does a rate of 0.
WORD CommBaudField(uint32_t rate) {
    if (rate < kFirstCode) return static_cast<WORD>(rate);
    for (const auto& [code, codeRate] : kCodes) {
        if (codeRate == rate) return code;
    }
    return 0;
}
