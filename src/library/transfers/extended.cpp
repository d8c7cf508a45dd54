// The extended transfer: the engines run with the caller's protocol, check, block size and
// answer wait, beside the exported XMODEM calls. It stands above both engines' folders.
#include <brisklane/transfer.h>

#include <optional>

#include "library/xmodem/block.h"
#include "library/xmodem/engine.h"
#include "library/xmodem/transfer.h"
#include "library/kermit/engine.h"
#include "library/zmodem/zmodem.h"

namespace brisk::xmodem {

namespace {

constexpr int16_t kKermitShortestPacket = 20;
constexpr int16_t kKermitLongestPacket = 9024;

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
    case SERIAL_PROTOCOL_ZMODEM:
        options.protocol = Protocol::Zmodem;
        break;
    case SERIAL_PROTOCOL_KERMIT:
        options.protocol = Protocol::Kermit;
        break;
    default:
        return std::nullopt;
    }
    switch (chosen.check) {
    case SERIAL_CHECK_RECEIVER_CHOICE:
        // YMODEM is CRC throughout; ZMODEM is CRC-32 where both ends can.
        options.check = options.protocol == Protocol::Ymodem ? Check::Crc : Check::ReceiverChoice;
        break;
    case SERIAL_CHECK_CRC:
        options.check = Check::Crc;
        break;
    case SERIAL_CHECK_CHECKSUM:
        if (options.protocol == Protocol::Ymodem || options.protocol == Protocol::Zmodem) return std::nullopt;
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
        // The longest packet: 0 for the engine's, else within what a long packet holds.
        if (chosen.blockSize != 0 &&
            (chosen.blockSize < kKermitShortestPacket || chosen.blockSize > kKermitLongestPacket)) {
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
    // ZMODEM streams: a wait polled every 50 ms has no place in it.
    if (options.protocol == Protocol::Zmodem && !options.prompt()) return std::nullopt;
    options.replace = (chosen.flags & SERIAL_TRANSFER_REPLACE) != 0;
    options.preserveMode = (chosen.flags & SERIAL_TRANSFER_PRESERVE_MODE) != 0;
    options.mapNames = (chosen.flags & SERIAL_TRANSFER_MAP_NAMES) != 0;
    options.resume = (chosen.flags & SERIAL_TRANSFER_RESUME) != 0;
    options.escapeAll = (chosen.flags & SERIAL_TRANSFER_ESCAPE_ALL) != 0;
    if (options.protocol != Protocol::Zmodem && (options.resume || options.escapeAll)) return std::nullopt;
    const bool crcInvited = (chosen.flags & SERIAL_TRANSFER_INVITED_CRC) != 0;
    const bool checksumInvited = (chosen.flags & SERIAL_TRANSFER_INVITED_CHECKSUM) != 0;
    if (crcInvited && checksumInvited) return std::nullopt;
    if (crcInvited) options.invitation = CRC_INVITATION;
    if (checksumInvited) options.invitation = NAK;
    return options;
}

}  // namespace

}  // namespace brisk::xmodem

void SERIALTRANSFERDEFAULTS(SerialTransferOptions* options) {
    if (options == nullptr) return;
    *options = SerialTransferOptions{SERIAL_PROTOCOL_XMODEM, SERIAL_CHECK_RECEIVER_CHOICE, 0,
                                     SERIAL_WAIT_PROMPT, 0};
}

int16_t SERIALTRANSFERSEND(int16_t handle, const char* const* paths, int16_t count,
                           const SerialTransferOptions* options) {
    using namespace brisk::xmodem;
    const std::optional<EngineOptions> engine = engineOptions(options);
    const bool batch = engine && (engine->protocol == Protocol::Ymodem || engine->protocol == Protocol::Zmodem ||
                                  engine->protocol == Protocol::Kermit);
    if (!engine || count < 0 || (!batch && count != 1) || (count > 0 && paths == nullptr)) {
        return SERIAL_TRANSFER_BAD_OPTIONS;
    }
    std::vector<std::string> files;
    for (int16_t i = 0; i < count; ++i) files.emplace_back(paths[i] != nullptr ? paths[i] : "");
    return runTransfer(handle, [&](HWND owner, int16_t device) {
        if (engine->protocol == Protocol::Zmodem) return brisk::zmodem::sendFiles(owner, device, files, *engine);
        if (engine->protocol == Protocol::Kermit) return brisk::kermit::sendFiles(owner, device, files, *engine);
        return sendFiles(owner, device, files, *engine);
    });
}

int16_t SERIALTRANSFERFARSTART(void) { return brisk::transferState().farStart; }

int16_t SERIALTRANSFERLASTFILE(SerialTransferFile* file) {
    if (file == nullptr) return 0;
    *file = brisk::transferState().lastFile;
    return 1;
}

int16_t SERIALTRANSFERRECEIVE(int16_t handle, const char* path,
                              const SerialTransferOptions* options) {
    using namespace brisk::xmodem;
    const std::optional<EngineOptions> engine = engineOptions(options);
    if (!engine) return SERIAL_TRANSFER_BAD_OPTIONS;
    const char* target = path != nullptr ? path : "";
    return runTransfer(handle, [&](HWND owner, int16_t device) {
        if (engine->protocol == Protocol::Zmodem) return brisk::zmodem::receiveFiles(owner, device, target, *engine);
        if (engine->protocol == Protocol::Kermit) return brisk::kermit::receiveFiles(owner, device, target, *engine);
        return receiveFiles(owner, device, target, *engine);
    });
}
