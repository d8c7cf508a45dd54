// The client side of a Telnet session, without the socket: network bytes in, line data
// out; data queued as network bytes for the caller to send. With COM-PORT-OPTION the line
// and modem state and the server's answers to settings come out as well, and commands go
// in; without it (a plain telnet server) only BINARY and SUPPRESS-GO-AHEAD are negotiated.
// Everything a server sends is bounded: a server that asks for options without end, never
// ends a subnegotiation or never takes what waits for it breaks the session, which then
// says why.
#pragma once

#include <brisklane/comm.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/comm/net/telnet_codec.h"
#include "platform/comm/net/telnet_options.h"

namespace brisk::platform::net {

namespace comport {
// Client commands; the server answers with the same command plus 100.
constexpr uint8_t kSetBaudRate = 1;
constexpr uint8_t kSetDataSize = 2;
constexpr uint8_t kSetParity = 3;
constexpr uint8_t kSetStopSize = 4;
constexpr uint8_t kSetControl = 5;
constexpr uint8_t kNotifyLineState = 6;
constexpr uint8_t kNotifyModemState = 7;
constexpr uint8_t kSetLineStateMask = 10;
constexpr uint8_t kSetModemStateMask = 11;
constexpr uint8_t kPurgeData = 12;
constexpr uint8_t kServerOffset = 100;

// SET-CONTROL values.
constexpr uint8_t kFlowNone = 1;
constexpr uint8_t kFlowXonXoff = 2;
constexpr uint8_t kFlowHardware = 3;
constexpr uint8_t kBreakOn = 5;
constexpr uint8_t kBreakOff = 6;
constexpr uint8_t kDtrOn = 8;
constexpr uint8_t kDtrOff = 9;
constexpr uint8_t kRtsOn = 11;
constexpr uint8_t kRtsOff = 12;

// PURGE-DATA values.
constexpr uint8_t kPurgeReceive = 1;
constexpr uint8_t kPurgeTransmit = 2;

// NOTIFY-LINESTATE bits.
constexpr uint8_t kOverrun = 0x02;
constexpr uint8_t kParityError = 0x04;
constexpr uint8_t kFramingError = 0x08;
constexpr uint8_t kBreakDetect = 0x10;
// NOTIFY-MODEMSTATE bits: the lines, and their changes since the last report.
constexpr uint8_t kDeltaCts = 0x01;
constexpr uint8_t kDeltaDsr = 0x02;
constexpr uint8_t kRingEnded = 0x04;
constexpr uint8_t kDeltaCarrier = 0x08;
constexpr uint8_t kCts = 0x10;
constexpr uint8_t kDsr = 0x20;
constexpr uint8_t kRing = 0x40;
constexpr uint8_t kCarrier = 0x80;
}  // namespace comport

// The settings a line is made of, as COM-PORT-OPTION values.
enum class Setting { BaudRate, DataSize, Parity, StopSize, Flow };
constexpr size_t kSettings = 5;

struct ComPortLine {
    std::array<uint32_t, kSettings> values{};
    uint32_t& operator[](Setting s) { return values[static_cast<size_t>(s)]; }
    uint32_t operator[](Setting s) const { return values[static_cast<size_t>(s)]; }
};

// The line a block asks for: rate, data size, parity (none 1 to space 5), stop size
// (1 one, 2 two, 3 one and a half) and flow control (none, XON/XOFF, hardware).
ComPortLine comPortLine(const DCB& dcb);
// A setting's value as a person says it: "57600 bits per second", "7 data bits", "even
// parity", "1.5 stop bits", "RTS/CTS flow control".
std::string settingText(Setting setting, uint32_t value);

// The CE_ bits of a NOTIFY-LINESTATE.
UINT lineErrorsOf(uint8_t lineState);

class ComPortSink {
public:
    virtual ~ComPortSink() = default;
    virtual void data(const uint8_t* bytes, size_t count) = 0;
    virtual void lineState(uint8_t state) = 0;
    virtual void modemState(uint8_t state) = 0;
};

class ComPortSession {
public:
    enum class Support { Asked, Accepted, Refused };

    // A server may send this many option requests in a session; one more breaks it.
    static constexpr size_t kMostRequests = 10000;
    // Commands and answers waiting for a server that does not read: at most this many bytes.
    static constexpr size_t kMostWaiting = 65536;

    explicit ComPortSession(bool comPort = true) : comPort_(comPort) {}

    // Option negotiation, then (with COM-PORT-OPTION) the masks: every line error, every
    // modem line.
    void start();
    void feed(const uint8_t* bytes, size_t count, ComPortSink& sink);
    void sendData(const uint8_t* bytes, size_t count) { appendData(out_, bytes, count); }

    Support support() const;
    // Why the server broke the session, or nothing while it keeps to the protocol. Once
    // broken, nothing more is decoded.
    const std::optional<std::string>& broken() const { return broken_; }

    // Asks for a setting; its answer is forgotten until the server gives the new one.
    void request(Setting setting, uint32_t value);
    std::optional<uint32_t> answer(Setting setting) const;
    // A command whose answer nobody waits for (DTR, RTS, BREAK, PURGE-DATA).
    void command(uint8_t command, uint8_t value);

    // Network bytes waiting to be sent.
    std::vector<uint8_t>& output() { return out_; }
    const std::vector<uint8_t>& output() const { return out_; }

private:
    void subnegotiation(const std::vector<uint8_t>& payload, ComPortSink& sink);
    void checkBounds();

    TelnetDecoder decoder_;
    TelnetOptions options_;
    std::vector<TelnetEvent> events_;
    std::array<std::optional<uint32_t>, kSettings> answers_{};
    std::vector<uint8_t> out_;
    std::optional<std::string> broken_;
    bool comPort_;
};

}  // namespace brisk::platform::net
