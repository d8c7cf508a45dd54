// The library's XMODEM receiver against a scripted sender: any bytes, any gaps. Oracle: a
// documented result; the file holds whole blocks, each the data of a sound frame the
// sender sent with that block's number, in the order sent; a success only after an EOT
// that came alone (the last byte of a piece of the script).
#include <brisklane/serial.h>

#include <algorithm>
#include <cstdlib>

#include "xmodem_rig.h"

using namespace brisk::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    XmodemRig& rig = XmodemRig::instance();
    FuzzBytes in(data, size);
    auto peer = std::make_shared<ScriptPeer>(readScript(in));
    const int16_t result = rig.run(peer, [&](int16_t handle) {
        return SERIALXMODEMRECEIVE(handle, rig.filePath().c_str());
    });
    if (result != 1 && (result > 0 || result < -6 || result == -1 || result == -2)) {
        broken("a result the receiver does not document");
    }
    const std::vector<uint8_t> file = rig.readFile();
    if (std::getenv("BRISK_FUZZ_DUMP") != nullptr) {
        std::fprintf(stderr, "result %d\n", result);
        dump("the peer said", peer->said());
        dump("the peer heard", peer->heard());
    }
    if (file.size() % 128 != 0) broken("the file is not whole blocks");

    const std::vector<Frame> frames = soundFrames(peer->said());
    size_t next = 0;  // frames before this one are spent
    size_t afterLast = 0;
    for (size_t block = 0; block * 128 < file.size(); ++block) {
        const uint8_t number = static_cast<uint8_t>(block + 1);
        // The classic receive takes 128-byte blocks alone.
        while (next < frames.size() &&
               (frames[next].data.size() != 128 || frames[next].number != number ||
                !std::equal(frames[next].data.begin(), frames[next].data.end(), file.begin() + block * 128))) {
            ++next;
        }
        if (next == frames.size()) broken("a block in the file that the sender never sent");
        afterLast = frames[next].offset + 3;
        ++next;
    }
    if (result == 1) {
        // A sender's EOT comes alone, and the sender then waits for its answer: an EOT
        // byte with more bytes right behind it is part of something else (the number of
        // block 4 whose SOH was lost, say), and a success on it ends the file short.
        const std::vector<size_t>& ends = peer->pieceEnds();
        const bool loneEot = std::any_of(ends.begin(), ends.end(), [&](size_t end) {
            return end > afterLast && peer->said()[end - 1] == 0x04;
        });
        if (!loneEot) broken("a success without a lone EOT after the last block");
    }
    return 0;
}
