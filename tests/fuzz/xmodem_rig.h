// What the XMODEM harnesses share: one system and one started library for the whole run
// (a fresh system per input costs far more than the transfer itself), the port COM1 at
// 115200 baud with a scripted peer, the script's grammar, and the frames of a byte stream.
//
// Between inputs the rig empties both queues of the port and wires a new peer, which drops
// whatever was still on the line; the library is between transfers, so nothing else of its
// state carries over. Set BRISK_FUZZ_FRESH=1 to start a fresh system for every input
// instead (to compare, or to rule the cheap reset out).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_bytes.h"
#include "script_peer.h"

namespace brisk::fuzz {

// Script: pieces until the input ends. A piece is a head byte and a kind byte.
//   head: bit 7 set: the gap starts at the port's next byte, else at the piece before;
//         bits 0-6 the gap: 0-123 in steps of 2 ms; 124-127 4.1, 5.1, 10.1 and 12 s.
//         (Long gaps are rare, since every one costs its time.)
//   kind 0x00-0xBF: kind + 1 raw bytes follow.
//   kind 0xC0-0xFF: a sound block (bit 0: CRC, else checksum) with a number byte and a
//         data seed byte following; bit 3: of 1024 data bytes behind STX, else 128 behind
//         SOH; bit 4: then a byte n and n bytes of text that the data begins with (a
//         YMODEM block 0: name, NUL, size, ...), the rest zeros; bit 1: then a byte n: only
//         its first n % length bytes go; bit 2: then a position and a mask: that byte is
//         XORed with the mask.
std::vector<ScriptPeer::Piece> readScript(FuzzBytes& in);
// A piece with its gap read from a head byte, as above; its bytes are left for the caller.
ScriptPeer::Piece readPieceHead(FuzzBytes& in);

// The data bytes (128, or `size`) a block built from a seed carries.
std::vector<uint8_t> seededData(uint8_t seed, size_t size = 128);

// A frame found in a byte stream: SOH and 128 data bytes or STX and 1024, with the number,
// its complement and a check that matches the data, in either mode.
struct Frame {
    size_t offset;
    bool crc;
    uint8_t number;
    std::vector<uint8_t> data;
};
// The sound frame that starts at `offset`, if one does (CRC tried first).
bool frameAt(const std::vector<uint8_t>& bytes, size_t offset, Frame& frame);
// Every sound frame anywhere in the stream, in order of their offsets.
std::vector<Frame> soundFrames(const std::vector<uint8_t>& bytes);

class XmodemRig {
public:
    static XmodemRig& instance();
    // Runs `transfer` (given the device handle) with `peer` at the far end of COM1, and
    // cancels it once the peer has ended its script. Returns the transfer's result.
    int16_t run(const std::shared_ptr<ScriptPeer>& peer, const std::function<int16_t(int16_t)>& transfer);
    // Runs a receive by `protocol` (its other options the defaults, but for `flags`) into
    // the rig's file, or for a batch into its folder.
    int16_t receive(const std::shared_ptr<ScriptPeer>& peer, int16_t protocol, uint16_t flags = 0);
    const std::string& filePath() const { return path_; }
    // A folder beside the file, emptied before every run, for a batch to go into.
    const std::string& folderPath() const { return folder_; }
    // The entries beside the folder, other than the rig's own file and folder.
    size_t entriesBeside() const;
    void writeFile(const std::vector<uint8_t>& data) const;
    std::vector<uint8_t> readFile() const;

private:
    XmodemRig();
    ~XmodemRig();
    void startSystem();

    bool fresh_;
    int16_t handle_ = -1;
    std::string path_;
    std::string folder_;
};

}  // namespace brisk::fuzz
