// The extended transfer's calls: the options read by the engine's rules, then the one
// engine for XMODEM, XMODEM-1K and YMODEM, or the Kermit engine, which shares its line and
// file code.
#include <brisklane/transfer.h>

#include <optional>
#include <string>
#include <vector>

#include "library/kermit/engine.h"
#include "library/xmodem/engine.h"
#include "library/xmodem/transfer.h"

namespace {

bool isBatch(const brisk::xmodem::EngineOptions& options) {
    using brisk::xmodem::Protocol;
    return options.protocol == Protocol::Ymodem || options.protocol == Protocol::Kermit;
}

}  // namespace

int16_t SERIALTRANSFERSEND(int16_t handle, const char* const* paths, int16_t count,
                           const SerialTransferOptions* options) {
    using namespace brisk::xmodem;
    const std::optional<EngineOptions> engine = engineOptions(options);
    const bool batch = engine && isBatch(*engine);
    if (!engine || count < 0 || (!batch && count != 1) || (count > 0 && paths == nullptr)) {
        return SERIAL_TRANSFER_BAD_OPTIONS;
    }
    std::vector<std::string> files;
    for (int16_t i = 0; i < count; ++i) files.emplace_back(paths[i] != nullptr ? paths[i] : "");
    return runTransfer(handle, [&](HWND owner, int16_t device) {
        if (engine->protocol == Protocol::Kermit) return brisk::kermit::sendFiles(owner, device, files, *engine);
        return sendFiles(owner, device, files, *engine);
    });
}

int16_t SERIALTRANSFERRECEIVE(int16_t handle, const char* path,
                              const SerialTransferOptions* options) {
    using namespace brisk::xmodem;
    const std::optional<EngineOptions> engine = engineOptions(options);
    if (!engine) return SERIAL_TRANSFER_BAD_OPTIONS;
    const char* target = path != nullptr ? path : "";
    return runTransfer(handle, [&](HWND owner, int16_t device) {
        if (engine->protocol == Protocol::Kermit) return brisk::kermit::receiveFiles(owner, device, target, *engine);
        return receiveFiles(owner, device, target, *engine);
    });
}
