// The simulated backend of an open port: the port's UART on its simulated line.
#include "platform/comm/route.h"
#include "platform/comm/sim/sim_world.h"

namespace brisk::sim {
namespace {

class SimDevice final : public platform::Device {
public:
    SimDevice(SimUart& uart, platform::OpenPort& port) : uart_(uart), port_(port) {
        uart_.open(port_);
    }
    ~SimDevice() override { uart_.close(); }

    int16_t apply(const DCB& dcb) override {
        uart_.setFraming(Framing::of(dcb));
        return 0;
    }
    // The line learns of what it did not make itself: bytes written (every write of the
    // port comes here), or the port's hold released after the line found a byte held by
    // it. A queue that only shrank did so by the line's own start or by a flush, which the
    // line finds out when the start falls due; a hold the line has not met leaves its next
    // start where it was.
    void queued() override { uart_.kick(); }
    void service() override {
        if (uart_.portHoldMet() && !port_.transmitHeld()) uart_.kick();
    }
    void setDtr(bool high) override { uart_.setDtr(high); }
    void setRts(bool high) override { uart_.setRts(high); }
    void setBreak(bool on) override { uart_.setBreak(on); }

    // The far end is told the way the block says: XOFF / XON, RTS, DTR.
    void throttleInput(bool stop) override {
        const DCB& dcb = port_.state();
        if (dcb.fInX) uart_.sendControl(static_cast<uint8_t>(stop ? dcb.XoffChar : dcb.XonChar));
        if (dcb.fRtsflow) uart_.setRts(!stop);
        if (dcb.fDtrflow) uart_.setDtr(!stop);
    }
    // The UART holds nothing beyond the frame on the wire, which goes on regardless.
    void flushTransmit() override {}
    void flushReceive() override {}
    size_t unsent() const override { return 0; }

    BYTE holds() const override {
        const DCB& dcb = port_.state();
        if (!dcb.fOutxCtsFlow && !dcb.fOutxDsrFlow) return 0;
        const ModemInputs in = uart_.inputs();
        BYTE flags = 0;
        if (dcb.fOutxCtsFlow && !in.cts) flags |= CSTF_CTSHOLD;
        if (dcb.fOutxDsrFlow && !in.dsr) flags |= CSTF_DSRHOLD;
        return flags;
    }

private:
    SimUart& uart_;
    platform::OpenPort& port_;
};

}  // namespace

std::unique_ptr<platform::Device> openSimulatedDevice(int port, platform::OpenPort& open) {
    return std::make_unique<SimDevice>(uartOf(port), open);
}

}  // namespace brisk::sim
