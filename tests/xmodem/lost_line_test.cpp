// The cable pulled under a transfer: whatever the engine was waiting for, it ends within
// 2 s with its time-out code, and what crossed the line before stays sound.
#include <brisklane/sim.hpp>
#include <brisklane/transfer.h>

#include <gtest/gtest.h>

#include "xmodem_fixture.h"

namespace brisk::test {
namespace {

using sim::XmodemReceiverOptions;
using sim::XmodemReceiverPeer;
using sim::XmodemSenderOptions;
using sim::XmodemSenderPeer;

struct CablePull {
    const char* name;
    bool transmit;
    uint32_t atMs;  // after the transfer began
    bool silentPeer;  // the peer never reaches the library: the start is being awaited
    int16_t wait;     // SERIAL_WAIT_PACED: the exported call itself
    int16_t protocol = SERIAL_PROTOCOL_XMODEM;
};

void PrintTo(const CablePull& c, std::ostream* out) { *out << c.name; }

class LostLine : public XmodemTest, public ::testing::WithParamInterface<CablePull> {
protected:
    int16_t run(int16_t handle, const std::string& file) {
        const CablePull& c = GetParam();
        if (c.wait == SERIAL_WAIT_PACED) return c.transmit ? transmit(handle, file) : receive(handle, file);
        const SerialTransferOptions options = transferOptions(c.protocol);
        const char* paths[] = {file.c_str()};
        return c.transmit ? SERIALTRANSFERSEND(handle, paths, 1, &options)
                          : SERIALTRANSFERRECEIVE(handle, ymodem() ? folder().c_str() : file.c_str(), &options);
    }
    bool ymodem() const { return GetParam().protocol == SERIAL_PROTOCOL_YMODEM; }
    // What the peer or the library kept of the file.
    std::vector<uint8_t> kept(const std::shared_ptr<XmodemReceiverPeer>& receiver) const {
        if (!ymodem()) return receiver->received();
        return receiver->files().empty() ? std::vector<uint8_t>{} : receiver->files()[0].data;
    }
};

TEST_P(LostLine, TransferEndsWithinTwoSecondsWithItsTimeOut) {
    const CablePull& c = GetParam();
    const std::vector<uint8_t> data = sampleData(20000, 3);  // about 21 s at 9600 bit/s
    std::shared_ptr<XmodemReceiverPeer> receiver;
    std::shared_ptr<XmodemSenderPeer> sender;
    std::optional<uint32_t> silence;
    if (c.silentPeer) silence = 0;
    int16_t handle = -1;
    if (c.transmit) {
        receiver = std::make_shared<XmodemReceiverPeer>(
            XmodemReceiverOptions{.ymodem = ymodem(), .silentAfter = silence});
        handle = startWith(receiver);
        writeFile(path("out.bin"), data);
    } else {
        const XmodemSenderOptions options{.blockSize = ymodem() ? 1024u : 128u, .silentAfter = silence};
        sender = ymodem() ? std::make_shared<XmodemSenderPeer>(std::vector<sim::XmodemFile>{{"in.bin", data}}, options)
                          : std::make_shared<XmodemSenderPeer>(data, options);
        handle = startWith(sender);
    }
    const uint64_t pullAt = platformMicros() + uint64_t{c.atMs} * 1000;
    sim::pullCable(1, pullAt);

    EXPECT_EQ(run(handle, path(c.transmit ? "out.bin" : "in.bin")), -6);

    EXPECT_LT(platformMicros() - pullAt, 2'000'000u) << "the transfer outlived the line";
    EXPECT_EQ(transferState().transferPort, -1);
    if (c.transmit) {
        const std::vector<uint8_t> got = kept(receiver);
        EXPECT_TRUE(std::equal(got.begin(), got.end(), data.begin()));
        if (!c.silentPeer) {
            EXPECT_GT(got.size(), 0u);
        }
    } else {
        const std::vector<uint8_t> got = readFile(path("in.bin"));
        EXPECT_TRUE(std::equal(got.begin(), got.end(), data.begin()));
        if (!c.silentPeer) {
            EXPECT_GT(got.size(), 0u);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pulls, LostLine,
    ::testing::Values(CablePull{"SendAwaitingTheStart", true, 3000, true, SERIAL_WAIT_PACED},
                      CablePull{"SendDuringTheBlocks", true, 5000, false, SERIAL_WAIT_PACED},
                      CablePull{"ReceiveDuringTheInvitations", false, 6000, true, SERIAL_WAIT_PACED},
                      CablePull{"ReceiveDuringTheBlocks", false, 5000, false, SERIAL_WAIT_PACED},
                      CablePull{"PromptSendAwaitingTheStart", true, 3000, true, SERIAL_WAIT_PROMPT},
                      CablePull{"PromptSendDuringTheBlocks", true, 5000, false, SERIAL_WAIT_PROMPT},
                      CablePull{"PromptReceiveDuringTheInvitations", false, 6000, true,
                                SERIAL_WAIT_PROMPT},
                      CablePull{"PromptReceiveDuringTheBlocks", false, 5000, false,
                                SERIAL_WAIT_PROMPT},
                      CablePull{"YmodemSendDuringTheBlocks", true, 5000, false, SERIAL_WAIT_PROMPT,
                                SERIAL_PROTOCOL_YMODEM},
                      CablePull{"YmodemReceiveDuringTheBlocks", false, 5000, false, SERIAL_WAIT_PROMPT,
                                SERIAL_PROTOCOL_YMODEM}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brisk::test
