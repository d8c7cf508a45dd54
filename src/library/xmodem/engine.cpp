#include "library/xmodem/engine.h"

#include "library/core/library_state.h"
#include "library/xmodem/block.h"

namespace brisk::xmodem {

std::string transferCaption(const EngineOptions& options, bool transmit) {
    const char* protocol = "XMODEM";
    if (options.protocol == Protocol::Ymodem) {
        protocol = "YMODEM";
    } else if (options.protocol == Protocol::Zmodem) {
        protocol = "ZMODEM";
    } else if (options.blockSize == kLongBlockData) {
        protocol = "XMODEM-1K";
    }
    return std::string(protocol) + (transmit ? " Transmit" : " Receive");
}

uint8_t* blockData(int size) {
    LibraryState& s = state();
    return size == kBlockData ? s.blockBuffer : s.longBlockBuffer;
}

}  // namespace brisk::xmodem
