// The network backends of an open port: a TCP connection to a serial server, speaking
// Telnet COM-PORT-OPTION (rfc2217://HOST:PORT), plain Telnet with the settings kept here
// (telnet://HOST:PORT), or carrying the bytes alone (tcp://HOST:PORT).
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/clock/scheduler.h"
#include "platform/comm/failure_cause.h"
#include "platform/comm/net/com_port_session.h"
#include "platform/comm/net/receive_moderation.h"
#include "platform/comm/net/socket_wait.h"
#include "platform/comm/route.h"
#include "platform/trace/trace.h"

namespace brisk::platform {
namespace {

using namespace net;
using namespace net::comport;
using std::chrono::steady_clock;

constexpr size_t kChunk = 16384;
// One service reads at most this many chunks, so that a server that never stops sending
// cannot hold a driver call (or a wait's deadline) for ever.
constexpr int kChunksPerService = 16;
constexpr auto kConnectTime = std::chrono::seconds(5);
// How long a server has to answer a setting; silence is a refusal.
constexpr auto kAnswerTime = std::chrono::seconds(2);

// What the connection speaks: the bytes alone, plain Telnet, or Telnet with COM-PORT-OPTION.
enum class Protocol { Raw, Telnet, ComPort };

struct Address {
    std::string host;
    std::string service;
};

// HOST:PORT, the host a name or an address ([...] for IPv6), the port a number.
std::optional<Address> readAddress(const std::string& text, std::string& error) {
    const size_t colon = text.rfind(':');
    Address address;
    if (colon != std::string::npos) {
        address.host = text.substr(0, colon);
        address.service = text.substr(colon + 1);
    }
    if (address.host.size() > 1 && address.host.front() == '[' && address.host.back() == ']') {
        address.host = address.host.substr(1, address.host.size() - 2);
    }
    if (address.host.empty() || address.service.empty() ||
        address.service.find_first_not_of("0123456789") != std::string::npos ||
        address.service.size() > 5 || std::stoul(address.service) > 65535) {
        error = "not HOST:PORT: '" + text + "'";
        return std::nullopt;
    }
    if (std::stoul(address.service) == 0) {
        error = "no port 0 to connect to in '" + text + "' (a port is 1 to 65535)";
        return std::nullopt;
    }
    return address;
}

// A connected socket, or -1 with the cause noted for COM`port`. The connect runs
// non-blocking inside the idle wait.
int connectTo(int port, const Address& route) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (const int lookup = getaddrinfo(route.host.c_str(), route.service.c_str(), &hints, &found)) {
        noteFailure(port, "look up " + route.host, gai_strerror(lookup),
                    lookup == EAI_SYSTEM ? errno : 0);
        return -1;
    }
    const std::string call = "connect to " + route.host + ":" + route.service;
    const Deadline deadline = steady_clock::now() + kConnectTime;
    int connected = -1;
    int failure = ETIMEDOUT;  // the cause of the last address tried
    for (addrinfo* a = found; a != nullptr && connected < 0; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                                a->ai_protocol);
        if (fd < 0) {
            failure = errno;
            continue;
        }
        bool ok = ::connect(fd, a->ai_addr, a->ai_addrlen) == 0;
        failure = ok ? 0 : errno;
        if (!ok && errno == EINPROGRESS) {
            const bool finished = waitOnSocket(fd, POLLOUT, deadline, [fd] {
                pollfd p{fd, POLLOUT, 0};
                return ::poll(&p, 1, 0) > 0;
            });
            int error = 0;
            socklen_t size = sizeof error;
            ok = finished && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 &&
                 error == 0;
            failure = !finished ? ETIMEDOUT : error;
        }
        if (ok) {
            connected = fd;
        } else {
            ::close(fd);
        }
    }
    freeaddrinfo(found);
    if (connected >= 0) {
        const int on = 1;
        setsockopt(connected, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        if (tracing(Trace::Net)) trace(Trace::Net, "COM" + std::to_string(port) + " " + call);
    } else {
        noteSystemFailure(port, call, failure);
    }
    return connected;
}

// Every system call is made because something asked for it: the socket is read when the
// wait found it readable, a read found the receive queue empty, the server's answers are
// awaited, or a receive pause is in progress or ends (and only while the queue has room),
// written while bytes wait, and asked for its unacknowledged bytes only while some are in
// flight.
class NetDevice final : public Device, public ReadySource, public WakeSource, private ComPortSink {
public:
    NetDevice(int fd, int portNumber, OpenPort& port, Protocol protocol)
        : fd_(fd), portNumber_(portNumber), port_(port) {
        if (protocol != Protocol::Raw) {
            session_.emplace(protocol == Protocol::ComPort);
            session_->start();
            comPort_ = protocol == Protocol::ComPort;
        }
        addReadySource(this);
        addWakeSource(this);
        writeOutput();
    }

    // As a closing tty does, the port drops DTR and RTS, and what is queued goes out as far
    // as the socket takes it. What the server sent and nobody read is taken first, so that
    // the close ends the connection in order rather than resetting it.
    ~NetDevice() override {
        removeReadySource(this);
        removeWakeSource(this);
        if (!lost_) {
            setDtr(false);
            setRts(false);
            writeOutput();
            lost_ = true;  // the end of the connection is reported to nobody now
            discarding_ = true;
            readInput();
        }
        ::close(fd_);
    }

    // Over COM-PORT-OPTION, each setting that differs from the one the server last
    // confirmed is asked for, and the server's answers are awaited: an answer other than
    // the value asked for, or none in time, refuses the block, and the settings asked for
    // go back to what they were (awaited as well). The raw and plain Telnet routes have no
    // settings to make.
    int16_t apply(const DCB& dcb) override {
        if (!comPort_) return 0;
        const ComPortLine wanted = comPortLine(dcb);
        if (!awaitSession([this] { return session_->support() != ComPortSession::Support::Asked; })) {
            // A session the server broke has said why already.
            if (lost_) return IE_HARDWARE;
            noteFailure(portNumber_, "set the line",
                        "the server did not answer the negotiation within 2 s");
            return IE_DEFAULT;
        }
        if (session_->support() == ComPortSession::Support::Refused) {
            noteFailure(portNumber_, "set the line",
                        "the server refused COM-PORT-OPTION (RFC 2217); for a telnet port "
                        "without it use telnet://HOST:PORT");
            return IE_DEFAULT;
        }
        std::vector<Setting> asked;
        for (size_t i = 0; i < kSettings; ++i) {
            const auto setting = static_cast<Setting>(i);
            if (confirmed_ && (*confirmed_)[setting] == wanted[setting]) continue;
            session_->request(setting, wanted[setting]);
            asked.push_back(setting);
        }
        awaitAnswers(asked);
        if (lost_) return IE_HARDWARE;  // the loss has said why
        int16_t result = 0;
        for (const Setting s : asked) {
            const std::optional<uint32_t> answer = session_->answer(s);
            if (answer == wanted[s]) continue;
            if (result == 0) {
                result = s == Setting::BaudRate ? IE_BAUDRATE : IE_DEFAULT;
                // Silence is a refusal too: the server answers every setting it takes.
                noteFailure(portNumber_, "set the line",
                            "the server refused " + settingText(s, wanted[s]) +
                                (answer ? " (it answered " + settingText(s, *answer) + ")"
                                        : " (no answer)"));
            }
        }
        if (result == 0) {
            confirmed_ = wanted;
        } else if (confirmed_) {
            for (const Setting s : asked) session_->request(s, (*confirmed_)[s]);
            awaitAnswers(asked);
        }
        return result;
    }

    void service() override { serve(); }

    void inputWanted() override {
        maybeReadable_ = true;
        service();
    }

    void setDtr(bool high) override { control(dtr_, high, kDtrOn, kDtrOff); }
    void setRts(bool high) override { control(rts_, high, kRtsOn, kRtsOff); }
    void setBreak(bool on) override { control(break_, on, kBreakOn, kBreakOff); }

    // Reading stops: the socket's buffers fill and hold the server, whose own flow control
    // then holds the far end.
    void throttleInput(bool stop) override {
        throttled_ = stop;
        if (port_.state().fDtrflow) setDtr(!stop);
    }

    // Network bytes already formed go on (a half-sent IAC pair cannot be taken back); the
    // server's PURGE-DATA then drops what it still holds.
    void flushTransmit() override {
        if (comPort_) {
            session_->command(kPurgeData, kPurgeTransmit);
        } else if (!session_) {
            raw_.clear();
        }
    }

    // What the socket holds now is read and dropped, and the server drops what it holds.
    void flushReceive() override {
        if (comPort_) session_->command(kPurgeData, kPurgeReceive);
        discarding_ = true;
        readInput();
        discarding_ = false;
    }

    // The bytes, in their network form, that the socket has not taken yet or has not had
    // acknowledged by the server.
    size_t unsent() const override {
        int queued = 0;
        if (inFlight_ && (ioctl(fd_, TIOCOUTQ, &queued) != 0 || queued <= 0)) {
            inFlight_ = false;
            queued = 0;
        }
        return output().size() + static_cast<size_t>(queued);
    }

    BYTE holds() const override {
        if (modemState_ < 0) return 0;
        const DCB& dcb = port_.state();
        BYTE flags = 0;
        if (dcb.fOutxCtsFlow && !(modemState_ & kCts)) flags |= CSTF_CTSHOLD;
        if (dcb.fOutxDsrFlow && !(modemState_ & kDsr)) flags |= CSTF_DSRHOLD;
        return flags;
    }

    pollfd watched() const override { return {fd_, events(), 0}; }

    // A reset link (POLLERR) is lost at once. A server that closed its end (POLLHUP) has
    // left its last bytes in the socket: they are read as the queue makes room, and the end
    // of them is the lost line; until then the socket is left out of the wait.
    void ready(short revents) override {
        if (revents & (POLLERR | POLLNVAL)) {
            loseLine("the connection was reset");
            return;
        }
        if (revents & POLLHUP) hungUp_ = true;
        if (!(revents & (POLLIN | POLLHUP))) {
            service();
            return;
        }
        maybeReadable_ = true;
        const uint64_t at = nowMicros();
        const size_t taken = serve();
        moderation_.woke(at, taken, nowMicros());
        if (moderation_.pauseEnd()) sourceChanged();
    }

    // The receive pause: due at its end, when the socket is read for what gathered.
    std::optional<uint64_t> nextDue() const override {
        return lost_ ? std::nullopt : moderation_.pauseEnd();
    }
    void runDue(uint64_t /*now*/) override {
        maybeReadable_ = true;
        const size_t taken = serve();
        moderation_.pauseEnded(taken, nowMicros());
    }

private:
    // The socket is out of the wait for input during a receive pause.
    short events() const {
        if (lost_ || hungUp_) return 0;
        short wanted = 0;
        if (readable() && !moderation_.pauseEnd()) wanted |= POLLIN;
        if (!output().empty() || (port_.transmitCount() > 0 && !outputHeld())) {
            wanted |= POLLOUT;
        }
        return wanted;
    }

    const std::vector<uint8_t>& output() const { return session_ ? session_->output() : raw_; }
    std::vector<uint8_t>& output() { return session_ ? session_->output() : raw_; }

    bool outputHeld() const {
        if (port_.transmitHeld()) return true;
        return port_.state().fOutxDsrFlow && modemState_ >= 0 && !(modemState_ & kDsr);
    }

    // Bytes are read only while the receive queue has room, so that the socket's buffers
    // and the server hold what the client has not taken yet, and nothing is dropped. While
    // a driver call awaits the server's answers, though, the socket is read whatever the
    // room: data that finds the queue full then overflows it, as on a serial port.
    bool readable() const {
        if (awaiting_ || discarding_) return true;
        return !throttled_ && port_.receiveSpace() > 0;
    }

    bool awaitSession(const std::function<bool()>& answered) {
        awaiting_ = true;
        const bool answeredInTime = waitOnSocket(fd_, POLLIN, steady_clock::now() + kAnswerTime, [&] {
            service();
            return lost_ || answered();
        });
        awaiting_ = false;
        return answeredInTime && !lost_;
    }

    void awaitAnswers(const std::vector<Setting>& asked) {
        awaitSession([&] {
            for (const Setting s : asked) {
                if (!session_->answer(s)) return false;
            }
            return true;
        });
    }

    // Moves what can move now; returns the bytes read from the socket. During a receive
    // pause the socket is read at every service, so that a driver call sees what it holds
    // as it would if the wait had been watching it.
    size_t serve() {
        if (lost_) return 0;
        const bool paused = moderation_.pauseEnd().has_value();
        const size_t taken = maybeReadable_ || awaiting_ || paused ? readInput() : 0;
        writeOutput();
        if (session_ && session_->broken()) loseLine(*session_->broken());
        return taken;
    }

    // Returns the bytes read, in their network form.
    size_t readInput() {
        uint8_t raw[kChunk];
        size_t taken = 0;
        for (int chunks = 0; chunks < kChunksPerService && readable(); ++chunks) {
            const size_t room = std::min(sizeof raw, awaiting_ || discarding_ ? sizeof raw
                                                                            : port_.receiveSpace());
            const ssize_t n = ::read(fd_, raw, room);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                loseLine(n == 0 ? "the server closed the connection"
                                : std::string("the connection failed: ") + std::strerror(errno));
                return taken;
            }
            if (n < 0) {
                if (errno == EAGAIN) maybeReadable_ = false;
                return taken;
            }
            taken += static_cast<size_t>(n);
            if (session_) {
                session_->feed(raw, static_cast<size_t>(n), *this);
            } else {
                data(raw, static_cast<size_t>(n));
            }
            if (session_ && session_->broken()) {
                loseLine(*session_->broken());
                return taken;
            }
            // A read that took less than it asked for emptied the socket: the next bytes are
            // for the wait to report, without a read that finds nothing. A server that hung
            // up is out of the wait, so its socket is read until the end shows.
            if (static_cast<size_t>(n) < room && !hungUp_) {
                maybeReadable_ = false;
                return taken;
            }
        }
        return taken;
    }

    // Sends what waits in network form, then as much of the transmit queue as the socket
    // takes; a chunk leaves the queue only once the last one has gone whole.
    void writeOutput() {
        std::vector<uint8_t>& out = output();
        while (!lost_) {
            if (out.empty()) {
                if (outputHeld()) return;
                uint8_t chunk[kChunk];
                const size_t n = port_.peekTransmit(chunk, sizeof chunk);
                if (n == 0) return;
                if (session_) {
                    session_->sendData(chunk, n);
                } else {
                    out.assign(chunk, chunk + n);
                }
                port_.takeTransmit(n);
            }
            const ssize_t written = ::send(fd_, out.data(), out.size(), MSG_NOSIGNAL);
            if (written < 0) {
                if (errno != EAGAIN && errno != EINTR) {
                    loseLine(std::string("the connection failed: ") + std::strerror(errno));
                }
                return;
            }
            out.erase(out.begin(), out.begin() + written);
            inFlight_ = inFlight_ || written > 0;
            if (!out.empty()) return;
        }
    }

    void control(std::optional<bool>& last, bool on, uint8_t onValue, uint8_t offValue) {
        if (!comPort_ || last == on) return;
        last = on;
        session_->command(kSetControl, on ? onValue : offValue);
    }

    // The server closed or reset the link, or broke the protocol: the port is lost for
    // good, and CommErrorText says why.
    void loseLine(const std::string& why) {
        if (lost_) return;
        lost_ = true;
        noteFailure(portNumber_, "the connection", why);
        port_.markLost();
    }

    // What the session decodes.
    void data(const uint8_t* bytes, size_t count) override {
        if (!discarding_) port_.receivedRun(bytes, count);
    }
    void lineState(uint8_t state) override {
        if (const UINT errors = lineErrorsOf(state)) port_.raise(errors);
    }
    // A change is what the server's delta bits say, or what differs from its last report.
    void modemState(uint8_t state) override {
        const int changed = modemState_ >= 0 ? (state ^ modemState_) : 0;
        UINT events = 0;
        if ((changed & kCts) || (state & kDeltaCts)) events |= EV_CTS;
        if ((changed & kDsr) || (state & kDeltaDsr)) events |= EV_DSR;
        if ((changed & kCarrier) || (state & kDeltaCarrier)) events |= EV_RLSD;
        if ((changed & state & kRing) || (state & kRingEnded)) events |= EV_RING;
        port_.signal(events);
        modemState_ = state;
    }

    int fd_;
    int portNumber_;
    OpenPort& port_;
    std::optional<ComPortSession> session_;  // none on the raw route
    bool comPort_ = false;                   // the session speaks COM-PORT-OPTION
    std::vector<uint8_t> raw_;               // the raw route's bytes the socket has not taken
    std::optional<ComPortLine> confirmed_;
    std::optional<bool> dtr_;
    std::optional<bool> rts_;
    std::optional<bool> break_;
    int modemState_ = -1;  // the last NOTIFY-MODEMSTATE; -1: none yet
    bool throttled_ = false;
    bool discarding_ = false;
    bool awaiting_ = false;
    bool hungUp_ = false;
    bool maybeReadable_ = true;  // the socket may have bytes: no read has found it empty since
    ReceiveModeration moderation_;
    mutable bool inFlight_ = false;  // sent bytes the server may not have acknowledged yet
    bool lost_ = false;
};

// Connects when the port is opened; a server that refuses, is unreachable or does not
// answer in time, or a host that cannot be found, is a missing device (IE_HARDWARE).
std::optional<Route> readNetworkRoute(const std::string& rest, Protocol protocol,
                                      std::string& error) {
    std::optional<Address> address = readAddress(rest, error);
    if (!address) return std::nullopt;
    Route route;
    route.open = [address = *address, protocol](int port, OpenPort& open,
                                                int16_t& code) -> std::unique_ptr<Device> {
        const int fd = connectTo(port, address);
        if (fd < 0) {
            code = IE_HARDWARE;
            return nullptr;
        }
        return std::make_unique<NetDevice>(fd, port, open, protocol);
    };
    return route;
}

}  // namespace

std::optional<Route> readRfc2217Route(const std::string& rest, std::string& error) {
    return readNetworkRoute(rest, Protocol::ComPort, error);
}

std::optional<Route> readTelnetRoute(const std::string& rest, std::string& error) {
    return readNetworkRoute(rest, Protocol::Telnet, error);
}

std::optional<Route> readTcpRoute(const std::string& rest, std::string& error) {
    return readNetworkRoute(rest, Protocol::Raw, error);
}

}  // namespace brisk::platform
