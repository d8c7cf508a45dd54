// The library's YMODEM batch receive (prompt wait) against a scripted sender: any bytes, any
// gaps, block 0s with any text. The first byte chooses the flags (replace, preserve the
// mode, map names). Oracle: a documented result; nothing but plain files and folders in the
// batch's folder, none named with a control byte, none setuid, setgid or sticky; the file
// told last never got more than its declared size, and all of it on a success.
#include <brisklane/serial.h>
#include <brisklane/transfer.h>

#include <sys/stat.h>

#include <filesystem>

#include "xmodem_rig.h"

using namespace brisk::fuzz;

namespace {

bool hasControl(const std::string& name) {
    for (size_t i = 0; i < name.size(); ++i) {
        const auto byte = static_cast<uint8_t>(name[i]);
        if (byte < 0x20 || byte == 0x7F) return true;
        if (byte == 0xC2 && i + 1 < name.size() && static_cast<uint8_t>(name[i + 1]) >= 0x80 &&
            static_cast<uint8_t>(name[i + 1]) <= 0x9F) {
            return true;
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    XmodemRig& rig = XmodemRig::instance();
    FuzzBytes in(data, size);
    const auto flags = static_cast<uint16_t>(
        in.byte() & (SERIAL_TRANSFER_REPLACE | SERIAL_TRANSFER_PRESERVE_MODE | SERIAL_TRANSFER_MAP_NAMES));
    auto peer = std::make_shared<ScriptPeer>(readScript(in));
    const int16_t result = rig.receive(peer, SERIAL_PROTOCOL_YMODEM, flags);
    switch (result) {
    case 1: case 0: case -3: case -4: case -5: case -6: case -8: case -10:
        break;
    default:
        broken("a result the batch receive does not document");
    }
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(rig.folderPath(), error)) {
        struct stat info {};
        if (lstat(entry.path().c_str(), &info) != 0) broken("a listed file cannot be looked at");
        if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) broken("neither a file nor a folder");
        if ((info.st_mode & 07000) != 0) broken("setuid, setgid or sticky");
        if (hasControl(entry.path().filename().string())) broken("a name with a control byte");
    }
    SerialTransferFile told{};
    SERIALTRANSFERLASTFILE(&told);
    if (told.declared >= 0 && told.received > told.declared) broken("more than the declared size kept");
    if (result == 1 && told.declared >= 0 && told.received != told.declared) broken("a short file succeeded");
    return 0;
}
