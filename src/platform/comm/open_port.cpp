#include "platform/comm/open_port.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/clock/scheduler.h"

namespace brisk::platform {
namespace {

constexpr uint32_t kInitialRate = 9600;
constexpr char kXon = 0x11;
constexpr char kXoff = 0x13;
constexpr UINT kLineErrorEvents = CE_FRAME | CE_OVERRUN | CE_RXPARITY;

// IE_BAUDRATE or IE_DEFAULT for a block no device can take, else 0.
int16_t checkState(const DCB& dcb) {
    if (CommBaudRate(dcb.BaudRate) == 0) return IE_BAUDRATE;
    if (dcb.ByteSize < 5 || dcb.ByteSize > 8) return IE_DEFAULT;
    if (dcb.Parity > SPACEPARITY || dcb.StopBits > TWOSTOPBITS) return IE_DEFAULT;
    if ((dcb.fOutX || dcb.fInX) && dcb.XonChar == dcb.XoffChar) return IE_DEFAULT;
    return 0;
}

}  // namespace

OpenPort::OpenPort(int16_t handle, size_t inQueue, size_t outQueue)
    : rx_(inQueue), tx_(outQueue), dcb_(initialState(handle, inQueue)) {}

OpenPort::~OpenPort() = default;

DCB OpenPort::initialState(int16_t handle, size_t inQueue) {
    DCB dcb{};
    dcb.Id = static_cast<BYTE>(handle);
    dcb.BaudRate = kInitialRate;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = 1;
    dcb.XonChar = kXon;
    dcb.XoffChar = kXoff;
    dcb.XonLim = static_cast<WORD>(inQueue / 4);
    dcb.XoffLim = static_cast<WORD>(inQueue / 4);
    return dcb;
}

int16_t OpenPort::start(std::unique_ptr<Device> device) {
    device_ = std::move(device);
    const int16_t result = device_->apply(dcb_);
    if (result == 0) applyModemOutputs();
    return result;
}

void OpenPort::service() {
    if (!lost_) device_->service();
}

int16_t OpenPort::setState(const DCB& dcb) {
    if (const int16_t refused = checkState(dcb)) return refused;
    if (lost_) return IE_HARDWARE;
    if (const int16_t refused = device_->apply(dcb)) return refused;
    const BYTE id = dcb_.Id;
    dcb_ = dcb;
    dcb_.Id = id;
    if (!dcb_.fOutX) softHold_ = false;
    applyModemOutputs();
    device_->service();
    return 0;
}

// DTR and RTS as the block says: low when disabled, following the throttle when they carry
// input flow control, high otherwise.
void OpenPort::applyModemOutputs() {
    device_->setDtr(!dcb_.fDtrDisable && !(dcb_.fDtrflow && throttled_));
    device_->setRts(!dcb_.fRtsDisable && !(dcb_.fRtsflow && throttled_));
}

size_t OpenPort::read(uint8_t* out, size_t count) {
    if (rx_.empty() && !lost_) device_->inputWanted();
    return readQueued(out, count);
}

size_t OpenPort::readQueued(uint8_t* out, size_t count) {
    const size_t n = rx_.pop(out, count);
    if (n > 0) ++traffic_;
    checkThrottleOnRemoval();
    return n;
}

size_t OpenPort::write(const uint8_t* bytes, size_t count) {
    if (lost_) return 0;
    const size_t n = tx_.push(bytes, count);
    if (n < count) raise(CE_TXFULL);
    if (n > 0) {
        ++traffic_;
        device_->queued();
    }
    return n;
}

UINT OpenPort::collectErrors() { return std::exchange(errors_, lost_ ? CE_IOE : 0); }

COMSTAT OpenPort::status() const {
    COMSTAT s{};
    if (lost_) {
        s.cbInQue = static_cast<WORD>(rx_.size());
        return s;
    }
    s.status = device_->holds();
    if (softHold_) s.status |= CSTF_XOFFHOLD;
    if (throttled_ && dcb_.fInX) s.status |= CSTF_XOFFSENT;
    s.cbInQue = static_cast<WORD>(rx_.size());
    s.cbOutQue = static_cast<WORD>(std::min<size_t>(tx_.size() + device_->unsent(), 0xFFFF));
    return s;
}

UINT OpenPort::takeEvents(UINT mask) {
    const UINT taken = events_ & mask;
    events_ &= static_cast<UINT>(~mask);
    return taken;
}

UINT OpenPort::chooseEvents(UINT mask) {
    eventMask_ = mask;
    return events_;
}

int16_t OpenPort::escape(int16_t function) {
    if (lost_) return IE_HARDWARE;
    switch (function) {
        case SETXOFF:
            softHold_ = true;
            break;
        case SETXON:
            softHold_ = false;
            break;
        case SETRTS:
            device_->setRts(true);
            break;
        case CLRRTS:
            device_->setRts(false);
            break;
        case SETDTR:
            device_->setDtr(true);
            break;
        case CLRDTR:
            device_->setDtr(false);
            break;
        case SETBREAK:
            device_->setBreak(true);
            break;
        case CLRBREAK:
            device_->setBreak(false);
            break;
        default:
            return IE_DEFAULT;
    }
    device_->service();
    return 0;
}

int16_t OpenPort::flush(int16_t queue) {
    if (lost_) {
        if (queue == 0) tx_.clear();
        if (queue == 1) rx_.clear();
        return queue == 0 || queue == 1 ? 0 : IE_DEFAULT;
    }
    if (queue == 0) {
        tx_.clear();
        device_->flushTransmit();
    } else if (queue == 1) {
        rx_.clear();
        device_->flushReceive();
        checkThrottleOnRemoval();
    } else {
        return IE_DEFAULT;
    }
    device_->service();
    return 0;
}

void OpenPort::received(uint8_t byte, UINT errors) {
    if (lost_) return;
    if (errors) raise(errors);
    if (dcb_.fOutX && byte == static_cast<uint8_t>(dcb_.XoffChar)) {
        softHold_ = true;
        return;
    }
    if (dcb_.fOutX && byte == static_cast<uint8_t>(dcb_.XonChar)) {
        softHold_ = false;
        device_->service();
        return;
    }
    if (dcb_.fPeChar && (errors & CE_RXPARITY)) byte = static_cast<uint8_t>(dcb_.PeChar);
    if (dcb_.fNull && byte == 0) return;
    if (rx_.full()) {
        raise(CE_RXOVER);
        return;
    }
    const bool wasPending = pending();
    rx_.push(&byte, 1);
    ++traffic_;
    notePending(wasPending);
    signal(EV_RXCHAR);
    if (dcb_.fChEvt && byte == static_cast<uint8_t>(dcb_.EvtChar)) signal(EV_RXFLAG);
    checkThrottleOnArrival();
}

void OpenPort::receivedRun(const uint8_t* bytes, size_t count) {
    // XON and XOFF are acted on, and NUL dropped, where they stand in the run.
    if (dcb_.fOutX || dcb_.fNull) {
        for (size_t i = 0; i < count; ++i) received(bytes[i], 0);
        return;
    }
    if (lost_ || count == 0) return;
    const bool wasPending = pending();
    const size_t taken = rx_.push(bytes, count);
    notePending(wasPending);
    if (taken < count) raise(CE_RXOVER);
    if (taken == 0) return;
    ++traffic_;
    signal(EV_RXCHAR);
    if (dcb_.fChEvt && std::memchr(bytes, static_cast<uint8_t>(dcb_.EvtChar), taken) != nullptr) {
        signal(EV_RXFLAG);
    }
    checkThrottleOnArrival();
}

void OpenPort::raise(UINT errors) {
    const bool wasPending = pending();
    errors_ |= errors;
    notePending(wasPending);
    if (errors & kLineErrorEvents) signal(EV_ERR);
    if (errors & CE_BREAK) signal(EV_BREAK);
}

void OpenPort::notePending(bool wasPending) {
    if (!wasPending && pending()) sourceChanged();
}

void OpenPort::markLost() {
    if (lost_) return;
    lost_ = true;
    errors_ |= CE_IOE;
    tx_.clear();
    softHold_ = false;
    throttled_ = false;
}

void OpenPort::takeTransmit(size_t count) {
    if (count == 0) return;
    tx_.drop(count);
    ++traffic_;
    if (tx_.empty()) signal(EV_TXEMPTY);
}

// The far end is throttled when the free space falls to XoffLim, and released when the
// queue has fallen to XonLim; the two tests sit on different paths so that limits which
// overlap cannot make the throttle flap within one arrival.
void OpenPort::checkThrottleOnArrival() {
    if (lost_ || !inputFlowControl() || throttled_ || rx_.space() > dcb_.XoffLim) return;
    throttled_ = true;
    device_->throttleInput(true);
}

void OpenPort::checkThrottleOnRemoval() {
    if (lost_ || !throttled_ || rx_.size() > dcb_.XonLim) return;
    throttled_ = false;
    device_->throttleInput(false);
}

}  // namespace brisk::platform
