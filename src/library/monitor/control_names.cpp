#include "library/monitor/control_names.h"

namespace brisk {
namespace {

struct ControlName {
    uint8_t byte;
    const char* name;
};

// ControlNameTable: no name is longer than five characters, which sizes a monitor line.
constexpr ControlName ControlNameTable[] = {
    {1, "<soh>"},  {2, "<stx>"},  {3, "<etx>"},  {4, "<eot>"},  {5, "<enq>"},  {6, "<ack>"},
    {7, "<bel>"},  {9, "<tab>"},  {10, "<lf>"},  {12, "<ff>"},  {13, "<cr>"},  {16, "<dle>"},
    {21, "<nak>"}, {22, "<syn>"}, {23, "<etb>"}, {24, "<can>"}, {27, "<esc>"},
};

}  // namespace

const char* controlName(uint8_t byte) {
    for (const ControlName& entry : ControlNameTable) {
        if (entry.byte == byte) return entry.name;
    }
    return nullptr;
}

}  // namespace brisk
