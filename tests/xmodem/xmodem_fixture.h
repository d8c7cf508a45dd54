// A started library with COM1 wired to a simulated XMODEM peer, files in a scratch folder,
// and the checks that hold after every transfer.
#pragma once

#include <brisklane/comm.h>
#include <brisklane/transfer.h>

#include <brisklane/sim.hpp>
#include <brisklane/sim_xmodem.hpp>
#include <memory>
#include <string>
#include <vector>

#include "library/xmodem/transfer.h"
#include "support/library_fixture.h"

namespace brisk::test {

struct LineSettings {
    int32_t baud = 9600;
    int16_t dataBits = 8;
    int16_t stopCode = 1;
    const char* parity = "N";
    const char* handshake = "";
};
// The line of the tests whose transfers are long: 115200 baud, 8N1.
inline const LineSettings kFastLine{.baud = 115200};

class XmodemTest : public LibraryTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the library (in monitor mode when asked) and opens COM1 wired to `peer`.
    int16_t startWith(std::shared_ptr<sim::Peer> peer, bool monitor = false,
                      LineSettings line = {});
    // A transfer as the client makes it, then what must hold after every run: both queues
    // empty and no transfer marked. Then the line settles, so the peer has heard all.
    int16_t transmit(int16_t handle, const std::string& path);
    int16_t receive(int16_t handle, const std::string& path);

    // The extended transfer (transfer.h), with the same checks after it.
    int16_t send(int16_t handle, const std::vector<std::string>& paths,
                 const SerialTransferOptions& options);
    int16_t take(int16_t handle, const std::string& path, const SerialTransferOptions& options);
    void expectIdleAfterTransfer(int16_t handle);

    std::string folder() const { return folder_; }
    std::string path(const std::string& name) const { return folder_ + "/" + name; }
    static void writeFile(const std::string& path, const std::vector<uint8_t>& data);
    static std::vector<uint8_t> readFile(const std::string& path);
    static bool fileExists(const std::string& path);

private:
    std::string folder_;
};

// File contents of every byte value, control bytes (NUL, XON, XOFF, SOH, CAN) included.
std::vector<uint8_t> sampleData(size_t size, uint32_t seed = 1);
// The data as the library's sender puts it in blocks: a short last block completed with
// SUB and zeros. With 1024-byte blocks a long block goes while more than 896 bytes remain,
// 128-byte blocks for the tail.
std::vector<uint8_t> inLibraryBlocks(const std::vector<uint8_t>& data, size_t blockSize = 128);
// Transfer options: the defaults with these fields.
SerialTransferOptions transferOptions(int16_t protocol, int16_t check = SERIAL_CHECK_RECEIVER_CHOICE,
                                      int16_t wait = SERIAL_WAIT_PROMPT);
// How often `byte` occurs in `bytes`.
size_t countOf(const std::vector<uint8_t>& bytes, uint8_t byte);
// What a sender put on the line besides its blocks (EOT, CAN): every byte of `line` that is
// not part of a block (SOH and the 131 or 132 bytes that follow it).
std::vector<uint8_t> outsideBlocks(const std::vector<uint8_t>& line, bool crc);

}  // namespace brisk::test
