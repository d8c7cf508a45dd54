// Telnet framing and option negotiation for the network routes, bytes in and events out:
// doubled IAC and commands split anywhere across reads, subnegotiations bounded, options
// nobody asked for refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/comm/net/telnet_codec.h"
#include "platform/comm/net/telnet_options.h"

namespace brisk::platform::net {
namespace {

using namespace telnet;
using Bytes = std::vector<uint8_t>;

// One line per event: "data 1 255 3", "will 44", "sb 44: 101 0 ...".
std::string show(const std::vector<TelnetEvent>& events) {
    static const char* const kNames[] = {"data", "will", "wont", "do", "dont", "sb"};
    std::string out;
    for (const TelnetEvent& e : events) {
        out += kNames[static_cast<int>(e.kind)];
        if (e.kind != TelnetEvent::Kind::Data) out += " " + std::to_string(e.option);
        if (e.kind == TelnetEvent::Kind::Subnegotiation) out += ":";
        for (const uint8_t b : e.bytes) out += " " + std::to_string(b);
        out += "\n";
    }
    return out;
}

// Data events that follow each other (as reads split them) joined into one.
std::vector<TelnetEvent> joined(const std::vector<TelnetEvent>& events) {
    std::vector<TelnetEvent> out;
    for (const TelnetEvent& e : events) {
        if (!out.empty() && e.kind == TelnetEvent::Kind::Data &&
            out.back().kind == TelnetEvent::Kind::Data) {
            out.back().bytes.insert(out.back().bytes.end(), e.bytes.begin(), e.bytes.end());
        } else {
            out.push_back(e);
        }
    }
    return out;
}

std::string decode(const std::vector<Bytes>& reads) {
    TelnetDecoder decoder;
    std::vector<TelnetEvent> events;
    for (const Bytes& read : reads) decoder.feed(read.data(), read.size(), events);
    return show(joined(events));
}

// Data with IAC at both ends, a negotiation, a subnegotiation whose payload holds a doubled
// IAC, a NOP, and data again.
const Bytes kStream = {kIac, kIac, 'a', kIac, kIac,           //
                       kIac, kWill, kComPort,                  //
                       kIac, kSb,   kComPort, 101, 0, kIac, kIac, 0, kIac, kSe,  //
                       kIac, 241,   'b',      kIac, kIac};
const char* const kStreamEvents =
    "data 255 97 255\n"
    "will 44\n"
    "sb 44: 101 0 255 0\n"
    "data 98 255\n";

TEST(TelnetDecoderTest, TheSameEventsWhereverTheReadsSplitTheStream) {
    EXPECT_EQ(decode({kStream}), kStreamEvents);
    for (size_t cut = 1; cut < kStream.size(); ++cut) {
        const Bytes first(kStream.begin(), kStream.begin() + static_cast<long>(cut));
        const Bytes second(kStream.begin() + static_cast<long>(cut), kStream.end());
        EXPECT_EQ(decode({first, second}), kStreamEvents) << "cut after byte " << cut;
    }
    std::vector<Bytes> single;
    for (const uint8_t b : kStream) single.push_back({b});
    EXPECT_EQ(decode(single), kStreamEvents);
}

TEST(TelnetDecoderTest, MalformedOrOverlongSubnegotiationsAreDroppedAndTheStreamGoesOn) {
    struct Case {
        const char* name;
        Bytes stream;
        const char* events;
    };
    Bytes overlong = {kIac, kSb, kComPort};
    overlong.insert(overlong.end(), TelnetDecoder::kLongestSubnegotiation + 1, 7);
    overlong.insert(overlong.end(), {kIac, kSe, 'x'});
    const Case cases[] = {
        {"unterminated, a negotiation after it", {kIac, kSb, 44, 1, 2, kIac, kDo, 3, 'x'},
         "do 3\ndata 120\n"},
        {"overlong", overlong, "data 120\n"},
        {"empty", {kIac, kSb, 44, kIac, kSe, 'y'}, "sb 44:\ndata 121\n"},
        {"go-ahead and SE outside a subnegotiation", {'p', kIac, 249, kIac, kSe, 'q'},
         "data 112 113\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(decode({c.stream}), c.events) << c.name;
}

TEST(TelnetEncodeTest, IacIsDoubledInDataAndInSubnegotiationPayloads) {
    Bytes out;
    const Bytes data = {kIac, 1, kIac, kIac};
    appendData(out, data.data(), data.size());
    EXPECT_EQ(out, (Bytes{kIac, kIac, 1, kIac, kIac, kIac, kIac}));
    out.clear();
    appendSubnegotiation(out, kComPort, {1, 0, 0, kIac, 0});
    EXPECT_EQ(out, (Bytes{kIac, kSb, kComPort, 1, 0, 0, kIac, kIac, 0, kIac, kSe}));
    out.clear();
    appendNegotiation(out, kWont, 24);
    EXPECT_EQ(out, (Bytes{kIac, kWont, 24}));
}

// The answers of the client's negotiation to what a server sends.
std::string answers(TelnetOptions& options, const std::vector<TelnetEvent>& from) {
    Bytes out;
    for (const TelnetEvent& e : from) options.negotiate(e, out);
    TelnetDecoder decoder;
    std::vector<TelnetEvent> events;
    decoder.feed(out.data(), out.size(), events);
    return show(events);
}

TelnetEvent ev(TelnetEvent::Kind kind, uint8_t option) { return {kind, option, {}}; }

TEST(TelnetOptionsTest, AsksForBinarySuppressGoAheadAndComPortAndAnswersOnlyChanges) {
    using K = TelnetEvent::Kind;
    TelnetOptions options;
    Bytes out;
    options.start(out);
    TelnetDecoder decoder;
    std::vector<TelnetEvent> started;
    decoder.feed(out.data(), out.size(), started);
    EXPECT_EQ(show(started), "will 0\nwill 3\nwill 44\ndo 0\ndo 3\n");
    // A serial server's greeting: the options asked for are taken silently, ECHO refused.
    EXPECT_EQ(answers(options, {ev(K::Will, kSuppressGoAhead), ev(K::Do, kSuppressGoAhead),
                                ev(K::Will, kEcho), ev(K::Dont, kEcho), ev(K::Do, kBinary),
                                ev(K::Will, kBinary), ev(K::Do, kComPort)}),
              "dont 1\n");
    EXPECT_EQ(options.local(kComPort), TelnetOptions::State::On);
    EXPECT_EQ(options.remote(kBinary), TelnetOptions::State::On);
    // Said again: nothing to answer.
    EXPECT_EQ(answers(options, {ev(K::Do, kComPort), ev(K::Will, kBinary)}), "");
    // Turned off after it was on: acknowledged once.
    EXPECT_EQ(answers(options, {ev(K::Wont, kBinary), ev(K::Wont, kBinary)}), "dont 0\n");
    EXPECT_FALSE(options.refusedLocal(kComPort));
}

TEST(TelnetOptionsTest, UnknownOptionsAreRefusedAndARefusedComPortIsKnown) {
    using K = TelnetEvent::Kind;
    TelnetOptions options;
    Bytes out;
    options.start(out);
    EXPECT_EQ(answers(options, {ev(K::Do, 24), ev(K::Will, 31), ev(K::Do, kEcho),
                                ev(K::Dont, 24), ev(K::Wont, 31)}),
              "wont 24\ndont 31\nwont 1\n");
    // Asked again, a refused option changes nothing and is not answered again.
    EXPECT_EQ(answers(options, {ev(K::Do, 24), ev(K::Will, 31), ev(K::Do, 24)}), "");
    EXPECT_EQ(options.requests(), 8u);
    EXPECT_EQ(answers(options, {ev(K::Dont, kComPort)}), "");
    EXPECT_TRUE(options.refusedLocal(kComPort));
    EXPECT_EQ(options.local(kComPort), TelnetOptions::State::Off);
}

}  // namespace
}  // namespace brisk::platform::net
