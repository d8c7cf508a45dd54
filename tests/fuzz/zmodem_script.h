// What the ZMODEM harnesses share: the script grammar of a far end that speaks ZMODEM
// frames (built with the tests' own wire, support/zmodem_wire.h) beside raw bytes.
//
// Script: pieces until the input ends, each a head byte (the gap, as the XMODEM rig reads
// it) and a kind byte. kind 0x00-0x7F: kind + 1 raw bytes follow. kind 0x80-0xFF: a frame:
// a type byte (modulo 20, one past the last type), a four-byte value (ZP0 first);
// bits 0-1 the form: 0 hex, 1 binary with CRC-16, 2 and 3 binary with CRC-32; bit 5: every
// control byte escaped; bit 2: then a count byte: 1 + count % 4 data subpackets follow,
// each an end byte (ZCRCE, ZCRCG, ZCRCQ, ZCRCW by its value modulo 4) and a data byte d:
// below 0xC0 d bytes of text follow (a file's name and fields, say), else
// (d - 0xBF) * 128 bytes of seeded data from a seed byte; bit 3: then a position word and
// a mask: that byte XORed with the mask; bit 4: then a word n: only the first n % length
// bytes go.
#pragma once

#include <brisklane/transfer.h>

#include <vector>

#include "fuzz_bytes.h"
#include "script_peer.h"

namespace brisk::fuzz {

std::vector<ScriptPeer::Piece> readZmodemScript(FuzzBytes& in);

// ZMODEM's transfer options from a flags byte: bit 0 CRC-16 only, bit 1 escape all, bit 2
// resume; the other bits are each harness's own.
SerialTransferOptions zmodemOptions(uint8_t flags);

}  // namespace brisk::fuzz
