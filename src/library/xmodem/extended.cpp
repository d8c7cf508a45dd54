// The extended transfer: the one engine run with the caller's protocol, check, block size
// and answer wait, beside the exported XMODEM calls: the options read, the caption, the
// defaults. The calls themselves (library/transfer) hand Kermit to its own engine.
#include <brisklane/transfer.h>

#include <optional>

#include "library/core/library_state.h"
#include "library/xmodem/block.h"
#include "library/xmodem/engine.h"
#include "library/xmodem/transfer.h"

namespace brisk::xmodem {

namespace {

constexpr int16_t kKermitShortestPacket = 20;
constexpr int16_t kKermitLongestPacket = 9024;

}  // namespace

std::optional<EngineOptions> engineOptions(const SerialTransferOptions* given) {
    SerialTransferOptions chosen;
    SERIALTRANSFERDEFAULTS(&chosen);
    if (given != nullptr) chosen = *given;
    EngineOptions options;
    switch (chosen.protocol) {
    case SERIAL_PROTOCOL_XMODEM:
        options.protocol = Protocol::Xmodem;
        break;
    case SERIAL_PROTOCOL_XMODEM_1K:
        options.protocol = Protocol::Xmodem1k;
        break;
    case SERIAL_PROTOCOL_YMODEM:
        options.protocol = Protocol::Ymodem;
        break;
    case SERIAL_PROTOCOL_KERMIT:
        options.protocol = Protocol::Kermit;
        break;
    default:
        return std::nullopt;
    }
    switch (chosen.check) {
    case SERIAL_CHECK_RECEIVER_CHOICE:
        // YMODEM is CRC throughout.
        options.check = options.protocol == Protocol::Ymodem ? Check::Crc : Check::ReceiverChoice;
        break;
    case SERIAL_CHECK_CRC:
        options.check = Check::Crc;
        break;
    case SERIAL_CHECK_CHECKSUM:
        if (options.protocol == Protocol::Ymodem) return std::nullopt;
        options.check = Check::Checksum;
        break;
    case SERIAL_CHECK_KERMIT_SUM12:
        if (options.protocol != Protocol::Kermit) return std::nullopt;
        options.kermitCheck = 2;
        break;
    default:
        return std::nullopt;
    }
    if (options.protocol == Protocol::Kermit) {
        if (chosen.blockSize != 0 && (chosen.blockSize < kKermitShortestPacket ||
                                      chosen.blockSize > kKermitLongestPacket)) {
            return std::nullopt;
        }
        options.blockSize = chosen.blockSize;
        if (options.check == Check::Checksum) options.kermitCheck = 1;
    } else if (chosen.blockSize == 0) {
        options.blockSize = options.protocol == Protocol::Xmodem ? kBlockData : kLongBlockData;
    } else if (chosen.blockSize == kBlockData || chosen.blockSize == kLongBlockData) {
        options.blockSize = chosen.blockSize;
    } else {
        return std::nullopt;
    }
    if (chosen.answerWait != SERIAL_WAIT_PROMPT && chosen.answerWait != SERIAL_WAIT_PACED) {
        return std::nullopt;
    }
    options.wait = chosen.answerWait == SERIAL_WAIT_PROMPT ? AnswerWait::Prompt : AnswerWait::Paced;
    options.replace = (chosen.flags & SERIAL_TRANSFER_REPLACE) != 0;
    options.preserveMode = (chosen.flags & SERIAL_TRANSFER_PRESERVE_MODE) != 0;
    options.mapNames = (chosen.flags & SERIAL_TRANSFER_MAP_NAMES) != 0;
    return options;
}

std::string transferCaption(const EngineOptions& options, bool transmit) {
    const char* protocol = "XMODEM";
    if (options.protocol == Protocol::Kermit) {
        protocol = "KERMIT";
    } else if (options.protocol == Protocol::Ymodem) {
        protocol = "YMODEM";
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

void SERIALTRANSFERDEFAULTS(SerialTransferOptions* options) {
    if (options == nullptr) return;
    *options = SerialTransferOptions{SERIAL_PROTOCOL_XMODEM, SERIAL_CHECK_RECEIVER_CHOICE, 0,
                                     SERIAL_WAIT_PROMPT, 0};
}

int16_t SERIALTRANSFERLASTFILE(SerialTransferFile* file) {
    if (file == nullptr) return 0;
    *file = brisk::state().lastFile;
    return 1;
}
