// A simulated Hayes-style modem for the far end of a simulated line.
//
// Command mode: the modem collects a command line that begins with "AT" (or "at") and
// ends with a carriage return, echoing every character while echo is on, and answers with
// a verbose result code framed by CR LF ("\r\nOK\r\n"). It knows these commands:
//   E0 / E1     echo off / on
//   H / H0      hang up (in command mode there is nothing to hang up; answers OK)
//   Z           reset: echo back to its power-on setting
//   D...        dial: "ATD", "ATDT" (tone) or "ATDP" (pulse) followed by the number; the
//               rest of the line is the number
// Any other command answers "ERROR", and so does a line longer than the command buffer.
//
// Dialing: after the dial command the modem waits the configured delay and then answers
// with the configured result ("CONNECT", "CONNECT 9600", "BUSY", "NO CARRIER", ...), or
// stays silent for good when no result is configured. A CONNECT result puts it on line; any
// other result leaves it in command mode. A character received while it dials (NUL bytes
// excepted) abandons the call with "NO CARRIER", as a key pressed during dialing does.
//
// On line: bytes from the port pass to the remote side (a scripted Peer, for example an
// XMODEM peer), and what the remote side sends reaches the port. The remote side is wired
// to the modem through a PeerLink the modem provides, from CONNECT until the call ends.
//
// DTR: when the port drops DTR the modem hangs up: a dial in progress is abandoned quietly,
// a call on line ends with "NO CARRIER", and the modem is back in command mode.
//
// The modem knows nothing of the program on the port; it reacts to bytes and DTR only.
#pragma once

#include <brisklane/sim.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace brisk::sim {

struct HayesModemSettings {
    bool echo = true;             // echo at power-on and after ATZ
    uint32_t dialDelayMs = 3000;  // from the dial command's carriage return to the result
    // The text the dial ends with; nullopt: the modem never answers a dial.
    std::optional<std::string> dialResult = std::string("CONNECT");
};

class BRISK_API HayesModem final : public Peer {
public:
    explicit HayesModem(HayesModemSettings settings = {});
    ~HayesModem() override;

    // The far side of every call from now on (nullptr: calls connect to nothing).
    void setRemote(std::shared_ptr<Peer> remote);
    // How the next dials end.
    void setDialResult(std::optional<std::string> result, uint32_t delayMs);

    enum class Mode { Command, Dialing, OnLine };
    Mode mode() const { return mode_; }
    // The number of the last dial command, as written after "D", "DT" or "DP".
    const std::string& lastNumber() const { return lastNumber_; }

    void attached(PeerLink& link) override;
    void detached() override;
    void byteReceived(uint8_t byte, uint64_t micros) override;
    void dtrChanged(bool high, uint64_t micros) override;
    std::optional<uint64_t> nextWake() const override;
    void tick(uint64_t micros) override;

private:
    class BRISK_LOCAL RemoteLink;

    void commandByte(uint8_t byte, uint64_t micros);
    void runCommandLine(uint64_t micros);
    void reply(const std::string& text);
    void endDial();
    void goOnLine();
    void endCall(bool loseInFlight);

    HayesModemSettings settings_;
    bool echo_;
    Mode mode_ = Mode::Command;
    PeerLink* link_ = nullptr;
    std::string line_;       // the command line after "AT", while one is being typed
    bool inLine_ = false;    // "AT" seen, collecting until CR
    bool sawA_ = false;      // the previous character was 'A' or 'a'
    bool overflow_ = false;  // the line ran past the command buffer
    std::string lastNumber_;
    std::optional<uint64_t> dialDue_;  // when the running dial ends
    std::string dialResult_;           // and with what
    std::shared_ptr<Peer> remote_;     // the far side of the next call
    std::shared_ptr<Peer> call_;       // the far side of the call on line
    std::unique_ptr<RemoteLink> remoteLink_;
};

}  // namespace brisk::sim
