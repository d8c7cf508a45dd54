// The DDE road: the broadcast at start-up, an EXECUTE per arrival run by the client's server,
// acknowledgements, terminations, and the failures with their boxes.
#include "library/notify/dde_link.h"

#include <brisklane/comm.h>

#include <brisklane/sim.hpp>
#include <cstring>
#include <memory>
#include <string>

#include "support/dde_server.h"
#include "support/library_fixture.h"
#include "support/message_client.h"

namespace brisk::test {
namespace {

constexpr const char* kApplication = "BriskClient";
constexpr const char* kTopic = "Serial";
constexpr const char* kCommand = "[Receive]";

class DdeLinkTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        peer_ = attachRecorder(2);
    }
    int16_t start(int16_t showMonitor, const char* command = kCommand) {
        return SERIALSTARTUP(showMonitor, kApplication, kTopic, command);
    }
    int16_t openCom2() { return SERIALOPENPORT(2, 0, 0, 9600, 8, 1, "N", ""); }
    void peerSends(const std::string& bytes) {
        peer_->send(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }
    static std::string text(const std::vector<uint8_t>& bytes) {
        return std::string(bytes.begin(), bytes.end());
    }
    void expectBox(size_t index, const char* text, UINT style) {
        ASSERT_LT(index, boxes().size());
        EXPECT_EQ(boxes()[index].text, text);
        EXPECT_EQ(boxes()[index].caption, "Brisklane");
        EXPECT_EQ(boxes()[index].style, style);
        EXPECT_EQ(boxes()[index].owner, lib().mainWindow);
    }
    std::shared_ptr<sim::RecorderPeer> peer_;
};

TEST_F(DdeLinkTest, BytesFromThePeerReachTheClientsServer) {
    DdeServer server(kApplication, kTopic);
    ASSERT_EQ(start(1), 1);
    EXPECT_EQ(ddeLink().ddePartner, server.window());
    EXPECT_EQ(server.initiatedBy, std::vector<HWND>{lib().mainWindow});
    EXPECT_TRUE(outstandingAtoms().empty());
    EXPECT_TRUE(boxes().empty());
    const int16_t com2 = openCom2();
    ASSERT_EQ(com2, 1);

    peerSends("HELLO\r");
    runMessageLoop(300);
    ASSERT_EQ(server.executes.size(), 1u);
    const DdeServer::Execute& execute = server.executes[0];
    EXPECT_EQ(execute.command, kCommand);
    EXPECT_EQ(execute.blockSize, std::string(kCommand).size() + 1);
    EXPECT_EQ(execute.results, (std::vector<int16_t>{6, 0}));
    EXPECT_EQ(execute.portTexts, (std::vector<std::string>{"1", "1"}));
    EXPECT_EQ(text(server.received), "HELLO\r");
    EXPECT_EQ(monitorLines().back(), "HELLO<cr>");
    // The delivery ended, and the acknowledgement gave the block back.
    EXPECT_EQ(lib().busy, 0);
    EXPECT_EQ(lib().currentPort, -1);
    EXPECT_EQ(ddeLink().ddeMemoryOutstanding, 0);
    EXPECT_TRUE(outstandingBlocks().empty());

    peerSends("AGAIN");
    runMessageLoop(300);
    ASSERT_EQ(server.executes.size(), 2u);
    EXPECT_EQ(text(server.received), "HELLO\rAGAIN");
}

TEST_F(DdeLinkTest, OnlyTheFirstOfTwoAnsweringServersBecomesThePartner) {
    DdeServer one(kApplication, kTopic);
    DdeServer two(kApplication, kTopic);
    ASSERT_EQ(start(0), 1);
    // The broadcast reaches the top-level windows in turn; the first to answer wins.
    HWND first = 0;
    for (HWND window : topLevelWindows()) {
        if (window == one.window() || window == two.window()) {
            first = window;
            break;
        }
    }
    DdeServer& partner = first == one.window() ? one : two;
    DdeServer& ignored = first == one.window() ? two : one;
    EXPECT_EQ(ddeLink().ddePartner, partner.window());
    // The second answer is left alone entirely: its atoms are not deleted.
    const std::vector<AtomInfo> atoms = outstandingAtoms();
    ASSERT_EQ(atoms.size(), 2u);
    for (const AtomInfo& atom : atoms) EXPECT_EQ(atom.references, 1);
    SERIALSHUTDOWN();
    runMessageLoop(20);
    EXPECT_EQ(partner.terminatesFrom.size(), 1u);
    EXPECT_TRUE(ignored.terminatesFrom.empty());
}

TEST_F(DdeLinkTest, ALatePostedAnswerStillMakesThePartner) {
    for (int16_t showMonitor : {0, 1}) {
        SCOPED_TRACE(showMonitor);
        desktop().clearBoxes();
        DdeServer server(kApplication, kTopic);
        server.answer = DdeServer::Answer::Posted;
        ASSERT_EQ(start(showMonitor), 1);
        if (showMonitor) {
            ASSERT_EQ(boxes().size(), 1u);
            expectBox(0, "Application did not respond to DDE initialization!\n\r", MB_ICONHAND);
        } else {
            EXPECT_TRUE(boxes().empty());
        }
        runMessageLoop(20);
        EXPECT_EQ(ddeLink().ddePartner, server.window());
        EXPECT_EQ(ddeLink().ddeInitiatePending, 0);
        EXPECT_TRUE(outstandingAtoms().empty());

        openCom2();
        peerSends("late");
        runMessageLoop(300);
        EXPECT_EQ(text(server.received), "late");
        SERIALSHUTDOWN();
    }
}

TEST_F(DdeLinkTest, TheCommandTextIsCopiedCutToItsField) {
    const struct {
        const char* given;
        std::string posted;
    } cases[] = {
        {"", ""},
        {nullptr, ""},
        {"0123456789012345678901234567890123456789", "0123456789012345678901234567890"},
    };
    for (const auto& c : cases) {
        DdeServer server(kApplication, kTopic);
        ASSERT_EQ(start(0, c.given), 1);
        openCom2();
        peerSends("x");
        runMessageLoop(200);
        ASSERT_EQ(server.executes.size(), 1u);
        EXPECT_EQ(server.executes[0].command, c.posted);
        EXPECT_EQ(server.executes[0].blockSize, c.posted.size() + 1);
        SERIALSHUTDOWN();
    }
}

TEST_F(DdeLinkTest, APartnerThatTerminatesFirstIsAnsweredOnceAndKept) {
    DdeServer server(kApplication, kTopic);
    ASSERT_EQ(start(0), 1);
    const HWND main = lib().mainWindow;
    server.terminate();
    runMessageLoop(20);
    EXPECT_EQ(server.terminatesFrom, std::vector<WPARAM>{main});
    EXPECT_EQ(ddeLink().ddePartner, server.window());

    openCom2();
    peerSends("still");
    runMessageLoop(300);
    ASSERT_EQ(server.executes.size(), 1u);
    EXPECT_EQ(text(server.received), "still");
    SERIALSHUTDOWN();
    runMessageLoop(20);
    EXPECT_EQ(server.terminatesFrom, (std::vector<WPARAM>{main, main}));
}

// The library's answer is itself a termination, which a server that did not start one
// answers in turn; that reply is taken as the end, so the exchange stops.
TEST_F(DdeLinkTest, AStrayOrRepeatedTerminationEndsAfterOneAnswer) {
    for (const bool stray : {true, false}) {
        SCOPED_TRACE(stray ? "from another window" : "the partner twice");
        DdeServer server(kApplication, kTopic);
        DdeServer other("Other", "Other");
        ASSERT_EQ(start(0), 1);
        const HWND main = lib().mainWindow;
        if (stray) {
            PostMessage(main, WM_DDE_TERMINATE, other.window(), 0);
        } else {
            server.terminate();
            server.terminate();
        }
        runMessageLoop(50);
        EXPECT_EQ(server.terminatesFrom, std::vector<WPARAM>{main});
        MSG msg;
        EXPECT_FALSE(PeekMessage(&msg, 0, WM_DDE_TERMINATE, WM_DDE_TERMINATE, PM_NOREMOVE));
        EXPECT_EQ(ddeLink().ddePartner, server.window());
        SERIALSHUTDOWN();
        runMessageLoop(20);
    }
}

TEST_F(DdeLinkTest, ShutdownEndsTheConversationWithOneTermination) {
    DdeServer server(kApplication, kTopic);
    ASSERT_EQ(start(0), 1);
    const HWND main = lib().mainWindow;
    SERIALSHUTDOWN();
    runMessageLoop(20);
    EXPECT_EQ(server.terminatesFrom, std::vector<WPARAM>{main});
    EXPECT_EQ(ddeLink().ddePartner, 0);
    EXPECT_TRUE(outstandingAtoms().empty());
    EXPECT_TRUE(outstandingBlocks().empty());

    // The next conversation answers a partner that ends first, although the answer to the
    // last termination could never arrive.
    ASSERT_EQ(start(0), 1);
    server.terminate();
    runMessageLoop(20);
    EXPECT_EQ(server.terminatesFrom, (std::vector<WPARAM>{main, lib().mainWindow}));
}

TEST_F(DdeLinkTest, NoServerLeavesNoAtomAndNoPartner) {
    ASSERT_EQ(start(1), 1);
    ASSERT_EQ(boxes().size(), 1u);
    expectBox(0, "Application did not respond to DDE initialization!\n\r", MB_ICONHAND);
    EXPECT_EQ(ddeLink().ddePartner, 0);
    EXPECT_EQ(ddeLink().ddeInitiatePending, 1);
    EXPECT_TRUE(outstandingAtoms().empty());
    // Nobody is told: the bytes stay queued.
    const int16_t com2 = openCom2();
    peerSends("nobody");
    runMessageLoop(300);
    COMSTAT status{};
    GetCommError(com2, &status);
    EXPECT_EQ(status.cbInQue, 6);
}

TEST_F(DdeLinkTest, AnApplicationAtomThatCannotBeAddedStopsTheBroadcast) {
    DdeServer server(kApplication, kTopic);
    injectFault(Fault::AddAtom);
    ASSERT_EQ(start(1), 1);
    ASSERT_EQ(boxes().size(), 1u);
    expectBox(0, "Unable to add Application Atom", MB_ICONEXCLAMATION);
    EXPECT_TRUE(server.initiatedBy.empty());
    EXPECT_EQ(ddeLink().ddeInitiatePending, 0);
    EXPECT_EQ(ddeLink().ddePartner, 0);
    EXPECT_TRUE(outstandingAtoms().empty());
}

TEST_F(DdeLinkTest, ATopicAtomThatCannotBeAddedIsReportedThenNoAnswer) {
    DdeServer server(kApplication, kTopic);
    injectFaultAfter(Fault::AddAtom, 1);
    ASSERT_EQ(start(1), 1);
    ASSERT_EQ(boxes().size(), 2u);
    expectBox(0, "Unable to add Topic Atom", MB_ICONEXCLAMATION);
    expectBox(1, "Application did not respond to DDE initialization!\n\r", MB_ICONHAND);
    EXPECT_TRUE(server.initiatedBy.empty());
    EXPECT_EQ(ddeLink().ddeInitiatePending, 1);
    EXPECT_TRUE(outstandingAtoms().empty());  // the application atom deleted once
}

TEST_F(DdeLinkTest, AtomFailuresAreSilentOutsideMonitorMode) {
    injectFault(Fault::AddAtom);
    ASSERT_EQ(start(0), 1);
    injectFaultAfter(Fault::AddAtom, 1);
    SERIALSHUTDOWN();
    ASSERT_EQ(start(0), 1);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(DdeLinkTest, NoMemoryForTheBlockIsShownInEveryModeAndKeepsBusy) {
    for (int16_t showMonitor : {0, 1}) {
        SCOPED_TRACE(showMonitor);
        desktop().clearBoxes();
        DdeServer server(kApplication, kTopic);
        ASSERT_EQ(start(showMonitor), 1);
        const int16_t com2 = openCom2();
        injectFault(Fault::GlobalAlloc);
        peerSends("lost");
        runMessageLoop(300);
        ASSERT_EQ(boxes().size(), 1u);
        EXPECT_EQ(boxes()[0].text, "Not enough memory for shared DDE!");
        EXPECT_EQ(boxes()[0].caption, "KWTalker");
        EXPECT_EQ(boxes()[0].style, MB_ICONEXCLAMATION);
        EXPECT_EQ(boxes()[0].owner, lib().mainWindow);
        EXPECT_TRUE(server.executes.empty());
        EXPECT_EQ(lib().busy, 1);
        // The end of a send clears busy, and the bytes are told at the next tick.
        SERIALSEND(com2, "", 0);
        runMessageLoop(300);
        EXPECT_EQ(text(server.received), "lost");
        SERIALSHUTDOWN();
    }
}

TEST_F(DdeLinkTest, ABlockThatCannotBeLockedIsFreedAndReported) {
    DdeServer server(kApplication, kTopic);
    ASSERT_EQ(start(0), 1);
    openCom2();
    injectFault(Fault::GlobalLock);
    peerSends("lock");
    runMessageLoop(300);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, "Not enough memory for shared DDE!");
    EXPECT_TRUE(outstandingBlocks().empty());
    EXPECT_TRUE(server.executes.empty());
}

TEST_F(DdeLinkTest, ASecondStartIsRefusedWithoutABroadcast) {
    DdeServer server(kApplication, kTopic);
    ASSERT_EQ(start(0), 1);
    EXPECT_EQ(SERIALSTARTUP(0, kApplication, kTopic, "other"), 0);
    EXPECT_EQ(server.initiatedBy.size(), 1u);
    EXPECT_STREQ(ddeLink().commandText, kCommand);
    EXPECT_EQ(ddeLink().ddePartner, server.window());
}

TEST_F(DdeLinkTest, WithoutAMainWindowTheBroadcastNamesNoSender) {
    DdeServer server(kApplication, kTopic);
    injectFault(Fault::CreateWindow);
    ASSERT_EQ(start(1), 1);
    EXPECT_EQ(lib().mainWindow, 0);
    EXPECT_EQ(server.initiatedBy, std::vector<HWND>{0});
    EXPECT_EQ(ddeLink().ddePartner, 0);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, "Application did not respond to DDE initialization!\n\r");
    EXPECT_EQ(boxes()[0].owner, 0);
}

TEST_F(DdeLinkTest, APostToAPartnerThatIsGoneFreesTheBlockAndTriesAgain) {
    auto server = std::make_unique<DdeServer>(kApplication, kTopic);
    ASSERT_EQ(start(0), 1);
    const int16_t com2 = openCom2();
    server.reset();  // the partner's window is gone
    peerSends("gone");
    runMessageLoop(300);
    EXPECT_EQ(lib().busy, 0);
    EXPECT_EQ(ddeLink().ddeMemoryOutstanding, 0);
    EXPECT_TRUE(outstandingBlocks().empty());
    COMSTAT status{};
    GetCommError(com2, &status);
    EXPECT_EQ(status.cbInQue, 4);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(DdeLinkTest, ANegativeAcknowledgementFreesTheBlockAndLeavesBusy) {
    DdeServer server(kApplication, kTopic);
    server.run = DdeServer::Run::ReadNothing;
    server.positiveAck = false;
    ASSERT_EQ(start(0), 1);
    openCom2();
    peerSends("refused");
    runMessageLoop(300);
    EXPECT_EQ(server.executes.size(), 1u);
    EXPECT_TRUE(outstandingBlocks().empty());
    EXPECT_EQ(lib().busy, 1);
}

TEST_F(DdeLinkTest, AShutdownDuringADeliveryKeepsTheNextRunIdleUntilASend) {
    DdeServer server(kApplication, kTopic);
    server.run = DdeServer::Run::ReadNothing;
    ASSERT_EQ(start(0), 1);
    openCom2();
    peerSends("held");
    runMessageLoop(100);
    ASSERT_EQ(server.executes.size(), 1u);
    SERIALSHUTDOWN();
    EXPECT_EQ(lib().busy, 1);

    MessageClient client;
    ASSERT_EQ(SERIALSTARTUPHWND(0, client.window(), MessageClient::kArrival), 1);
    const int16_t com2 = openCom2();  // the close at shutdown dropped what was queued
    peerSends("next");
    runMessageLoop(100);
    EXPECT_TRUE(client.arrivals.empty());
    SERIALSEND(com2, "", 0);
    runMessageLoop(100);
    ASSERT_FALSE(client.arrivals.empty());
    EXPECT_EQ(std::string(client.received.begin(), client.received.end()), "next");
}

TEST_F(DdeLinkTest, SeveralPortsInOneTickEachGetAnExecuteAndNoBlockLeaks) {
    auto com1Peer = attachRecorder(1);
    DdeServer server(kApplication, kTopic);
    ASSERT_EQ(start(0), 1);
    ASSERT_GE(SERIALOPENPORT(1, 0, 0, 9600, 8, 1, "N", ""), 0);
    ASSERT_GE(openCom2(), 0);
    com1Peer->send({'o', 'n', 'e'});
    peerSends("two");
    advanceVirtualTime(20);  // both arrive before the next tick
    runMessageLoop(500);
    // COM2 became currentPort last, so it is read first; COM1 waits for a later tick.
    EXPECT_EQ(text(server.received), "twoone");
    ASSERT_EQ(server.executes.size(), 3u);
    EXPECT_EQ(server.executes[1].results, std::vector<int16_t>{0});  // nothing left for it
    EXPECT_EQ(server.executes[2].portTexts.front(), "0");
    EXPECT_TRUE(outstandingBlocks().empty());
    EXPECT_EQ(ddeLink().ddeMemoryOutstanding, 0);
}

TEST_F(DdeLinkTest, BlocksNeverAcknowledgedAreFreedWhenTheConversationEnds) {
    auto com1Peer = attachRecorder(1);
    DdeServer server(kApplication, kTopic);
    server.acknowledge = false;
    ASSERT_EQ(start(1), 1);
    SERIALOPENPORT(1, 0, 0, 9600, 8, 1, "N", "");
    openCom2();
    com1Peer->send({'a'});
    peerSends("b");
    advanceVirtualTime(20);
    runMessageLoop(500);
    EXPECT_EQ(server.executes.size(), 3u);
    EXPECT_EQ(outstandingBlocks().size(), 3u);
    // Unacknowledged, they are the partner's still: the next start-up frees them.
    SERIALSHUTDOWN();
    EXPECT_EQ(outstandingBlocks().size(), 3u);
    EXPECT_TRUE(outstandingAtoms().empty());
    ASSERT_EQ(SERIALSTARTUPHWND(0, 0, 0), 1);
    EXPECT_TRUE(outstandingBlocks().empty());
    EXPECT_EQ(ddeLink().ddeMemoryOutstanding, 0);
}

// An arrival told just before the shutdown: its EXECUTE is still in the partner's queue when
// the library's window goes, and the partner must find its block when it gets to it.
TEST_F(DdeLinkTest, AnExecuteStillQueuedAtShutdownFindsItsBlock) {
    DdeServer server(kApplication, kTopic);
    ASSERT_EQ(start(0), 1);
    openCom2();
    peerSends("last");
    advanceVirtualTime(20);
    SendMessage(lib().mainWindow, WM_TIMER, 1, 0);  // the tick that tells the partner
    ASSERT_EQ(outstandingBlocks().size(), 1u);
    SERIALSHUTDOWN();

    runMessageLoop(50);
    ASSERT_EQ(server.executes.size(), 1u);
    EXPECT_EQ(server.executes[0].command, kCommand);
    EXPECT_EQ(server.executes[0].blockSize, std::strlen(kCommand) + 1);
    // Its acknowledgement went to a window that is gone: the block waits for the unload.
    EXPECT_EQ(outstandingBlocks().size(), 1u);
    EXPECT_EQ(WEP(0), 1);
    EXPECT_TRUE(outstandingBlocks().empty());
}

}  // namespace
}  // namespace brisk::test
