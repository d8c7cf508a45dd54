// The library's ZMODEM sender against a scripted receiver: headers of every type in every
// form with any values (ZRINIT with odd buffer sizes and flags, ZRPOS beyond the file or
// before it, ZSKIP, ZACK and ZNAK storms, ZFIN early), subpackets and raw bytes, with any
// gaps (the grammar: zmodem_script.h). Oracle: a documented result; the run ends within
// its budget of virtual time; everything the sender puts on the line is "rz\r", a sound
// header (a hex one with its line end), the subpackets that belong behind it, its cancel
// or "OO" after its ZFIN; the offer names the file and its size; every subpacket behind a
// ZDATA carries the file's bytes from the position that ZDATA named, and no ZEOF names
// another position than the file's end; a success only after a ZFIN went out and the file
// was taken (ZEOF at its end) or skipped.
#include <brisklane/platform_control.hpp>
#include <brisklane/transfer.h>

#include <algorithm>
#include <string>

#include "support/zmodem_wire.h"
#include "xmodem_rig.h"
#include "zmodem_script.h"

using namespace brisk::fuzz;
namespace wire = brisk::test::zmodem_wire;

namespace {

constexpr uint64_t kBudgetMicros = ScriptPeer::kScriptMicros + 20'000'000;

bool startsWith(const std::vector<uint8_t>& line, size_t at, std::initializer_list<uint8_t> bytes) {
    if (line.size() - at < bytes.size()) return false;
    return std::equal(bytes.begin(), bytes.end(), line.begin() + static_cast<std::ptrdiff_t>(at));
}

struct Heard {
    bool fin = false;    // a ZFIN went out
    bool ended = false;  // a ZEOF at the file's end went out
};

// Only the last frame may be cut short, where the transfer's end drops what is queued:
// no sound header may follow one.
void cutShort(const std::vector<uint8_t>& line, size_t at) {
    for (size_t i = at + 1; i < line.size(); ++i) {
        if (wire::headerAt(line, i)) broken("something that starts no frame, before more frames");
    }
}

// Reads what the sender said from its start, one thing after another, and checks each.
Heard readSender(const std::vector<uint8_t>& line, const std::vector<uint8_t>& file) {
    Heard heard;
    const std::string offered = "file.bin";
    for (size_t at = 0; at < line.size();) {
        if (startsWith(line, at, {'r', 'z', '\r'})) {
            at += 3;
            continue;
        }
        if (line[at] == wire::kZdle) {  // the cancel: CANs, then backspaces
            while (at < line.size() && line[at] == wire::kZdle) ++at;
            while (at < line.size() && line[at] == 8) ++at;
            continue;
        }
        if (heard.fin && startsWith(line, at, {'O', 'O'})) {
            at += 2;
            continue;
        }
        const std::optional<wire::HeaderAt> header = wire::headerAt(line, at);
        if (!header) {
            cutShort(line, at);
            return heard;
        }
        at = header->end;
        if (header->format == 'B') {
            if (!startsWith(line, at, {'\r', 0x8A})) broken("a hex header without its line end");
            at += 2;
            if (at < line.size() && line[at] == 0x11) ++at;
        }
        const bool wide = header->format == 'C';
        switch (header->type) {
        case wire::kFile: {
            const std::optional<wire::SubpacketAt> sub = wire::subpacketAt(line, at, wide);
            if (!sub) {
                cutShort(line, at);
                return heard;
            }
            const std::string text(sub->data.begin(), sub->data.end());
            const std::string expected = offered + '\0' + std::to_string(file.size()) + ' ';
            if (text.compare(0, expected.size(), expected) != 0) broken("an offer that is not the file's name and size");
            at = sub->next;
            break;
        }
        case wire::kSinit: {
            const std::optional<wire::SubpacketAt> sub = wire::subpacketAt(line, at, wide);
            if (!sub) {
                cutShort(line, at);
                return heard;
            }
            at = sub->next;
            break;
        }
        case wire::kData: {
            uint64_t position = header->value;
            if (position > file.size()) broken("a ZDATA beyond the file's end");
            for (;;) {
                const std::optional<wire::SubpacketAt> sub = wire::subpacketAt(line, at, wide);
                // A stream that starts again from a ZRPOS leaves its frame open.
                if (!sub && wire::headerAt(line, at)) break;
                if (!sub) {
                    cutShort(line, at);
                    return heard;
                }
                if (position + sub->data.size() > file.size() ||
                    !std::equal(sub->data.begin(), sub->data.end(),
                                file.begin() + static_cast<std::ptrdiff_t>(position))) {
                    broken("a subpacket that does not carry the file's bytes at its position");
                }
                position += sub->data.size();
                at = sub->next;
                if (sub->end == wire::kEndE || sub->end == wire::kEndW) break;
            }
            break;
        }
        case wire::kEof:
            if (header->value != file.size()) broken("a ZEOF that is not at the file's end");
            heard.ended = true;
            break;
        case wire::kFin:
            heard.fin = true;
            break;
        case wire::kRqinit:
        case wire::kAck:
            break;
        default:
            broken("a header the sender has no cause to send");
        }
    }
    return heard;
}

// Whether the script said a sound ZSKIP anywhere.
bool skipSaid(const std::vector<uint8_t>& said) {
    for (size_t i = 0; i < said.size(); ++i) {
        const std::optional<wire::HeaderAt> header = wire::headerAt(said, i);
        if (header && header->type == wire::kSkip) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    XmodemRig& rig = XmodemRig::instance();
    FuzzBytes in(data, size);
    const size_t length = in.word() % 20000;
    const uint8_t flags = in.byte();
    const std::vector<uint8_t> seed = seededData(in.byte());
    std::vector<uint8_t> file(length);
    for (size_t i = 0; i < length; ++i) file[i] = static_cast<uint8_t>(seed[i % 128] + i / 128);
    rig.writeFile(file);
    // bit 3: 128-byte subpackets.
    SerialTransferOptions options = zmodemOptions(flags);
    if ((flags & 8) != 0) options.blockSize = 128;

    auto peer = std::make_shared<ScriptPeer>(readZmodemScript(in));
    const uint64_t start = brisk::platformMicros();
    const int16_t result = rig.run(peer, [&](int16_t handle) {
        const char* paths[] = {rig.filePath().c_str()};
        return SERIALTRANSFERSEND(handle, paths, 1, &options);
    });
    const uint64_t spent = brisk::platformMicros() - start;
    if (std::getenv("BRISK_FUZZ_DUMP") != nullptr) {
        std::fprintf(stderr, "result %d after %llu us\n", result, static_cast<unsigned long long>(spent));
        dump("the peer said", peer->said());
        dump("the peer heard", peer->heard());
    }
    if (result != 1 && result != -3 && result != -4 && result != -5 && result != -6) {
        broken("a result the ZMODEM send does not document");
    }
    if (spent > kBudgetMicros) broken("the send outlasted its budget");
    const Heard heard = readSender(peer->heard(), file);
    if (result == 1 && (!heard.fin || (!heard.ended && !skipSaid(peer->said())))) {
        broken("a success before a ZFIN went out and the file was taken or skipped");
    }
    return 0;
}
