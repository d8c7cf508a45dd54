// The simulated Hayes modem on its own, driven through a fake port end.
#include <brisklane/sim_modem.hpp>
#include <gtest/gtest.h>

#include "modem/fake_peer_link.h"
#include "support/platform_fixture.h"

namespace brisk::test {
namespace {

using sim::HayesModem;
using sim::HayesModemSettings;
using Mode = HayesModem::Mode;

// A far side that keeps what reaches it and answers through its link.
class RecordingRemote final : public sim::Peer {
public:
    // The link is borrowed and valid until detached; calls counts the sessions, one for each
    // attachment.
    void attached(sim::PeerLink& link) override {
        link_ = &link;
        ++calls;
    }
    void detached() override { link_ = nullptr; }
    void byteReceived(uint8_t byte, uint64_t) override { received.push_back(char(byte)); }
    std::optional<uint64_t> nextWake() const override { return wake; }
    // Clearing wake first makes it fire once. A time left standing would stay due, and the loop in
    // FakePeerLink::advance could then go round without end.
    void tick(uint64_t) override {
        wake.reset();
        say(greeting);
    }
    // Needs an attached link: link_ is null before the first session and after each detachment.
    void say(const std::string& text) {
        link_->send(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    }
    bool attachedNow() const { return link_ != nullptr; }

    std::string received;
    std::string greeting;
    // Absolute time in microseconds; empty means that no tick is wanted.
    std::optional<uint64_t> wake;
    int calls = 0;

private:
    sim::PeerLink* link_ = nullptr;
};

class HayesModemTest : public PlatformTest {};

struct CommandCase {
    bool echo;
    std::string typed;
    std::string answer;
};

TEST_F(HayesModemTest, AnswersCommandLines) {
    // Echo repeats the typed carriage return, hence "AT\r" before "\r\nOK\r\n". ATE0 is itself
    // still echoed, because echo was on while it was typed, and ATZ brings back the echo the modem
    // was built with. A backspace takes back one character: "ATX\bE0" is judged as ATE0 and gets
    // OK. A line without AT gets no answer, and a zero byte is neither echoed nor kept. After AT,
    // 40 characters still fit; the 41st turns the answer into ERROR.
    const CommandCase cases[] = {
        {true, "AT\r", "AT\r\r\nOK\r\n"},
        {false, "AT\r", "\r\nOK\r\n"},
        {false, "at\r", "\r\nOK\r\n"},
        {true, "ATE0\rAT\r", "ATE0\r\r\nOK\r\n\r\nOK\r\n"},
        {false, "ATE1\rAT\r", "\r\nOK\r\nAT\r\r\nOK\r\n"},
        {false, "ATE1E0\rAT\r", "\r\nOK\r\n\r\nOK\r\n"},
        {true, "ATE0\rATZ\rAT\r", "ATE0\r\r\nOK\r\n\r\nOK\r\nAT\r\r\nOK\r\n"},
        {false, "ATH0\r", "\r\nOK\r\n"},
        {false, "ATX1\r", "\r\nERROR\r\n"},
        {false, "ATE2\r", "\r\nERROR\r\n"},
        {false, "ATX\bE0\r", "\r\nOK\r\n"},
        {false, "garbage\r\nAT\r", "\r\nOK\r\n"},
        {true, std::string("A\0T\r", 4), "AT\r\r\nOK\r\n"},
        {false, "AT" + std::string(40, 'E') + "\r", "\r\nOK\r\n"},
        {false, "AT" + std::string(41, 'E') + "\r", "\r\nERROR\r\n"},
        {false, "AT", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        HayesModemSettings settings;
        settings.echo = c.echo;
        HayesModem modem(settings);
        // Declared after the modem so that it is destroyed first: its destructor still calls
        // detached on the modem.
        FakePeerLink port(modem);
        port.type(c.typed);
        EXPECT_EQ(port.take(), c.answer);
    }
}

// An empty result stands for a modem that never answers, so the case ends still in Dialing.
struct DialCase {
    std::string command;
    std::optional<std::string> result;
    std::string number;
    Mode after;
};

// The number is whatever follows D and an optional T or P, spaces and dashes included: "ATDP
// 555-1234" gives " 555-1234". A result that begins with CONNECT puts the modem on line, and the
// other results return it to command mode.
TEST_F(HayesModemTest, AnswersADialAfterItsDelay) {
    const DialCase cases[] = {
        {"ATDT5551234\r", "CONNECT", "5551234", Mode::OnLine},
        {"ATDP 555-1234\r", "CONNECT 9600", " 555-1234", Mode::OnLine},
        {"ATD5551234\r", "BUSY", "5551234", Mode::Command},
        {"atdt1\r", "NO CARRIER", "1", Mode::Command},
        {"ATE0DT1\r", "NO ANSWER", "1", Mode::Command},
        {"ATDT1\r", "NO DIALTONE", "1", Mode::Command},
        {"ATDT1\r", "NO DIAL TONE", "1", Mode::Command},
        {"ATDT1\r", "ERROR", "1", Mode::Command},
        {"ATDT1\r", std::nullopt, "1", Mode::Dialing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        HayesModemSettings settings;
        settings.echo = false;
        settings.dialResult = c.result;
        settings.dialDelayMs = 2000;
        HayesModem modem(settings);
        FakePeerLink port(modem);
        port.type(c.command);
        // Stops 1 ms short of the 2000 ms delay; the single millisecond after it must bring the
        // answer.
        port.advance(1999);
        EXPECT_EQ(port.take(), "");
        EXPECT_EQ(modem.mode(), Mode::Dialing);
        port.advance(1);
        EXPECT_EQ(port.take(), c.result ? "\r\n" + *c.result + "\r\n" : "");
        // A further minute shows that the answer comes once, and that a dial without a result
        // stays silent.
        port.advance(60'000);
        EXPECT_EQ(port.take(), "");
        EXPECT_EQ(modem.mode(), c.after);
        EXPECT_EQ(modem.lastNumber(), c.number);
    }
}

TEST_F(HayesModemTest, EchoesTheDialCommandAndIgnoresZeroBytesWhileDialing) {
    HayesModem modem({.echo = true, .dialDelayMs = 500, .dialResult = "CONNECT"});
    FakePeerLink port(modem);
    // The length is given because the text holds zero bytes: seven characters up to the carriage
    // return and three zeros. Such zeros follow the command in a padded dial block, so they must
    // not count as a key press that abandons the call.
    port.type(std::string("ATDT42\r\0\0\0", 10));
    port.advance(500);
    EXPECT_EQ(port.take(), "ATDT42\r\r\nCONNECT\r\n");
    EXPECT_EQ(modem.mode(), Mode::OnLine);
}

TEST_F(HayesModemTest, ACharacterWhileDialingAbandonsTheCall) {
    HayesModem modem({.echo = false, .dialDelayMs = 5000, .dialResult = "CONNECT"});
    FakePeerLink port(modem);
    port.type("ATDT42\r");
    port.advance(1000);
    port.type("x");
    EXPECT_EQ(port.take(), "\r\nNO CARRIER\r\n");
    // Runs to 11,000 ms, past the 5000 ms at which CONNECT was due, to show that the pending
    // answer was cancelled.
    port.advance(10'000);
    EXPECT_EQ(port.take(), "");
    EXPECT_EQ(modem.mode(), Mode::Command);
}

// While dialing, a DTR drop gives no NO CARRIER, unlike a typed character or a drop on line. The
// modem must still take commands afterwards.
TEST_F(HayesModemTest, DroppingDtrWhileDialingHangsUpQuietly) {
    HayesModem modem({.echo = false, .dialDelayMs = 5000, .dialResult = "CONNECT"});
    FakePeerLink port(modem);
    port.type("ATDT42\r");
    port.advance(1000);
    port.setDtr(false);
    port.setDtr(true);
    port.advance(10'000);
    EXPECT_EQ(port.take(), "");
    EXPECT_EQ(modem.mode(), Mode::Command);
    port.type("AT\r");
    EXPECT_EQ(port.take(), "\r\nOK\r\n");
}

TEST_F(HayesModemTest, OnLineBytesPassToTheRemoteSideUntilDtrDrops) {
    auto remote = std::make_shared<RecordingRemote>();
    HayesModem modem({.echo = false, .dialDelayMs = 100, .dialResult = "CONNECT 9600"});
    modem.setRemote(remote);
    FakePeerLink port(modem);
    port.type("ATDT42\r");
    // Dialing alone does not attach the far side; that happens when CONNECT is sent.
    EXPECT_FALSE(remote->attachedNow());
    port.advance(100);
    EXPECT_EQ(port.take(), "\r\nCONNECT 9600\r\n");
    ASSERT_TRUE(remote->attachedNow());

    // Data both ways, "AT" included, without any command being taken.
    port.type("AT\rhello");
    EXPECT_EQ(remote->received, "AT\rhello");
    remote->say("world");
    EXPECT_EQ(port.take(), "world");
    // The remote side's own timing reaches it through the modem.
    remote->greeting = "later";
    remote->wake = port.now() + 250'000;
    port.advance(300);
    EXPECT_EQ(port.take(), "later");

    // The fake link only counts discards and leaves its sent text alone, so the discard has to be
    // checked by the counter.
    const int discardsBefore = port.discards();
    port.setDtr(false);
    EXPECT_EQ(port.take(), "\r\nNO CARRIER\r\n");
    EXPECT_GT(port.discards(), discardsBefore);  // bytes on their way are lost
    EXPECT_FALSE(remote->attachedNow());
    EXPECT_EQ(modem.mode(), Mode::Command);
    port.setDtr(true);
    port.type("AT\r");
    EXPECT_EQ(port.take(), "\r\nOK\r\n");
    // Unchanged, so the AT typed after the hang-up went to the modem and not to the far side.
    EXPECT_EQ(remote->received, "AT\rhello");

    // The next call is a new session of the same far side.
    port.type("ATDT43\r");
    port.advance(100);
    EXPECT_EQ(remote->calls, 2);
    EXPECT_TRUE(remote->attachedNow());
}

TEST_F(HayesModemTest, ANewDialResultAppliesToTheNextDial) {
    HayesModem modem({.echo = false, .dialDelayMs = 100, .dialResult = "BUSY"});
    FakePeerLink port(modem);
    port.type("ATDT1\r");
    // Called while the first dial is pending: that one still answers BUSY after 100 ms, and the
    // second answers CONNECT after 50 ms.
    modem.setDialResult("CONNECT", 50);  // the running dial keeps what it began with
    port.advance(100);
    EXPECT_EQ(port.take(), "\r\nBUSY\r\n");
    port.type("ATDT1\r");
    port.advance(50);
    EXPECT_EQ(port.take(), "\r\nCONNECT\r\n");
}

}  // namespace
}  // namespace brisk::test
