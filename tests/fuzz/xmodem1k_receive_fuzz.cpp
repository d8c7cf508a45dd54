// The library's XMODEM-1K receive (prompt wait) against a scripted sender: blocks of both
// sizes, any bytes between, any gaps. Oracle: a documented result; the file is the data of
// sound frames the sender sent, numbered from 1 in turn, in the order sent, each 128 or
// 1024 bytes; a success only after an EOT that came alone.
#include <brisklane/transfer.h>

#include <algorithm>
#include <functional>

#include "xmodem_rig.h"

using namespace brisk::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    XmodemRig& rig = XmodemRig::instance();
    FuzzBytes in(data, size);
    auto peer = std::make_shared<ScriptPeer>(readScript(in));
    const int16_t result = rig.receive(peer, SERIAL_PROTOCOL_XMODEM_1K);
    if (result != 1 && (result > 0 || result < -6 || result == -1 || result == -2)) {
        broken("a result the receiver does not document");
    }
    const std::vector<uint8_t> file = rig.readFile();
    const std::vector<Frame> frames = soundFrames(peer->said());
    const std::vector<size_t>& ends = peer->pieceEnds();
    // A success needs a lone EOT after the block stored last.
    const auto endsWell = [&](size_t afterLast) {
        return result != 1 || std::any_of(ends.begin(), ends.end(), [&](size_t end) {
                   return end > afterLast && peer->said()[end - 1] == 0x04;
               });
    };
    // The file's bytes as blocks numbered from 1, each a frame sent after the one before.
    // Frames of both sizes may begin alike (their data come from the same seed), so every
    // way of cutting the file into them is tried.
    const std::function<bool(size_t, uint8_t, size_t, size_t)> cut = [&](size_t at, uint8_t number,
                                                                          size_t next, size_t afterLast) {
        if (at == file.size()) return endsWell(afterLast);
        for (size_t i = next; i < frames.size(); ++i) {
            const Frame& frame = frames[i];
            if (frame.number != number || frame.data.size() > file.size() - at ||
                !std::equal(frame.data.begin(), frame.data.end(), file.begin() + static_cast<std::ptrdiff_t>(at))) {
                continue;
            }
            if (cut(at + frame.data.size(), static_cast<uint8_t>(number + 1), i + 1, frame.offset + 3)) return true;
        }
        return false;
    };
    if (!cut(0, 1, 0, 0)) {
        broken("the file is no run of the sender's blocks in turn, or a success without a lone EOT after them");
    }
    return 0;
}
