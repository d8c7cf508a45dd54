#include "library/xmodem/engine.h"

#include "library/xmodem/block.h"
#include "library/xmodem/transfer.h"

namespace brisk::xmodem {

std::string transferCaption(const EngineOptions& options, bool transmit) {
    const char* protocol = "XMODEM";
    if (options.protocol == Protocol::Kermit) {
        protocol = "KERMIT";
    } else if (options.protocol == Protocol::Ymodem) {
        protocol = "YMODEM";
    } else if (options.protocol == Protocol::Zmodem) {
        protocol = "ZMODEM";
    } else if (options.blockSize == kLongBlockData) {
        protocol = "XMODEM-1K";
    }
    return std::string(protocol) + (transmit ? " Transmit" : " Receive");
}

uint8_t* blockData(int size) {
    TransferState& ts = transferState();
    return size == kBlockData ? ts.blockBuffer : ts.longBlockBuffer;
}

}  // namespace brisk::xmodem
