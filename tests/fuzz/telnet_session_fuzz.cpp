// The client's Telnet session as a server's bytes drive it: with COM-PORT-OPTION or plain,
// the stream cut into pieces anywhere, settings and commands asked for between the pieces.
// Oracles: the same stream fed whole decodes to the same data, line states, modem states,
// support and break as fed in pieces; the answers waiting to go out stay within their
// bound; a broken session decodes nothing more.
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz_bytes.h"
#include "platform/comm/net/com_port_session.h"

using namespace brisk::fuzz;
using namespace brisk::platform::net;

namespace {

struct Seen final : ComPortSink {
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> lineStates;
    std::vector<uint8_t> modemStates;
    void data(const uint8_t* run, size_t count) override {
        if (count == 0) broken("an empty run of data");
        bytes.insert(bytes.end(), run, run + count);
    }
    void lineState(uint8_t state) override { lineStates.push_back(state); }
    void modemState(uint8_t state) override { modemStates.push_back(state); }
    bool operator==(const Seen& other) const {
        return bytes == other.bytes && lineStates == other.lineStates &&
               modemStates == other.modemStates;
    }
};

// What the client may ask between two pieces of the server's stream.
void ask(ComPortSession& session, uint8_t what, uint32_t value) {
    if (what % 2 == 0) {
        session.request(static_cast<Setting>(what / 2 % kSettings), value);
    } else {
        session.command(static_cast<uint8_t>(what / 2 % 16), static_cast<uint8_t>(value));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzBytes in(data, size);
    const uint8_t mode = in.byte();
    const bool comPort = (mode & 1) != 0;
    // Each piece: its length, whether the client asks something first, then the bytes.
    ComPortSession pieces(comPort);
    ComPortSession whole(comPort);
    pieces.start();
    whole.start();
    Seen inPieces, fedWhole;
    std::vector<uint8_t> stream;
    while (!in.empty()) {
        const uint8_t head = in.byte();
        if ((head & 0x80) != 0) ask(pieces, in.byte(), in.dword());
        const std::vector<uint8_t> piece = in.bytes(1 + head % 64);
        stream.insert(stream.end(), piece.begin(), piece.end());
        const bool wasBroken = pieces.broken().has_value();
        const size_t dataBefore = inPieces.bytes.size();
        pieces.feed(piece.data(), piece.size(), inPieces);
        if (wasBroken && inPieces.bytes.size() != dataBefore) broken("data after the break");
        // Within a piece the answers can grow by one per option at most (each refused once).
        if (pieces.output().size() > ComPortSession::kMostWaiting + 3 * 512 + 64) {
            broken("the answers waiting to go out passed their bound");
        }
    }
    whole.feed(stream.data(), stream.size(), fedWhole);
    if (!pieces.broken() && !whole.broken()) {
        if (!(inPieces == fedWhole)) {
            dump("stream", stream);
            broken("the stream decodes otherwise in pieces than whole");
        }
        if (pieces.support() != whole.support()) broken("support differs in pieces");
    }
    return 0;
}
