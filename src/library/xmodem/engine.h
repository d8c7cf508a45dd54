// The one transfer engine's parameters. The exported XMODEM calls run it with the classic
// options (XMODEM, the receiver's choice, 128-byte blocks, the paced wait); the extended
// transfer with the options its caller chose.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <brisklane/platform.h>

#include "library/xmodem/byte_io.h"

namespace brisk::xmodem {

enum class Protocol { Xmodem, Xmodem1k, Ymodem, Zmodem, Kermit };
enum class Check { ReceiverChoice, Crc, Checksum };

struct EngineOptions {
    Protocol protocol = Protocol::Xmodem;
    Check check = Check::ReceiverChoice;
    int blockSize = 128;  // the sender's block, 128 or 1024; Kermit: the longest packet
    AnswerWait wait = AnswerWait::Paced;
    bool replace = false;  // a YMODEM, ZMODEM or Kermit receive may replace an existing file
    bool preserveMode = false;  // ... gives a file the mode its block 0 sent
    bool mapNames = false;      // ... writes a name's control bytes as '_'
    bool resume = false;     // ZMODEM: a file held shorter is continued (crash recovery)
    bool escapeAll = false;  // ZMODEM: every control byte escaped on the line
    // Kermit's block check that this side proposes: 1 (a character of sum), 2 (the 12-bit
    // sum) or 3 (the CRC).
    int kermitCheck = 3;
    // The receiver's invitation (C or NAK) that the caller read as the last byte before a
    // send, -1 for none: it stands as one still waiting would.
    int16_t invitation = -1;

    bool prompt() const { return wait == AnswerWait::Prompt; }
    // STX blocks of 1024 bytes are taken beside SOH blocks; the prompt receive takes them in
    // XMODEM as well, from a sender that sends XMODEM-1K unasked.
    bool takesLongBlocks() const { return protocol != Protocol::Xmodem || prompt(); }
};

// The caption of the progress dialog: "XMODEM Transmit", "YMODEM Receive", ...
std::string transferCaption(const EngineOptions& options, bool transmit);

// Sends `paths` (one unless YMODEM) and receives into `path` (a file, or for YMODEM the
// folder). Run inside runTransfer: the result code of the transfer.
int16_t sendFiles(HWND owner, int16_t handle, const std::vector<std::string>& paths,
                  const EngineOptions& options);
int16_t receiveFiles(HWND owner, int16_t handle, const char* path, const EngineOptions& options);

// The data area for a block of `size` bytes (128: blockBuffer; 1024: its long sibling),
// followed in both by two zero bytes that the CRC runs over.
uint8_t* blockData(int size);

}  // namespace brisk::xmodem
