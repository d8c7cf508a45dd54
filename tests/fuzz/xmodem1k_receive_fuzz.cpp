// The library's XMODEM-1K receive (prompt wait) against a scripted sender: blocks of both
// sizes, any bytes between, any gaps. Oracle: a documented result; the file is the data of
// sound frames the sender sent, numbered from 1 in turn, in the order sent, each 128 or
// 1024 bytes; a success only after an EOT that came alone.
#include <brisklane/transfer.h>

#include <algorithm>

#include "xmodem_rig.h"

using namespace brisk::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    XmodemRig& rig = XmodemRig::instance();
    FuzzBytes in(data, size);
    SerialTransferOptions options;
    SERIALTRANSFERDEFAULTS(&options);
    options.protocol = SERIAL_PROTOCOL_XMODEM_1K;
    auto peer = std::make_shared<ScriptPeer>(readScript(in));
    const int16_t result = rig.run(peer, [&](int16_t handle) {
        return SERIALTRANSFERRECEIVE(handle, rig.filePath().c_str(), &options);
    });
    if (result != 1 && (result > 0 || result < -6 || result == -1 || result == -2)) {
        broken("a result the receiver does not document");
    }
    const std::vector<uint8_t> file = rig.readFile();
    const std::vector<Frame> frames = soundFrames(peer->said());
    size_t next = 0;  // frames before this one are spent
    size_t afterLast = 0;
    size_t at = 0;
    for (uint8_t number = 1; at < file.size(); ++number) {
        const auto fits = [&](const Frame& frame) {
            return frame.number == number && frame.data.size() <= file.size() - at &&
                   std::equal(frame.data.begin(), frame.data.end(), file.begin() + static_cast<std::ptrdiff_t>(at));
        };
        while (next < frames.size() && !fits(frames[next])) ++next;
        if (next == frames.size()) broken("data in the file that the sender never sent as the next block");
        at += frames[next].data.size();
        afterLast = frames[next].offset + 3;
        ++next;
    }
    if (result == 1) {
        const std::vector<size_t>& ends = peer->pieceEnds();
        const bool loneEot = std::any_of(ends.begin(), ends.end(), [&](size_t end) {
            return end > afterLast && peer->said()[end - 1] == 0x04;
        });
        if (!loneEot) broken("a success without a lone EOT after the last block");
    }
    return 0;
}
