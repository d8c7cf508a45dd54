#include "zmodem_script.h"

#include "support/zmodem_wire.h"
#include "xmodem_rig.h"

namespace brisk::fuzz {

namespace wire = test::zmodem_wire;

namespace {

constexpr uint8_t kEnds[] = {wire::kEndE, wire::kEndG, wire::kEndQ, wire::kEndW};
constexpr uint8_t kTypes = 20;

std::vector<uint8_t> frame(FuzzBytes& in, uint8_t kind) {
    const auto type = static_cast<uint8_t>(in.byte() % kTypes);
    const uint32_t value = in.dword();
    const int form = kind & 3;
    const bool wide = form >= 2;
    const bool escapeAll = (kind & 0x20) != 0;
    std::vector<uint8_t> out =
        form == 0 ? wire::hexHeader(type, value) : wire::binaryHeader(type, value, wide, escapeAll);
    if ((kind & 4) != 0) {
        const int count = 1 + in.byte() % 4;
        for (int i = 0; i < count; ++i) {
            const uint8_t end = kEnds[in.byte() % 4];
            const uint8_t d = in.byte();
            const std::vector<uint8_t> data = d < 0xC0 ? in.bytes(d) : seededData(in.byte(), (d - 0xBFu) * 128);
            const std::vector<uint8_t> packet = wire::subpacket(data, end, wide, escapeAll);
            out.insert(out.end(), packet.begin(), packet.end());
        }
    }
    if ((kind & 8) != 0) {
        const size_t at = in.word() % out.size();
        out[at] ^= in.byte();
    }
    if ((kind & 0x10) != 0) out.resize(in.word() % out.size());
    return out;
}

}  // namespace

SerialTransferOptions zmodemOptions(uint8_t flags) {
    SerialTransferOptions options;
    SERIALTRANSFERDEFAULTS(&options);
    options.protocol = SERIAL_PROTOCOL_ZMODEM;
    if ((flags & 1) != 0) options.check = SERIAL_CHECK_CRC;
    if ((flags & 2) != 0) options.flags |= SERIAL_TRANSFER_ESCAPE_ALL;
    if ((flags & 4) != 0) options.flags |= SERIAL_TRANSFER_RESUME;
    return options;
}

std::vector<ScriptPeer::Piece> readZmodemScript(FuzzBytes& in) {
    std::vector<ScriptPeer::Piece> pieces;
    while (!in.empty()) {
        ScriptPeer::Piece piece = readPieceHead(in);
        const uint8_t kind = in.byte();
        piece.bytes = kind < 0x80 ? in.bytes(kind + 1u) : frame(in, kind);
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

}  // namespace brisk::fuzz
