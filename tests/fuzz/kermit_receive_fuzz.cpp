// The library's Kermit receiver against a scripted sender: Kermit packets of any type,
// number, check and data (sound, damaged or cut short, short or long) and raw bytes, with
// any gaps. Oracle: a documented result; a success only after the sender said a sound B
// packet; what the receive leaves in the folder is plain files whose names hold no control
// byte (the name rule without SERIAL_TRANSFER_MAP_NAMES), and nothing beside the folder.
//
// Script: pieces until the input ends, each a head byte (the gap, as the XMODEM rig reads
// it) and a kind byte. kind 0x00-0x7F: kind + 1 raw bytes follow. kind 0x80-0xFF: a packet:
// a type byte (one of S F A D Z B E X Y, by its value), a number byte (modulo 64), a length
// n and n data bytes; bits 0-1 the check (1 + value modulo 3); bit 2: in the long form even
// when short; bit 3: then a position and a mask: that byte XORed with the mask; bit 4: then
// a byte n: only the first n % length bytes go.
#include <brisklane/transfer.h>

#include <filesystem>
#include <optional>
#include <string>

#include "kermit/kermit_peer.h"
#include "xmodem_rig.h"

using namespace brisk::fuzz;

namespace {

constexpr char kTypes[] = "SFADZBEXY";

struct Said {
    std::vector<std::vector<uint8_t>> breaks;  // the bytes of every sound B packet
};

// Whether a damaged or cut packet is still a sound B packet, by the independent framing,
// under any of the three checks the receiver may have agreed on: a one-character check
// passes one change in 64, and the receiver reads a packet's end from its length.
bool stillSound(const std::vector<uint8_t>& bytes) {
    for (int check = 1; check <= 3; ++check) {
        brisk::test::KermitWire wire;
        std::vector<uint8_t> data;
        for (const uint8_t byte : bytes) {
            const std::optional<brisk::test::KermitHeard> heard = wire.feed(byte, check, data);
            if (heard && heard->sound && heard->type == 'B') return true;
        }
    }
    return false;
}

std::vector<ScriptPeer::Piece> readKermitScript(FuzzBytes& in, Said& said) {
    std::vector<ScriptPeer::Piece> pieces;
    while (!in.empty()) {
        ScriptPeer::Piece piece = readPieceHead(in);
        const uint8_t kind = in.byte();
        if (kind < 0x80) {
            piece.bytes = in.bytes(kind + 1u);
        } else {
            const char type = kTypes[in.byte() % (sizeof kTypes - 1)];
            const int seq = in.byte() % 64;
            const std::vector<uint8_t> data = in.bytes(in.byte());
            const int check = 1 + (kind & 3) % 3;
            piece.bytes =
                brisk::test::KermitWire::packet(seq, type, data, check, (kind & 4) != 0 ? 0 : 94);
            bool sound = true;
            if ((kind & 8) != 0) {
                const size_t at = in.byte() % piece.bytes.size();
                const uint8_t mask = in.byte();
                piece.bytes[at] ^= mask;
                sound = mask == 0;
            }
            if ((kind & 0x10) != 0) {
                const size_t keep = in.byte() % piece.bytes.size();
                sound = sound && keep == piece.bytes.size();
                piece.bytes.resize(keep);
            }
            if (type == 'B' && (sound || stillSound(piece.bytes))) said.breaks.push_back(piece.bytes);
        }
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    XmodemRig& rig = XmodemRig::instance();
    FuzzBytes in(data, size);
    Said said;
    auto peer = std::make_shared<ScriptPeer>(readKermitScript(in, said));
    const size_t besideBefore = rig.entriesBeside();
    const int16_t result = rig.receive(peer, SERIAL_PROTOCOL_KERMIT);
    if (std::getenv("BRISK_FUZZ_DUMP") != nullptr) {
        std::fprintf(stderr, "result %d\n", result);
        dump("the peer said", peer->said());
        dump("the peer heard", peer->heard());
    }
    if (result != 1 && result != -3 && result != -4 && result != -5 && result != -6 &&
        result != -8) {
        broken("a result the Kermit receive does not document");
    }
    if (result == 1 && said.breaks.empty()) broken("a success without the sender's B packet");
    for (const auto& entry : std::filesystem::directory_iterator(rig.folderPath())) {
        if (!entry.is_regular_file()) broken("something other than a file in the folder");
        for (const char c : entry.path().filename().string()) {
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                broken("a file name with a control byte");
        }
    }
    if (rig.entriesBeside() != besideBefore) broken("a file made beside the folder");
    return 0;
}
