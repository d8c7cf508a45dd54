// Simulated serial lines for tests, simulations and the demo, for C++: ports joined by a
// virtual null-modem cable, or wired to a scripted peer (a modem, an XMODEM peer, an echo, a
// recorder), paced at the line's rate and framing on the system clock. The C face of the
// same services is <brisklane/sim.h>.
//
// Summary
//   connectPorts, attachPeer, unwire     the wiring (a port starts unwired)
//   setModemInputs                       CTS, DSR, RLSD and RI of a port with no cable
//   dtr, rts, signalHistory              the port's own modem outputs and their changes
//   lineRecord, sentBytes, receivedBytes every byte that crossed a port's line, with times
//   failComm, injectReadError, injectWriteError, injectLineFault, injectRandomNoise,
//   stallTransmit, pullCable             faults
//   EchoPeer, RecorderPeer               two simple peers
//
// Ports are named by number, 1 for COM1 to 4 for COM4; a call with another number does
// nothing (and an inspection gives nothing). Wiring, faults and records belong to the
// system: platformStart clears them all, so every port starts unwired, with nothing
// recorded and no fault set. A simulated port behaves the same whether it is open or not
// as far as the line goes; only an open port takes bytes into a receive queue.
//
// How a line carries bytes. Each byte is a frame of a start bit, the data bits (least
// significant first), a parity bit when parity is on and the stop bits, at the sending
// port's rate and framing (set with SetCommState; 9600 8N1 before that): 1000 bytes at
// 9600 bits per second 8N1 take 10000 / 9600 = 1.0417 s. A byte leaves the transmit queue
// when its start bit begins and reaches the far end when its (first) stop bit ends. The
// receiving port samples the line with its own rate and framing, in the middle of each bit
// as a UART does, so ends that disagree on rate or framing see what a real line shows:
// wrong bytes, CE_FRAME when a stop bit is sampled low, CE_RXPARITY when parity checking
// (Parity and fParity) finds the wrong parity, CE_BREAK when the whole frame is low. A
// peer receives the bytes as sent, and what it sends goes at the port's rate and framing.
// Bytes on the wire when a line is rewired are lost.
//
// The cable is a null modem: each port's transmit line is the other's receive line, RTS
// drives the other's CTS, DTR drives the other's DSR and RLSD (carrier). A closed port
// holds DTR and RTS low; an open one raises both (see SetCommState for the DCB's say).
// A port wired to a peer or to nothing sees CTS, DSR and RLSD high and RI low, unless
// setModemInputs says otherwise; an unwired port is a line to nowhere: what it sends
// drains at the line's pace and vanishes, and nothing arrives.
//
// Times are system microseconds (platformMicros), the time at which the clock reaches the
// event: a byte that ends between two microseconds is due at the later one.
#pragma once

#include <brisklane/sim.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace brisk::sim {

// The peer's side of a line: what a scripted peer can do and see.
class BRISK_API PeerLink {
public:
    virtual ~PeerLink();
    // Queue bytes towards the port. They leave one after another at the line's pace,
    // starting at `atMicros` (system microseconds) or, when nothing is given or that time
    // has passed, as soon as the bytes queued before them have gone.
    virtual void send(const uint8_t* bytes, size_t count,
                      std::optional<uint64_t> atMicros = std::nullopt) = 0;
    // Bytes the peer has queued that have not yet reached the port.
    virtual size_t pendingToPort() const = 0;
    // Drop what the peer has queued and not yet sent.
    virtual void discardPending() = 0;
    virtual bool dtr() const = 0;  // the port's DTR
    virtual bool rts() const = 0;  // the port's RTS
    virtual uint64_t now() const = 0;
    virtual uint32_t baud() const = 0;  // the port's rate in bits per second
};

// A scripted device at the far end of a line. All calls come on the platform's thread,
// from driver calls and idle steps; the peer never blocks.
class BRISK_API Peer {
public:
    virtual ~Peer();
    // Wired to a port; `link` stays valid until detached.
    virtual void attached(PeerLink& link) = 0;
    virtual void detached() {}
    // A byte from the port reached the peer at system time `micros`.
    virtual void byteReceived(uint8_t byte, uint64_t micros) = 0;
    // The port's DTR changed.
    virtual void dtrChanged(bool /*high*/, uint64_t /*micros*/) {}
    // When the peer next wants tick() called (nullopt: only on bytes and DTR changes).
    virtual std::optional<uint64_t> nextWake() const { return std::nullopt; }
    // Time reached `micros`; the peer may send.
    virtual void tick(uint64_t /*micros*/) {}
};

// ---------------------------------------------------------------------------------------
// Wiring
// ---------------------------------------------------------------------------------------
// Joins two ports with the null-modem cable; whatever either was wired to before is
// unwired first. Joining a port to itself does nothing.
BRISK_API void connectPorts(int a, int b);
// Wires a port to a peer (its earlier wiring undone first); the peer's attached() runs now.
BRISK_API void attachPeer(int port, std::shared_ptr<Peer> peer);
// Leaves the port a line to nowhere; a cable's other end is left unwired too, a peer is
// detached (its detached() runs, and the line lets go of it).
BRISK_API void unwire(int port);

struct ModemInputs {
    bool cts = true;
    bool dsr = true;
    bool rlsd = true;  // carrier detect
    bool ring = false;
};
// What the port sees on its modem-status inputs while it is wired to a peer or unwired.
// A change reaches an open port at once (its flow-control holds, its EV_ flags); on a cable
// the inputs come from the other port and this setting waits until the cable is gone.
BRISK_API void setModemInputs(int port, ModemInputs inputs);

// ---------------------------------------------------------------------------------------
// Inspection
// ---------------------------------------------------------------------------------------
BRISK_API bool dtr(int port);
BRISK_API bool rts(int port);
enum class Signal { Dtr, Rts, Break };  // Break: the transmit line held low (high = held)
struct SignalChange {
    uint64_t micros;
    Signal signal;
    bool high;
};
// Every change of the port's DTR and RTS, and every break set and cleared, since the system
// started, oldest first.
BRISK_API std::vector<SignalChange> signalHistory(int port);

enum class Direction { Sent, Received };
struct LineByte {
    uint64_t micros;  // Sent: when its start bit began; Received: when the port had it
    uint8_t byte;     // Sent: as sent; Received: as the port got it, line faults included
    Direction direction;
    uint16_t errors;  // Received: the CE_ bits that came with it
};
// Every byte the port put on its line and every byte its UART read from it, in time order,
// whether the port was open or not. A byte dropped by a line fault is not received. A long
// run keeps only the latest bytes (at least the last 262 144 of a port, at most twice that),
// so that the record never grows without bound.
BRISK_API std::vector<LineByte> lineRecord(int port);
BRISK_API std::vector<uint8_t> sentBytes(int port);      // the Sent bytes of lineRecord
BRISK_API std::vector<uint8_t> receivedBytes(int port);  // the Received bytes of lineRecord
BRISK_API void clearLineRecord(int port);
// Recording is on after platformStart; a test that moves megabytes may turn it off.
BRISK_API void setLineRecording(bool on);

// ---------------------------------------------------------------------------------------
// Faults. Each applies to every backend, simulated or tty, unless it says otherwise.
// ---------------------------------------------------------------------------------------
enum class CommCall {
    Open = BRISK_COMM_OPEN,
    BuildDcb = BRISK_COMM_BUILD_DCB,
    SetState = BRISK_COMM_SET_STATE,
};
// The next `count` calls (count < 0: every call until platformStart) of OpenComm,
// BuildCommDCB or SetCommState fail: OpenComm with `code`, SetCommState with `code`
// (nothing applied), BuildCommDCB with -1 whatever `code` says (the block unchanged).
BRISK_API void failComm(CommCall call, int count = 1, int16_t code = IE_HARDWARE);
// The next `count` ReadComm (WriteComm) calls on the port raise `errors` as pending line
// errors, so they return their count negated; the bytes move as usual.
BRISK_API void injectReadError(int port, uint16_t errors, int count = 1);
BRISK_API void injectWriteError(int port, uint16_t errors, int count = 1);

enum class Noise { Corrupt = BRISK_NOISE_CORRUPT, Drop = BRISK_NOISE_DROP, Extra = BRISK_NOISE_EXTRA };
struct LineFault {
    Noise kind = Noise::Corrupt;
    // Which bytes: counting the bytes that pass this fault from its injection on (0 the
    // first), the byte `first`, then every `every`-th byte after it (0: no more), `count`
    // bytes in all (0: no limit).
    uint64_t first = 0;
    uint64_t every = 0;
    uint64_t count = 1;
    uint8_t xorMask = 0x01;      // Corrupt: the bits flipped
    uint16_t errors = CE_FRAME;  // Corrupt, Extra: the CE_ bits raised with the byte
    uint8_t extra = 0xFF;        // Extra: the byte that arrives before the chosen one
};
// Noise on the line at the port: Incoming acts on the bytes that reach the port, Outgoing
// on those it sends, before the far end (a peer, or the port at the cable's other end) has
// them. A peer gets corrupted bytes without error bits. Simulated lines only.
enum class Way { Incoming = BRISK_WAY_INCOMING, Outgoing = BRISK_WAY_OUTGOING };
BRISK_API void injectLineFault(int port, Way way, LineFault fault);
// Random bit flips, drops and doubled bytes at a rate per byte, seeded (see sim.h).
// Simulated lines only.
using RandomNoise = BriskRandomNoise;
using RandomNoiseCounts = BriskRandomNoiseCounts;
BRISK_API void injectRandomNoise(int port, Way way, RandomNoise noise);
BRISK_API RandomNoiseCounts randomNoiseCounts(int port, Way way);
// While stalled the port's transmitter starts no byte: the transmit queue stops draining
// (no hold flag shows it). Simulated lines only.
BRISK_API void stallTransmit(int port, bool stalled);

// The cable comes out at the port, at `atMicros` (system microseconds), or now when nothing
// is given or that time has passed. Both ends let go: a cable's two ports are left unwired,
// a peer is detached, and what is on the wire is lost. Each end that is an open port is lost
// (see OpenComm's lost device in comm.h): CE_IOE stays pending, its transmit queue is
// dropped, writes move nothing and reads give what had arrived. A port opened afterwards is
// a fresh port on a line to nowhere. Simulated lines only.
BRISK_API void pullCable(int port, std::optional<uint64_t> atMicros = std::nullopt);

// ---------------------------------------------------------------------------------------
// Simple peers
// ---------------------------------------------------------------------------------------
// Sends every byte back as it arrives.
class BRISK_API EchoPeer final : public Peer {
public:
    void attached(PeerLink& link) override { link_ = &link; }
    void detached() override { link_ = nullptr; }
    void byteReceived(uint8_t byte, uint64_t micros) override;

private:
    PeerLink* link_ = nullptr;
};

// Keeps what arrives with its times and the DTR changes it sees, and sends what a test
// scripts, at chosen times.
class BRISK_API RecorderPeer final : public Peer {
public:
    struct Arrival {
        uint8_t byte;
        uint64_t micros;
    };
    struct DtrChange {
        bool high;
        uint64_t micros;
    };
    const std::vector<Arrival>& arrivals() const { return arrivals_; }
    std::vector<uint8_t> bytes() const;
    const std::vector<DtrChange>& dtrChanges() const { return dtrChanges_; }
    // Bytes towards the port (PeerLink::send); nothing happens while the peer is detached.
    void send(const std::vector<uint8_t>& bytes, std::optional<uint64_t> atMicros = std::nullopt);
    PeerLink* link() const { return link_; }

    void attached(PeerLink& link) override { link_ = &link; }
    void detached() override { link_ = nullptr; }
    void byteReceived(uint8_t byte, uint64_t micros) override;
    void dtrChanged(bool high, uint64_t micros) override;

private:
    PeerLink* link_ = nullptr;
    std::vector<Arrival> arrivals_;
    std::vector<DtrChange> dtrChanges_;
};

}  // namespace brisk::sim
