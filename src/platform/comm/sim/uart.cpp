#include "platform/comm/sim/uart.h"

#include "platform/comm/sim/line.h"
#include "platform/comm/sim/event_time.h"

namespace brisk::sim {

void SimUart::wire(Line* line) {
    line_ = line;
    inputsMayHaveChanged();
}

void SimUart::open(platform::OpenPort& port) {
    port_ = &port;
    seen_ = inputs();
}

// A closed port holds its modem lines low and sends nothing more; what is on the wire
// already goes on.
void SimUart::close() {
    port_ = nullptr;
    control_.reset();
    setBreak(false);
    setDtr(false);
    setRts(false);
}

void SimUart::lose() {
    if (port_ != nullptr) port_->markLost();
    control_.reset();
}

void SimUart::changed(Signal signal, bool high) {
    history_.push_back({dueMicros(simNowNs()), signal, high});
    if (LineEnd* far = line_->farEnd(*this)) far->farSignalsChanged(*this);
}

void SimUart::setDtr(bool high) {
    if (dtr_ == high) return;
    dtr_ = high;
    changed(Signal::Dtr, high);
}

void SimUart::setRts(bool high) {
    if (rts_ == high) return;
    rts_ = high;
    changed(Signal::Rts, high);
}

void SimUart::setBreak(bool on) {
    if (break_ == on) return;
    break_ = on;
    history_.push_back({dueMicros(simNowNs()), Signal::Break, on});
    line_->setBreak(*this, on, simNowNs(), framing_.baud);
}

void SimUart::sendControl(uint8_t byte) {
    control_ = byte;
    kick();
}

// The UART samples what arrives with its framing and paces what it sends by it: the line
// works out the arrivals at this end and its next start again.
void SimUart::setFraming(const Framing& framing) {
    framing_ = framing;
    if (line_ != nullptr) kick();
}

void SimUart::kick() {
    // The line works its next start out again, and meets the hold again if it still holds.
    portHoldMet_ = false;
    line_->kick(*this, simNowNs());
}

void SimUart::setStalled(bool stalled) {
    stalled_ = stalled;
    kick();
}

ModemInputs SimUart::inputs() const {
    const LineEnd* far = line_ != nullptr ? line_->farEnd(*this) : nullptr;
    const SimUart* other = far != nullptr ? far->uart() : nullptr;
    if (other == nullptr) return unwiredInputs_;
    return {other->rts(), other->dtr(), other->dtr(), false};
}

void SimUart::setUnwiredInputs(ModemInputs inputs) {
    unwiredInputs_ = inputs;
    inputsMayHaveChanged();
}

void SimUart::inputsMayHaveChanged() {
    const ModemInputs now = inputs();
    const ModemInputs before = seen_;
    seen_ = now;
    if (port_ == nullptr) return;
    UINT events = 0;
    if (now.cts != before.cts) events |= EV_CTS;
    if (now.dsr != before.dsr) events |= EV_DSR;
    if (now.rlsd != before.rlsd) events |= EV_RLSD;
    if (now.ring && !before.ring) events |= EV_RING;
    port_->signal(events);
    if ((now.cts && !before.cts) || (now.dsr && !before.dsr)) kick();
}

bool SimUart::transmitHeld() const {
    if (stalled_) return true;
    if (port_->transmitHeld()) {
        portHoldMet_ = true;
        return true;
    }
    const DCB& dcb = port_->state();
    if (!dcb.fOutxCtsFlow && !dcb.fOutxDsrFlow) return false;
    const ModemInputs in = inputs();
    return (dcb.fOutxCtsFlow && !in.cts) || (dcb.fOutxDsrFlow && !in.dsr);
}

bool SimUart::outgoing(Outgoing& next) const {
    if (port_ == nullptr || break_ || stalled_) return false;
    next.framing = framing_;
    next.notBeforeNs = 0;
    if (control_) {
        next.byte = *control_;
        return true;
    }
    return !transmitHeld() && port_->peekTransmit(&next.byte, 1) == 1;
}

void SimUart::started(uint64_t startNs) {
    uint8_t byte = 0;
    if (control_) {
        byte = *control_;
        control_.reset();
    } else {
        port_->peekTransmit(&byte, 1);
        port_->takeTransmit(1);
    }
    if (recordingLines()) remember({dueMicros(startNs), byte, Direction::Sent, 0});
}

// The record keeps the latest kRecordLimit bytes: once it holds twice that, the older half
// goes, so that a long run stays within a bounded size at a constant cost per byte.
void SimUart::remember(const LineByte& entry) {
    if (record_.size() >= 2 * kRecordLimit) {
        record_.erase(record_.begin(), record_.end() - kRecordLimit);
    }
    record_.push_back(entry);
}

void SimUart::arrived(uint8_t byte, UINT errors, uint64_t ns) {
    if (recordingLines()) {
        remember({dueMicros(ns), byte, Direction::Received, static_cast<uint16_t>(errors)});
    }
    if (port_ != nullptr) port_->received(byte, errors);
}

void SimUart::farSignalsChanged(const SimUart& /*far*/) { inputsMayHaveChanged(); }

}  // namespace brisk::sim
