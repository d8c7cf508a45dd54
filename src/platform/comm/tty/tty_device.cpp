#include "platform/comm/tty/tty_device.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/comm/failure_cause.h"
#include "platform/comm/tty/lock_holder.h"
#include "platform/comm/tty/mark_decoder.h"
#include "platform/comm/tty/tty_kernel.h"
#include "platform/clock/scheduler.h"
#include "platform/trace/trace.h"

namespace brisk::platform {
namespace {

constexpr size_t kChunk = 4096;
// The events a client asks for that only the modem-status lines can tell.
constexpr UINT kModemEvents = EV_CTS | EV_DSR | EV_RLSD | EV_RING;
// A device may run its rate a little off the one asked for, as a UART's divisor does.
constexpr uint32_t kRateTolerancePercent = 2;

TtyLine lineOf(const DCB& dcb) {
    TtyLine line;
    line.baud = CommBaudRate(dcb.BaudRate);
    line.dataBits = dcb.ByteSize;
    line.parity = dcb.Parity;
    line.twoStopBits = dcb.StopBits != ONESTOPBIT;  // 1.5 as 2, as a UART does
    line.rtsCts = dcb.fOutxCtsFlow || dcb.fRtsflow;
    line.xonOutput = dcb.fOutX;
    line.xonInput = dcb.fInX;
    line.xonChar = dcb.XonChar;
    line.xoffChar = dcb.XoffChar;
    // Parity set but not to be checked: nothing is marked, framing errors included.
    line.checkInput = dcb.Parity == NOPARITY || dcb.fParity;
    return line;
}

// A pseudo-terminal's slave (majors 136 to 143) carries no framing: its driver keeps
// 8 data bits and no parity whatever it is asked. Nor does it count what the other side has
// not read yet: TIOCOUTQ gives 0 there, however much waits.
bool pseudoTerminal(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
    const unsigned kind = major(st.st_rdev);
    return kind >= 136 && kind <= 143;
}

bool rateClose(uint32_t wanted, uint32_t actual) {
    const uint64_t diff = wanted > actual ? wanted - actual : actual - wanted;
    return diff * 100 <= uint64_t{wanted} * kRateTolerancePercent;
}

// Every system call here is made because something asked for it: the device is read when
// the kernel said it is readable (or a read found the receive queue empty), written once per
// service while bytes wait and the kernel has room (after a write it did not take whole,
// not again until the wait says the device is writable), asked for its error counts only
// with a batch of input on a device that keeps them, for its output queue only while bytes
// are in flight and for its modem lines only when a hold, a status or the client's event
// mask needs them. A device that is gone (hung up, its far end closed, EIO or ENXIO) marks
// the port lost and leaves the wait's descriptors.
class TtyDevice final : public Device, public ReadySource {
public:
    TtyDevice(int fd, OpenPort& port, const SavedTermios& saved)
        : fd_(fd),
          port_(port),
          saved_(saved),
          counts_(lineErrorCounts(fd)),
          pseudoTerminal_(pseudoTerminal(fd)) {
        readModemInputs();
        addReadySource(this);
    }

    // The device gets back the state it had before the open; the lock goes with the file.
    // Bytes still queued go to the kernel first, as they would have at the next service.
    ~TtyDevice() override {
        removeReadySource(this);
        full_ = false;
        while (!gone_ && port_.transmitCount() > 0 && writeOutput()) {
        }
        setDtr(false);
        setRts(false);
        restoreTermios(fd_, saved_);
        ioctl(fd_, TIOCNXCL);
        ::close(fd_);
    }

    // Nothing changes unless the device takes the whole line as asked.
    int16_t apply(const DCB& dcb) override {
        const int portNumber = dcb.Id + 1;
        SavedTermios before;
        if (!saveTermios(fd_, before)) {
            noteSystemFailure(portNumber, "set the line", errno);
            return IE_HARDWARE;
        }
        TtyLine wanted = lineOf(dcb);
        // Nothing on a pseudo-terminal is ever marked (no framing, no break), and unmarked
        // input goes from the far end to the reader as a block copy, not a byte at a time:
        // a fast stream waits half as often on the kernel's handing over.
        if (pseudoTerminal_) wanted.checkInput = false;
        const bool applied = applyLine(fd_, wanted);
        const int applyError = errno;
        const std::optional<TtyLine> actual = readLine(fd_);
        int16_t result = 0;
        if (!applied || !actual) {
            result = IE_DEFAULT;
            noteSystemFailure(portNumber, "set the line", applied ? errno : applyError);
        } else if (!rateClose(wanted.baud, actual->baud)) {
            result = IE_BAUDRATE;
            noteFailure(portNumber, "set the line",
                        "the device runs at " + std::to_string(actual->baud) +
                            " bits per second, not " + std::to_string(wanted.baud));
        } else {
            TtyLine same = *actual;
            same.baud = wanted.baud;
            if (pseudoTerminal_) {
                same.dataBits = wanted.dataBits;
                same.parity = wanted.parity;
            }
            if (!(same == wanted)) {
                result = IE_DEFAULT;
                noteFailure(portNumber, "set the line",
                            "the device did not take the framing or flow control asked for");
            }
        }
        if (result != 0) {
            restoreTermios(fd_, before);
        } else {
            marked_ = wanted.checkInput;
        }
        return result;
    }

    void service() override {
        if (gone_) return;
        if (readable_) readInput();
        if (port_.eventMask() & kModemEvents) readModemInputs();
        writeOutput();
    }

    // Queued bytes wait for the next service or the next wait, so that bytes written one by
    // one reach the kernel together.
    void queued() override {}

    // On a device without modem lines (a pseudo-terminal) these do nothing.
    void setDtr(bool high) override { modemLine(TIOCM_DTR, high); }
    void setRts(bool high) override { modemLine(TIOCM_RTS, high); }
    void setBreak(bool on) override { ioctl(fd_, on ? TIOCSBRK : TIOCCBRK); }

    // The driver stops reading: the kernel's buffer fills and the kernel holds the far end
    // off (RTS with hardware handshake). With XON/XOFF the kernel sends XOFF at once, so
    // the far end is held at XoffLim as the block says (and XON at XonLim); DTR is dropped
    // here.
    void throttleInput(bool stop) override {
        throttled_ = stop;
        const DCB& dcb = port_.state();
        if (dcb.fInX && !gone_) tcflow(fd_, stop ? TCIOFF : TCION);
        if (dcb.fDtrflow) setDtr(!stop);
    }

    void flushTransmit() override {
        flushTty(fd_, false);
        inFlight_ = false;
        full_ = false;
    }
    void flushReceive() override {
        flushTty(fd_, true);
        decoder_.reset();
    }

    void inputWanted() override {
        if (!gone_ && !readable_) readInput();
    }

    // What the kernel holds is asked for only after a write put bytes there, until it is 0
    // (never on a pseudo-terminal, whose answer is always 0).
    size_t unsent() const override {
        if (!inFlight_ || gone_ || pseudoTerminal_) return 0;
        int queued = 0;
        if (ioctl(fd_, TIOCOUTQ, &queued) != 0 || queued <= 0) {
            inFlight_ = false;
            return 0;
        }
        return static_cast<size_t>(queued);
    }

    BYTE holds() const override {
        const DCB& dcb = port_.state();
        if (!dcb.fOutxCtsFlow && !dcb.fOutxDsrFlow) return 0;
        if (!gone_) readModemInputs();
        if (modemBits_ < 0) return 0;
        BYTE flags = 0;
        if (dcb.fOutxCtsFlow && !(modemBits_ & TIOCM_CTS)) flags |= CSTF_CTSHOLD;
        if (dcb.fOutxDsrFlow && !(modemBits_ & TIOCM_DSR)) flags |= CSTF_DSRHOLD;
        return flags;
    }

    pollfd watched() const override {
        short wanted = 0;
        if (!gone_) {
            if (!throttled_ && readRoom() > 0) wanted |= POLLIN;
            if (port_.transmitCount() > 0 && !outputHeld()) wanted |= POLLOUT;
        }
        return pollfd{fd_, wanted, 0};
    }

    void ready(short revents) override {
        if (revents & (POLLIN | POLLPRI)) readable_ = true;
        if (revents & POLLOUT) full_ = false;
        if (revents & POLLNVAL) {
            markGone();
            return;
        }
        // A hang-up may leave bytes to read; they are taken before the port is lost.
        if (revents & (POLLHUP | POLLERR)) {
            readInput();
            markGone();
            return;
        }
        service();
    }

private:
    bool outputHeld() const {
        if (port_.transmitHeld()) return true;
        const DCB& dcb = port_.state();
        if (!dcb.fOutxDsrFlow) return false;
        readModemInputs();
        return modemBits_ >= 0 && !(modemBits_ & TIOCM_DSR);
    }

    void markGone() {
        if (tracing(Trace::Tty)) {
            trace(Trace::Tty, "COM" + std::to_string(port_.state().Id + 1) + " the device went away");
        }
        gone_ = true;
        readable_ = false;
        inFlight_ = false;
        port_.markLost();
    }

    // With flow control on, the device is read only into the room the receive queue has:
    // what does not fit stays in the kernel, whose flow control then holds the far end, and
    // nothing is lost. Without it the line cannot be held, so the device is read whole and
    // what does not fit overflows the queue (CE_RXOVER), as on a serial port.
    size_t readRoom() const {
        const DCB& dcb = port_.state();
        if (!dcb.fInX && !dcb.fRtsflow && !dcb.fOutxCtsFlow && !dcb.fDtrflow) return kChunk;
        return std::min(kChunk, port_.receiveSpace());
    }

    // Read until the kernel has nothing more or the queue no room; `readable_` says whether
    // the kernel may have more.
    void readInput() {
        uint8_t raw[kChunk];
        while (!throttled_ && !gone_) {
            const size_t room = readRoom();
            if (room == 0) return;
            const ssize_t n = ::read(fd_, raw, room);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                readable_ = false;
                if (n < 0 && (errno == EIO || errno == ENXIO)) markGone();
                return;
            }
            deliver(raw, static_cast<size_t>(n));
            if (static_cast<size_t>(n) < room) {
                readable_ = false;
                return;
            }
        }
    }

    // Hands the decoded bytes to the port. Where the device keeps error counters, a batch
    // of input is when they may have moved: a marked byte says which error it was, and an
    // overrun, which marks no byte, is raised on its own.
    void deliver(const uint8_t* raw, size_t count) {
        std::optional<LineErrorCounts> now;
        if (counts_) now = lineErrorCounts(fd_);
        // Runs without 0xFF are the bytes as they came; from a 0xFF on, the decoder undoes
        // the mark (or the doubled 0xFF) until it is plain again. Unmarked input is all plain.
        size_t at = 0;
        while (at < count) {
            if (decoder_.plain()) {
                const auto* mark =
                    marked_ ? static_cast<const uint8_t*>(std::memchr(raw + at, 0xFF, count - at)) : nullptr;
                const size_t end = mark != nullptr ? static_cast<size_t>(mark - raw) : count;
                port_.receivedRun(raw + at, end - at);
                at = end;
                if (at == count) break;
            }
            decoded_.clear();
            do {
                decoder_.feed(raw + at, 1, decoded_);
                ++at;
            } while (at < count && !decoder_.plain());
            for (const MarkDecoder::Byte& b : decoded_) {
                port_.received(b.value, b.marked ? markError(b.value, now) : 0);
            }
        }
        if (!now) return;
        if (now->overrun > counts_->overrun) port_.raise(CE_OVERRUN);
        counts_ = now;
    }

    // What a marked byte stands for, by the counters where the device keeps them.
    UINT markError(uint8_t byte, const std::optional<LineErrorCounts>& now) const {
        if (!now || !counts_) return byte == 0 ? CE_BREAK : CE_FRAME;
        if (byte == 0 && now->breaks > counts_->breaks) return CE_BREAK;
        return now->parity > counts_->parity ? CE_RXPARITY : CE_FRAME;
    }

    // The modem inputs as the device has them now; a change is signalled to the port.
    void readModemInputs() const {
        int bits = 0;
        if (ioctl(fd_, TIOCMGET, &bits) != 0) return;
        if (modemBits_ >= 0) {
            const int changed = bits ^ modemBits_;
            UINT events = 0;
            if (changed & TIOCM_CTS) events |= EV_CTS;
            if (changed & TIOCM_DSR) events |= EV_DSR;
            if (changed & TIOCM_CAR) events |= EV_RLSD;
            if (changed & bits & TIOCM_RNG) events |= EV_RING;
            if (events) port_.signal(events);
        }
        modemBits_ = bits;
    }

    // One write of what waits (as much as one chunk holds), unless the kernel is full;
    // true when the kernel took all of it. A kernel that took less has no room until it
    // says so (POLLOUT): the writes a stream's service calls would try meanwhile would
    // each come back empty.
    bool writeOutput() {
        if (full_ || port_.transmitCount() == 0 || outputHeld()) return false;
        uint8_t chunk[kChunk];
        const size_t n = port_.peekTransmit(chunk, sizeof chunk);
        const ssize_t written = ::write(fd_, chunk, n);
        if (written < 0) {
            if (errno == EIO || errno == ENXIO) markGone();
            full_ = errno == EAGAIN;
            return false;
        }
        if (written > 0) inFlight_ = true;
        port_.takeTransmit(static_cast<size_t>(written));
        full_ = static_cast<size_t>(written) < n;
        return !full_;
    }

    void modemLine(int line, bool high) {
        if (!gone_) ioctl(fd_, high ? TIOCMBIS : TIOCMBIC, &line);
    }

    int fd_;
    OpenPort& port_;
    SavedTermios saved_;
    MarkDecoder decoder_;
    std::vector<MarkDecoder::Byte> decoded_;
    std::optional<LineErrorCounts> counts_;
    bool pseudoTerminal_;
    bool marked_ = true;  // the kernel marks bad bytes and breaks in the input (PARMRK)
    mutable int modemBits_ = -1;  // the modem-status bits last read; -1: the device has none
    mutable bool inFlight_ = false;  // a write put bytes in the kernel that may not be sent yet
    bool readable_ = true;  // the kernel may have bytes for us
    bool full_ = false;     // the kernel took less than the last write: no room until POLLOUT
    bool throttled_ = false;
    bool gone_ = false;
};

int16_t openFailure(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
        case EROFS:
            return IE_NOACCESS;
        case EBUSY:
            return IE_OPEN;
        default:
            return IE_HARDWARE;
    }
}

// Another program holds the device: by our kind of lock, or by its exclusive mode (EBUSY).
void noteLocked(int port, int fd, int osError) {
    std::string reason = "locked by another program";
    if (fd >= 0) {
        if (const auto holder = lockHolder(fd)) reason += " (PID " + std::to_string(*holder) + ")";
    }
    noteFailure(port, "lock", reason, osError);
}

}  // namespace

std::unique_ptr<Device> openTtyDevice(int portNumber, const std::string& path, OpenPort& port,
                                      int16_t& code) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        code = openFailure(error);
        if (error == EBUSY) {
            noteLocked(portNumber, -1, error);
        } else {
            noteSystemFailure(portNumber, "open", error);
        }
        return nullptr;
    }
    // flock holds off a second open from this process or another that asks for the lock;
    // TIOCEXCL, where the device allows it, every other open but root's.
    SavedTermios saved;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        code = error == EWOULDBLOCK ? IE_OPEN : IE_HARDWARE;
        if (error == EWOULDBLOCK) {
            noteLocked(portNumber, fd, error);
        } else {
            noteSystemFailure(portNumber, "lock", error);
        }
    } else if (!saveTermios(fd, saved)) {
        code = IE_HARDWARE;  // not a tty
        noteSystemFailure(portNumber, "open", errno);
    } else {
        ioctl(fd, TIOCEXCL);
        if (tracing(Trace::Tty)) trace(Trace::Tty, "COM" + std::to_string(portNumber) + " opened " + path);
        return std::make_unique<TtyDevice>(fd, port, saved);
    }
    ::close(fd);
    return nullptr;
}

}  // namespace brisk::platform
