#include "platform/comm/tty/tty_device.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/comm/tty/mark_decoder.h"
#include "platform/comm/tty/tty_kernel.h"
#include "platform/scheduler.h"

namespace brisk::platform {
namespace {

constexpr size_t kChunk = 4096;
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
// 8 data bits and no parity whatever it is asked.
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

class TtyDevice final : public Device, public WakeSource {
public:
    TtyDevice(int fd, OpenPort& port, const SavedTermios& saved)
        : fd_(fd),
          port_(port),
          saved_(saved),
          counts_(lineErrorCounts(fd)),
          framingFixed_(pseudoTerminal(fd)) {
        addWakeSource(this);
    }

    // The device gets back the state it had before the open; the lock goes with the file.
    ~TtyDevice() override {
        removeWakeSource(this);
        setDtr(false);
        setRts(false);
        restoreTermios(fd_, saved_);
        ioctl(fd_, TIOCNXCL);
        ::close(fd_);
    }

    // Nothing changes unless the device takes the whole line as asked.
    int16_t apply(const DCB& dcb) override {
        SavedTermios before;
        if (!saveTermios(fd_, before)) return IE_HARDWARE;
        const TtyLine wanted = lineOf(dcb);
        const bool applied = applyLine(fd_, wanted);
        const std::optional<TtyLine> actual = readLine(fd_);
        int16_t result = 0;
        if (!applied || !actual) {
            result = IE_DEFAULT;
        } else if (!rateClose(wanted.baud, actual->baud)) {
            result = IE_BAUDRATE;
        } else {
            TtyLine same = *actual;
            same.baud = wanted.baud;
            if (framingFixed_) {
                same.dataBits = wanted.dataBits;
                same.parity = wanted.parity;
            }
            if (!(same == wanted)) result = IE_DEFAULT;
        }
        if (result != 0) restoreTermios(fd_, before);
        return result;
    }

    void service() override {
        if (hungUp_) return;
        readInput();
        collectLineErrors();
        collectModemInputs();
        writeOutput();
    }

    // On a device without modem lines (a pseudo-terminal) these do nothing.
    void setDtr(bool high) override { modemLine(TIOCM_DTR, high); }
    void setRts(bool high) override { modemLine(TIOCM_RTS, high); }
    void setBreak(bool on) override { ioctl(fd_, on ? TIOCSBRK : TIOCCBRK); }

    // The driver stops reading: the kernel's buffer fills and the kernel holds the far end
    // off (XOFF, or RTS with hardware handshake); DTR it drops here.
    void throttleInput(bool stop) override {
        throttled_ = stop;
        if (port_.state().fDtrflow) setDtr(!stop);
    }

    void flushTransmit() override { flushTty(fd_, false); }
    void flushReceive() override {
        flushTty(fd_, true);
        decoder_.reset();
    }

    size_t unsent() const override {
        int queued = 0;
        if (ioctl(fd_, TIOCOUTQ, &queued) != 0 || queued < 0) return 0;
        return static_cast<size_t>(queued);
    }

    BYTE holds() const override {
        if (modemBits_ < 0) return 0;
        const DCB& dcb = port_.state();
        BYTE flags = 0;
        if (dcb.fOutxCtsFlow && !(modemBits_ & TIOCM_CTS)) flags |= CSTF_CTSHOLD;
        if (dcb.fOutxDsrFlow && !(modemBits_ & TIOCM_DSR)) flags |= CSTF_DSRHOLD;
        return flags;
    }

    // Due now when the device has bytes to give or room for bytes that wait.
    std::optional<uint64_t> nextDue() const override {
        pollfd p{fd_, events(), 0};
        if (p.events == 0 || ::poll(&p, 1, 0) <= 0) return std::nullopt;
        if ((p.revents & (POLLIN | POLLOUT | POLLHUP | POLLERR)) == 0) return std::nullopt;
        return nowMicros();
    }
    void runDue(uint64_t /*now*/) override { service(); }
    void pollFds(std::vector<pollfd>& fds) const override {
        if (const short wanted = events()) fds.push_back({fd_, wanted, 0});
    }

private:
    short events() const {
        if (hungUp_) return 0;
        short wanted = 0;
        if (!throttled_) wanted |= POLLIN;
        if (port_.transmitCount() > 0 && !outputHeld()) wanted |= POLLOUT;
        return wanted;
    }

    bool outputHeld() const {
        if (port_.transmitHeld()) return true;
        return port_.state().fOutxDsrFlow && modemBits_ >= 0 && !(modemBits_ & TIOCM_DSR);
    }

    void readInput() {
        uint8_t raw[kChunk];
        while (!throttled_) {
            const ssize_t n = ::read(fd_, raw, sizeof raw);
            if (n <= 0) {
                if (n < 0 && errno == EIO) hungUp_ = true;  // the far end of a pty is gone
                return;
            }
            decoded_.clear();
            decoder_.feed(raw, static_cast<size_t>(n), decoded_);
            for (const MarkDecoder::Byte& b : decoded_) {
                port_.received(b.value, b.marked ? markError(b.value) : 0);
            }
        }
    }

    // What a marked byte stands for; the counters, where the device keeps them, say which.
    UINT markError(uint8_t byte) {
        const std::optional<LineErrorCounts> now = lineErrorCounts(fd_);
        if (!now || !counts_) return byte == 0 ? CE_BREAK : CE_FRAME;
        if (byte == 0 && now->breaks > counts_->breaks) return CE_BREAK;
        return now->parity > counts_->parity ? CE_RXPARITY : CE_FRAME;
    }

    void collectLineErrors() {
        if (!counts_) return;
        const std::optional<LineErrorCounts> now = lineErrorCounts(fd_);
        if (!now) return;
        UINT errors = 0;
        if (now->overrun > counts_->overrun) errors |= CE_OVERRUN;
        if (now->frame > counts_->frame) errors |= CE_FRAME;
        if (now->parity > counts_->parity) errors |= CE_RXPARITY;
        if (now->breaks > counts_->breaks) errors |= CE_BREAK;
        counts_ = now;
        if (errors) port_.raise(errors);
    }

    void collectModemInputs() {
        int bits = 0;
        if (ioctl(fd_, TIOCMGET, &bits) != 0) return;
        if (modemBits_ >= 0) {
            const int changed = bits ^ modemBits_;
            UINT events = 0;
            if (changed & TIOCM_CTS) events |= EV_CTS;
            if (changed & TIOCM_DSR) events |= EV_DSR;
            if (changed & TIOCM_CAR) events |= EV_RLSD;
            if (changed & bits & TIOCM_RNG) events |= EV_RING;
            port_.signal(events);
        }
        modemBits_ = bits;
    }

    void writeOutput() {
        uint8_t chunk[kChunk];
        while (!outputHeld()) {
            const size_t n = port_.peekTransmit(chunk, sizeof chunk);
            if (n == 0) return;
            const ssize_t written = ::write(fd_, chunk, n);
            if (written <= 0) {
                if (written < 0 && errno == EIO) hungUp_ = true;
                return;
            }
            port_.takeTransmit(static_cast<size_t>(written));
        }
    }

    void modemLine(int line, bool high) { ioctl(fd_, high ? TIOCMBIS : TIOCMBIC, &line); }

    int fd_;
    OpenPort& port_;
    SavedTermios saved_;
    MarkDecoder decoder_;
    std::vector<MarkDecoder::Byte> decoded_;
    std::optional<LineErrorCounts> counts_;
    bool framingFixed_;
    int modemBits_ = -1;  // the modem-status bits last read; -1: the device has none
    bool throttled_ = false;
    bool hungUp_ = false;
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

}  // namespace

std::unique_ptr<Device> openTtyDevice(const std::string& path, OpenPort& port, int16_t& code) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        code = openFailure(errno);
        return nullptr;
    }
    // flock holds off a second open from this process or another that asks for the lock;
    // TIOCEXCL, where the device allows it, every other open but root's.
    SavedTermios saved;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        code = errno == EWOULDBLOCK ? IE_OPEN : IE_HARDWARE;
    } else if (!saveTermios(fd, saved)) {
        code = IE_HARDWARE;  // not a tty
    } else {
        ioctl(fd, TIOCEXCL);
        return std::make_unique<TtyDevice>(fd, port, saved);
    }
    ::close(fd);
    return nullptr;
}

}  // namespace brisk::platform
