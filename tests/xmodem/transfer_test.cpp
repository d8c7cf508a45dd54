// Around every transfer: the progress dialog, the line state and its restore, cancelling,
// the guard against a second transfer, and the failures of the set-up.
#include <gtest/gtest.h>

#include "library/core/reporting.h"
#include "xmodem_fixture.h"

namespace brisk::test {
namespace {

using sim::XmodemOutcome;
using sim::XmodemReceiverOptions;
using sim::XmodemReceiverPeer;
using sim::XmodemSenderOptions;
using sim::XmodemSenderPeer;

constexpr uint8_t kEot = 0x04;
constexpr uint8_t kCan = 0x18;

using TransferTest = XmodemTest;

struct DialogView {
    std::string caption, file, blocks, retries, method;
    bool operator==(const DialogView&) const = default;
};

std::string itemText(HWND dialog, int16_t id) {
    char text[512] = {};
    GetDlgItemText(dialog, id, text, sizeof text);
    return text;
}

DialogView viewOf(HWND dialog) {
    return {windowInfo(dialog)->text, itemText(dialog, 101), itemText(dialog, 102),
            itemText(dialog, 103), itemText(dialog, 105)};
}

std::ostream& operator<<(std::ostream& out, const DialogView& v) {
    return out << "{" << v.caption << "|" << v.file << "|" << v.blocks << "|" << v.retries
               << "|" << v.method << "}";
}

// Looks at the progress dialog every `everyMs` while the transfer runs.
void watchDialog(TimedActions& actions, uint32_t everyMs, int times, std::vector<DialogView>& seen) {
    for (int i = 0; i < times; ++i) {
        actions.then(everyMs, [&seen] {
            if (const HWND dialog = findDialog("XMODEM")) {
                if (seen.empty() || !(seen.back() == viewOf(dialog))) seen.push_back(viewOf(dialog));
            }
        });
    }
}

TEST_F(TransferTest, SenderDialogFollowsTheTransfer) {
    const std::string file = path("three.bin");
    writeFile(file, sampleData(300));
    // The receiver starts inviting after 300 ms and rejects block 2 once.
    auto peer = std::make_shared<XmodemReceiverPeer>(XmodemReceiverOptions{.nakBlock = 2, .nakTimes = 1});
    EXPECT_EQ(SERIALSTARTUPHWND(0, 0, 0), 1);
    const int16_t handle = SERIALOPENPORT(1, 0, 0, 9600, 8, 1, "N", "");
    TimedActions actions;
    std::vector<DialogView> seen;
    watchDialog(actions, 100, 2, seen);
    actions.then(100, [peer] { sim::attachPeer(1, peer); });
    watchDialog(actions, 5, 400, seen);
    ASSERT_EQ(transmit(handle, file), 1);

    const std::vector<DialogView> expected = {
        {"XMODEM Transmit", file, "0", "0", "Checksum"},
        {"XMODEM Transmit", file, "1", "0", "CRC"},
        {"XMODEM Transmit", file, "2", "0", "CRC"},
        {"XMODEM Transmit", file, "2", "1", "CRC"},
        {"XMODEM Transmit", file, "3", "0", "CRC"},
    };
    EXPECT_EQ(seen, expected);
}

TEST_F(TransferTest, ReceiverDialogShowsTheBlockExpectedNext) {
    auto peer = std::make_shared<XmodemSenderPeer>(sampleData(300), XmodemSenderOptions{.corruptBlock = 2});
    const int16_t handle = startWith(peer);
    TimedActions actions;
    std::vector<DialogView> seen;
    watchDialog(actions, 5, 400, seen);
    const std::string file = path("in.bin");
    ASSERT_EQ(receive(handle, file), 1);

    // The count shown stays at 1 after block 2 is taken: an accepted block sets the count
    // back to 0 without showing it.
    // The first cycle takes the block that answered the invitation without waiting, so
    // "1" is never up while messages are served.
    const std::vector<DialogView> expected = {
        {"XMODEM Receive", file, "0", "0", "Checksum"},
        {"XMODEM Receive", file, "2", "0", "CRC"},
        {"XMODEM Receive", file, "2", "1", "CRC"},
        {"XMODEM Receive", file, "3", "1", "CRC"},
        {"XMODEM Receive", file, "4", "1", "CRC"},
    };
    EXPECT_EQ(seen, expected);
}

TEST_F(TransferTest, DialogCountsBlocksPast255) {
    const std::string file = path("big.bin");
    writeFile(file, sampleData(257 * 128));
    const int16_t handle = startWith(std::make_shared<XmodemReceiverPeer>(), false, {.baud = 115200});
    TimedActions actions;
    std::vector<DialogView> seen;
    watchDialog(actions, 5, 4000, seen);
    ASSERT_EQ(transmit(handle, file), 1);
    std::vector<std::string> counts;
    for (const DialogView& view : seen) counts.push_back(view.blocks);
    std::vector<std::string> expected;
    for (int block = 0; block <= 257; ++block) expected.push_back(std::to_string(block));
    EXPECT_EQ(counts, expected);
}

TEST_F(TransferTest, DialogIsBuiltFromItsTemplateAndCentred) {
    const std::string file = path("one.bin");
    writeFile(file, sampleData(1));
    const int16_t handle = startWith(std::make_shared<XmodemReceiverPeer>(XmodemReceiverOptions{.silentAfter = 0}));
    TimedActions actions;
    bool looked = false;
    actions.then(1000, [&] {
        const HWND dialog = findDialog("XMODEM");
        ASSERT_NE(dialog, 0);
        looked = true;
        const WindowInfo info = *windowInfo(dialog);
        EXPECT_EQ(info.style & (WS_POPUP | WS_CAPTION | WS_VISIBLE), WS_POPUP | WS_CAPTION | WS_VISIBLE);
        EXPECT_TRUE(info.visible);
        const int width = info.rect.right - info.rect.left;
        const int height = info.rect.bottom - info.rect.top;
        EXPECT_EQ(info.rect.left, (640 - width) / 2);
        EXPECT_EQ(info.rect.top, (480 - height) / 3);

        struct Control {
            const char* className;
            int16_t id;
            const char* text;
            int16_t x, y, width, height;
        };
        // Texts as they stand during a transfer; 101 to 105 were filled in at once.
        const Control controls[] = {
            {"static", -1, "Filename:", 55, 11, 33, 8},
            {"static", -1, "Blocks Transfered:", 25, 41, 64, 8},
            {"static", -1, "Retries:", 25, 54, 26, 8},
            {"static", 101, file.c_str(), 7, 23, 134, 8},
            {"static", 102, "0", 90, 41, 34, 8},
            {"static", 103, "0", 54, 54, 18, 8},
            {"static", -1, nullptr, 4, 84, 18, 20},
            {"button", IDCANCEL, "&Cancel", 58, 88, 35, 12},
            {"static", -1, "", 3, 4, 142, 77},
            {"static", -1, "Error Method:", 25, 66, 47, 8},
            {"static", 105, "Checksum", 74, 66, 53, 8},
        };
        const std::vector<HWND> children = childWindows(dialog);
        ASSERT_EQ(children.size(), std::size(controls));
        // A dialog unit is 2 pixels either way with the System font (8 x 16).
        const WindowInfo frame = *windowInfo(children[8]);
        for (size_t i = 0; i < children.size(); ++i) {
            const WindowInfo child = *windowInfo(children[i]);
            const Control& c = controls[i];
            SCOPED_TRACE(i);
            EXPECT_EQ(child.className, c.className);
            EXPECT_EQ(child.id, c.id);
            if (c.text != nullptr) {
                EXPECT_EQ(child.text, c.text);
            }
            EXPECT_TRUE(child.visible);
            EXPECT_EQ(child.rect.left - frame.rect.left, 2 * (c.x - 3));
            EXPECT_EQ(child.rect.top - frame.rect.top, 2 * (c.y - 4));
            EXPECT_EQ(child.rect.right - child.rect.left, 2 * c.width);
            EXPECT_EQ(child.rect.bottom - child.rect.top, 2 * c.height);
        }
        EXPECT_EQ(windowInfo(children[6])->style & 0xF, SS_ICON);
        EXPECT_EQ(windowInfo(children[7])->style & 0xF, BS_DEFPUSHBUTTON);
        EXPECT_EQ(windowInfo(children[8])->style & 0xF, SS_GRAYFRAME);
    });
    EXPECT_EQ(transmit(handle, file), -6);
    EXPECT_TRUE(looked);
}

TEST_F(TransferTest, CancelButtonDuringTheStartEndsItAtOnce) {
    const std::string file = path("one.bin");
    writeFile(file, sampleData(200));
    const int16_t handle = startWith(std::make_shared<XmodemReceiverPeer>(XmodemReceiverOptions{.silentAfter = 0}));
    TimedActions actions;
    bool stillUp = false;
    actions.then(7000, [] { injectClick(GetDlgItem(findDialog("XMODEM"), IDCANCEL)); });
    // Pressing Cancel only asks: the dialog stays until the engine ends the transfer.
    actions.then(
        1, [&] { stillUp = findDialog("XMODEM") != 0 && transferState().cancelRequested == 1; });
    const uint32_t start = GetTickCount();
    EXPECT_EQ(transmit(handle, file), -4);
    EXPECT_TRUE(stillUp);
    EXPECT_LT(GetTickCount() - start, 7200u);  // the tries left end at once
    EXPECT_TRUE(sim::sentBytes(1).empty());    // nothing was sent
}

struct SendCancel {
    const char* name;
    size_t size;
    std::vector<uint8_t> tail;  // what follows the blocks on the line
};

void PrintTo(const SendCancel& c, std::ostream* out) { *out << c.name; }

class CancelledSend : public TransferTest, public ::testing::WithParamInterface<SendCancel> {};

TEST_P(CancelledSend, ClientCancelsWhileTheSenderWaitsForAnAnswer) {
    // The answer to block 1 never comes; the client cancels during the wait. The block in
    // hand is block 1 again: CAN CAN, and EOT too when it is the short last block.
    const SendCancel& c = GetParam();
    const std::string file = path("out.bin");
    writeFile(file, sampleData(c.size));
    auto peer = std::make_shared<XmodemReceiverPeer>(
        XmodemReceiverOptions{.answerTimeoutMs = 100000, .dropAckOf = 1});
    const int16_t handle = startWith(peer);
    TimedActions actions;
    int16_t cancelResult = 0;
    actions.then(3000, [&] { cancelResult = SERIALCANCELTRANSFER(); });
    EXPECT_EQ(transmit(handle, file), -4);
    EXPECT_EQ(cancelResult, 1);
    EXPECT_EQ(peer->frames().size(), 1u);
    EXPECT_EQ(outsideBlocks(sim::sentBytes(1), true), c.tail);
}

INSTANTIATE_TEST_SUITE_P(Cases, CancelledSend,
                         ::testing::Values(SendCancel{"FullBlock", 200, {kCan, kCan}},
                                           SendCancel{"ShortLastBlock", 100, {kCan, kCan, kEot}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TransferTest, ClientCancelsAReceive) {
    auto peer = std::make_shared<XmodemSenderPeer>(sampleData(2000));
    const int16_t handle = startWith(peer);
    TimedActions actions;
    actions.then(700, [] { SERIALCANCELTRANSFER(); });
    EXPECT_EQ(receive(handle, path("in.bin")), -4);
    // Both CANs reach the sender, though the second was still queued when the engine ended.
    const std::vector<uint8_t> answers = sim::sentBytes(1);
    ASSERT_GE(answers.size(), 3u);
    EXPECT_EQ(std::vector<uint8_t>(answers.end() - 2, answers.end()), (std::vector<uint8_t>{kCan, kCan}));
    EXPECT_EQ(peer->outcome(), XmodemOutcome::Cancelled);
    // The blocks taken before the cancel stay.
    const size_t kept = countOf(answers, 0x06);
    ASSERT_GT(kept, 0u);
    std::vector<uint8_t> expected = peer->paddedData();
    expected.resize(kept * 128);
    EXPECT_EQ(readFile(path("in.bin")), expected);
}

TEST_F(TransferTest, CancelWithoutATransferCancelsNothing) {
    const std::string file = path("out.bin");
    writeFile(file, sampleData(300));
    auto peer = std::make_shared<XmodemReceiverPeer>();
    const int16_t handle = startWith(peer);
    EXPECT_EQ(SERIALCANCELTRANSFER(), 1);
    EXPECT_EQ(transmit(handle, file), 1);  // the dialog's opening cleared the request
    EXPECT_EQ(peer->received(), inLibraryBlocks(sampleData(300)));
}

TEST_F(TransferTest, SecondTransferDuringATransferIsRefused) {
    const std::string file = path("out.bin");
    const std::vector<uint8_t> data = sampleData(1000);
    writeFile(file, data);
    auto peer = std::make_shared<XmodemReceiverPeer>();
    const int16_t handle = startWith(peer);
    TimedActions actions;
    int16_t nestedSend = 0, nestedReceive = 0, portDuring = 0;
    actions.then(300, [&] {
        nestedSend = SERIALXMODEMTRANSMIT(handle, file.c_str());
        nestedReceive = SERIALXMODEMRECEIVE(handle, path("other.bin").c_str());
        portDuring = transferState().transferPort;
    });
    EXPECT_EQ(transmit(handle, file), 1);
    EXPECT_EQ(nestedSend, -2);
    EXPECT_EQ(nestedReceive, -2);
    EXPECT_EQ(portDuring, handle);
    EXPECT_FALSE(fileExists(path("other.bin")));
    EXPECT_EQ(peer->received(), inLibraryBlocks(data));
}

TEST_F(TransferTest, TransferOnHandleMinusOneStillRefusesASecond) {
    // Handle -1 leaves transferPort at none; the running transfer is still guarded.
    const std::string file = path("out.bin");
    writeFile(file, sampleData(10));
    startWith(std::make_shared<XmodemReceiverPeer>());
    TimedActions actions;
    int16_t nested = 0;
    actions.then(1000, [&] { nested = SERIALXMODEMRECEIVE(-1, path("other.bin").c_str()); });
    EXPECT_EQ(SERIALXMODEMTRANSMIT(-1, file.c_str()), -6);
    EXPECT_EQ(nested, -2);
    EXPECT_FALSE(fileExists(path("other.bin")));
    EXPECT_EQ(findDialog("XMODEM"), 0);
}

TEST_F(TransferTest, LineIsBinaryDuringTheTransferAndRestoredAfter) {
    // Opened at 2400 baud, 7 data bits, even parity, two stop bits, XON/XOFF, NULs dropped.
    const std::vector<uint8_t> data = sampleData(1000);
    auto peer = std::make_shared<XmodemSenderPeer>(data);
    const int16_t handle = startWith(peer, false, {.baud = 2400, .dataBits = 7, .stopCode = 3,
                                                   .parity = "E", .handshake = "X"});
    DCB before{};
    ASSERT_EQ(GetCommState(handle, &before), 0);
    TimedActions actions;
    DCB during{};
    actions.then(1500, [&] { GetCommState(handle, &during); });
    ASSERT_EQ(receive(handle, path("in.bin")), 1);

    EXPECT_EQ(during.BaudRate, 2400);
    EXPECT_EQ(during.ByteSize, 8);
    EXPECT_EQ(during.Parity, NOPARITY);
    EXPECT_EQ(during.StopBits, ONESTOPBIT);
    EXPECT_EQ(during.fOutX, 0);
    EXPECT_EQ(during.fInX, 0);
    EXPECT_EQ(during.fNull, 0);
    // The NULs, XONs and XOFFs of the file came through.
    EXPECT_EQ(readFile(path("in.bin")), peer->paddedData());

    DCB after{};
    ASSERT_EQ(GetCommState(handle, &after), 0);
    EXPECT_EQ(after.BaudRate, 2400);
    EXPECT_EQ(after.ByteSize, 7);
    EXPECT_EQ(after.Parity, EVENPARITY);
    EXPECT_EQ(after.StopBits, TWOSTOPBITS);
    EXPECT_EQ(after.fOutX, 1);
    EXPECT_EQ(after.fInX, 1);
    EXPECT_EQ(after.fNull, 1);
}

TEST_F(TransferTest, NotStarted) {
    writeFile(path("out.bin"), sampleData(10));
    EXPECT_EQ(SERIALXMODEMTRANSMIT(0, path("out.bin").c_str()), -1);
    EXPECT_EQ(SERIALXMODEMRECEIVE(0, path("in.bin").c_str()), -1);
    EXPECT_EQ(SERIALCANCELTRANSFER(), -1);
    EXPECT_FALSE(fileExists(path("in.bin")));
    EXPECT_TRUE(boxes().empty());
}

TEST_F(TransferTest, DialogThatCannotBeCreated) {
    const std::string out = path("out.bin");
    writeFile(out, sampleData(10));
    const int16_t handle = startWith(std::make_shared<XmodemReceiverPeer>(), false, {.dataBits = 7});
    injectFault(Fault::CreateDialog, 2);
    EXPECT_EQ(transmit(handle, out), -1);
    EXPECT_EQ(receive(handle, path("in.bin")), -1);
    // The receiver's file was created first and stays, empty; the line was not touched.
    EXPECT_TRUE(fileExists(path("in.bin")));
    EXPECT_TRUE(readFile(path("in.bin")).empty());
    EXPECT_TRUE(sim::sentBytes(1).empty());
    DCB dcb{};
    GetCommState(handle, &dcb);
    EXPECT_EQ(dcb.ByteSize, 7);
}

class UnsettableLine : public TransferTest, public ::testing::WithParamInterface<bool> {};

TEST_P(UnsettableLine, IsReportedInMonitorModeAndTheTransferGoesOn) {
    const bool monitor = GetParam();
    const std::string out = path("out.bin");
    writeFile(out, sampleData(200));
    auto peer = std::make_shared<XmodemReceiverPeer>();
    const int16_t handle = startWith(peer, monitor);
    sim::failComm(sim::CommCall::SetState, 2);  // the switch and the restore
    EXPECT_EQ(transmit(handle, out), 1);
    EXPECT_EQ(peer->outcome(), XmodemOutcome::Completed);
    ASSERT_EQ(boxes().size(), monitor ? 2u : 0u);
    for (const MessageBoxRecord& box : boxes()) {
        EXPECT_EQ(box.text, "System could not set CommState!");
        EXPECT_EQ(box.caption, "Brisklane");
        EXPECT_EQ(box.style, MB_ICONEXCLAMATION);
        EXPECT_EQ(box.owner, state().mainWindow);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, UnsettableLine, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Monitor" : "Silent"; });

TEST_F(TransferTest, HandleOfNoOpenDeviceLeavesOtherPortsAlone) {
    // After a transfer on COM1 (opened 7E2), one on the handle of COM3, which is not open,
    // finds no line and must not put COM1's saved state anywhere.
    const std::string out = path("out.bin");
    writeFile(out, sampleData(200));
    const int16_t com1 = startWith(std::make_shared<XmodemReceiverPeer>(), false,
                                   {.dataBits = 7, .stopCode = 3, .parity = "E"});
    ASSERT_EQ(transmit(com1, out), 1);
    TimedActions actions;
    DCB during{};
    actions.then(1000, [&] { GetCommState(com1, &during); });
    EXPECT_EQ(SERIALXMODEMTRANSMIT(2, out.c_str()), -6);
    EXPECT_EQ(transferState().transferPort, -1);
    DCB after{};
    ASSERT_EQ(GetCommState(com1, &after), 0);
    for (const DCB& dcb : {during, after}) {
        EXPECT_EQ(dcb.ByteSize, 7);
        EXPECT_EQ(dcb.Parity, EVENPARITY);
        EXPECT_EQ(dcb.StopBits, TWOSTOPBITS);
    }
}

}  // namespace
}  // namespace brisk::test
