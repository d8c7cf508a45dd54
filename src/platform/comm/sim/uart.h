// The simulated UART of one COM port: its framing, its modem lines, its end of whatever
// line it is wired to, and what it recorded. It exists whether the port is open or not;
// an open port lends it its queues.
#pragma once

#include <brisklane/sim.hpp>

#include <optional>
#include <vector>

#include "platform/comm/open_port.h"
#include "platform/comm/sim/line_end.h"
#include "platform/comm/sim/line_noise.h"

namespace brisk::sim {

class Line;

class SimUart final : public LineEnd {
public:
    explicit SimUart(int number) : number_(number) {}
    int number() const { return number_; }

    void wire(Line* line);
    Line* line() const { return line_; }

    // The driver's side, through the port's device.
    void open(platform::OpenPort& port);
    void close();
    // The line is gone: an open port is marked lost.
    void lose();
    void setFraming(const Framing& framing);
    const Framing& framing() const { return framing_; }
    void setDtr(bool high);
    void setRts(bool high);
    bool dtr() const { return dtr_; }
    bool rts() const { return rts_; }
    void setBreak(bool on);
    // XON or XOFF, sent ahead of the transmit queue.
    void sendControl(uint8_t byte);
    // The transmitter may have something to send from now on.
    void kick();
    // The line found a byte held by the port's own hold (XOFF received or set) since the
    // last kick: the hold's release must be told to it.
    bool portHoldMet() const { return portHoldMet_; }
    void setStalled(bool stalled);

    // CTS, DSR, RLSD and RI as this port sees them now.
    ModemInputs inputs() const;
    void setUnwiredInputs(ModemInputs inputs);
    // Reports changes of the inputs to the open port (EV_ flags, holds released).
    void inputsMayHaveChanged();

    LineNoise* incomingNoise() override { return &incoming_; }
    LineNoise* outgoingNoise() override { return &outgoing_; }
    // The latest bytes that crossed the line, at least kRecordLimit of them when there were.
    std::vector<LineByte>& record() { return record_; }
    static constexpr size_t kRecordLimit = size_t{1} << 18;
    const std::vector<SignalChange>& history() const { return history_; }

    bool outgoing(Outgoing& next) const override;
    void started(uint64_t startNs) override;
    const Framing* samplingFraming() const override { return &framing_; }
    void arrived(uint8_t byte, UINT errors, uint64_t ns) override;
    void farSignalsChanged(const SimUart& far) override;
    SimUart* uart() override { return this; }
    const SimUart* uart() const override { return this; }

private:
    bool transmitHeld() const;
    void changed(Signal signal, bool high);

    int number_;
    Line* line_ = nullptr;
    platform::OpenPort* port_ = nullptr;
    Framing framing_;
    bool dtr_ = false;
    bool rts_ = false;
    bool break_ = false;
    bool stalled_ = false;
    mutable bool portHoldMet_ = false;
    std::optional<uint8_t> control_;
    ModemInputs unwiredInputs_;
    ModemInputs seen_;  // the inputs as last reported to the port
    LineNoise incoming_;
    LineNoise outgoing_;
    void remember(const LineByte& entry);
    std::vector<LineByte> record_;
    std::vector<SignalChange> history_;
};

}  // namespace brisk::sim
