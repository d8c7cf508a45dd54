// The library's ZMODEM receiver against a scripted sender: frames of every type in every
// form, with any values (huge positions, hostile names such as "../x", "/etc/passwd" or
// names longer than any path), subpackets of any end, length and escape, damaged or cut
// short, and raw bytes, with any gaps (the grammar: zmodem_script.h). Oracle: a documented
// result; the run ends within its budget of virtual time; the folder holds plain files
// whose names hold no control byte, and nothing is made beside it; every byte of every file
// at every offset is one that a sound data subpacket of a sound ZDATA header said for that
// offset, read from what went over the line by the tests' own framing.
#include <brisklane/platform_control.hpp>
#include <brisklane/transfer.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unordered_set>

#include "support/zmodem_wire.h"
#include "xmodem_rig.h"
#include "zmodem_script.h"

using namespace brisk::fuzz;
namespace wire = brisk::test::zmodem_wire;

namespace {

// Past the script, the receive may finish one wait (10 s) and its ending.
constexpr uint64_t kBudgetMicros = ScriptPeer::kScriptMicros + 20'000'000;

// Offset and byte, for every byte a sound subpacket of a sound ZDATA said.
using Said = std::unordered_set<uint64_t>;
uint64_t key(uint64_t offset, uint8_t byte) { return offset << 8 | byte; }

// The data runs behind every sound ZDATA header anywhere in what the sender said. A hex
// header's line end (CR, LF, XON) may stand between it and its data.
Said dataSaid(const std::vector<uint8_t>& said) {
    Said bytes;
    for (size_t i = 0; i < said.size(); ++i) {
        const std::optional<wire::HeaderAt> header = wire::headerAt(said, i);
        if (!header || header->type != wire::kData) continue;
        for (size_t skip = 0; skip <= (header->format == 'B' ? 3u : 0u); ++skip) {
            uint64_t offset = header->value;
            for (size_t at = header->end + skip;;) {
                const std::optional<wire::SubpacketAt> sub = wire::subpacketAt(said, at, header->format == 'C');
                if (!sub) break;
                for (const uint8_t b : sub->data) bytes.insert(key(offset++, b));
                if (sub->end == wire::kEndE || sub->end == wire::kEndW) break;
                at = sub->next;
            }
        }
    }
    return bytes;
}

std::vector<uint8_t> contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    XmodemRig& rig = XmodemRig::instance();
    FuzzBytes in(data, size);
    const uint8_t flags = in.byte();
    auto peer = std::make_shared<ScriptPeer>(readZmodemScript(in));
    const size_t besideBefore = rig.entriesBeside();
    // bit 3: replace; bit 4: map names.
    SerialTransferOptions options = zmodemOptions(flags);
    if ((flags & 8) != 0) options.flags |= SERIAL_TRANSFER_REPLACE;
    if ((flags & 16) != 0) options.flags |= SERIAL_TRANSFER_MAP_NAMES;
    const uint64_t start = brisk::platformMicros();
    const int16_t result = rig.run(peer, [&](int16_t handle) {
        return SERIALTRANSFERRECEIVE(handle, rig.folderPath().c_str(), &options);
    });
    const uint64_t spent = brisk::platformMicros() - start;
    if (std::getenv("BRISK_FUZZ_DUMP") != nullptr) {
        std::fprintf(stderr, "result %d after %llu us\n", result, static_cast<unsigned long long>(spent));
        dump("the peer said", peer->said());
        dump("the peer heard", peer->heard());
    }
    if (result != 1 && result != -3 && result != -4 && result != -5 && result != -6 && result != -8) {
        broken("a result the ZMODEM receive does not document");
    }
    if (spent > kBudgetMicros) broken("the receive outlasted its budget");
    const Said said = dataSaid(peer->said());
    for (const auto& entry : std::filesystem::directory_iterator(rig.folderPath())) {
        if (!entry.is_regular_file()) broken("something other than a file in the folder");
        for (const char c : entry.path().filename().string()) {
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) broken("a file name with a control byte");
        }
        const std::vector<uint8_t> bytes = contents(entry.path());
        for (size_t i = 0; i < bytes.size(); ++i) {
            if (said.count(key(i, bytes[i])) == 0) broken("a byte in a file that no sound subpacket said there");
        }
    }
    if (rig.entriesBeside() != besideBefore) broken("a file made beside the folder");
    return 0;
}
