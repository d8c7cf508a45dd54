// The library's XMODEM sender against a scripted receiver: any answers, any gaps. Oracle: a
// documented result; everything the library puts on the line is a sound frame, EOT or CAN;
// the frames carry the file's blocks in order (a block again only before the next one);
// a success only after every block and an EOT went out.
#include <brisklane/serial.h>

#include <algorithm>
#include <cstdlib>

#include "platform/comm/sim/peers/xmodem_wire.h"
#include "xmodem_rig.h"

using namespace brisk::fuzz;
namespace wire = brisk::sim::xmodem_wire;

namespace {

// The file's blocks as a correct sender sends them: the last one filled with SUB and zeros.
std::vector<uint8_t> blockOf(const std::vector<uint8_t>& file, size_t index) {
    std::vector<uint8_t> block(file.begin() + std::min(file.size(), index * 128),
                               file.begin() + std::min(file.size(), index * 128 + 128));
    if (block.size() < 128) {
        block.push_back(0x1A);
        block.resize(128, 0);
    }
    return block;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    XmodemRig& rig = XmodemRig::instance();
    FuzzBytes in(data, size);
    const size_t length = in.byte() * 5u;
    const std::vector<uint8_t> seed = seededData(in.byte());
    std::vector<uint8_t> file(length);
    for (size_t i = 0; i < length; ++i) file[i] = static_cast<uint8_t>(seed[i % 128] + i / 128);
    rig.writeFile(file);
    const size_t blocks = (length + 127) / 128;

    auto peer = std::make_shared<ScriptPeer>(readScript(in));
    const int16_t result = rig.run(peer, [&](int16_t handle) {
        return SERIALXMODEMTRANSMIT(handle, rig.filePath().c_str());
    });
    if (result != 1 && result != -4 && result != -5 && result != -6) {
        broken("a result the sender does not document");
    }

    const std::vector<uint8_t>& line = peer->heard();
    if (std::getenv("BRISK_FUZZ_DUMP") != nullptr) {
        std::fprintf(stderr, "result %d\n", result);
        dump("the peer said", peer->said());
        dump("the peer heard", peer->heard());
    }
    size_t sentBlocks = 0;  // blocks of the file sent so far, the one in hand included
    bool eot = false;
    int crcMode = -1;
    for (size_t at = 0; at < line.size();) {
        Frame frame;
        if (line[at] == wire::kEot || line[at] == wire::kCan) {
            eot = eot || line[at] == wire::kEot;
            ++at;
            continue;
        }
        if (!frameAt(line, at, frame)) {
            // Only the last frame may be cut short: the transfer's end empties the queue.
            if (line[at] == wire::kSoh && line.size() - at < wire::frameLength(true)) break;
            broken("a byte on the line that is no frame, EOT or CAN");
        }
        if (eot) broken("a block after EOT");
        if (crcMode != -1 && frame.crc != (crcMode == 1)) broken("the check changed mode");
        crcMode = frame.crc;
        if (sentBlocks < blocks && frame.number == static_cast<uint8_t>(sentBlocks + 1) &&
            frame.data == blockOf(file, sentBlocks)) {
            ++sentBlocks;
        } else if (sentBlocks == 0 || frame.number != static_cast<uint8_t>(sentBlocks) ||
                   frame.data != blockOf(file, sentBlocks - 1)) {
            broken("a frame that is not the block in hand or the next one");
        }
        at += wire::frameLength(frame.crc);
    }
    if (result == 1 && (sentBlocks != blocks || !eot)) broken("a success before the whole file and EOT went out");
    return 0;
}
