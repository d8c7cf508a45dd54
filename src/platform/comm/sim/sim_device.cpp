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
    // The line learns of what it did not make itself: a change of the transmit queue or of
    // its hold. A service that finds neither changed has nothing to tell it.
    void service() override {
        const size_t count = port_.transmitCount();
        const bool held = port_.transmitHeld();
        if (count == kickedCount_ && held == kickedHeld_) return;
        uart_.kick();
        // As the kick left them: the line may have started a byte at once.
        kickedCount_ = port_.transmitCount();
        kickedHeld_ = port_.transmitHeld();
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
        const ModemInputs in = uart_.inputs();
        BYTE flags = 0;
        if (dcb.fOutxCtsFlow && !in.cts) flags |= CSTF_CTSHOLD;
        if (dcb.fOutxDsrFlow && !in.dsr) flags |= CSTF_DSRHOLD;
        return flags;
    }

private:
    SimUart& uart_;
    platform::OpenPort& port_;
    size_t kickedCount_ = 0;
    bool kickedHeld_ = false;
};

}  // namespace

std::unique_ptr<platform::Device> openSimulatedDevice(int port, platform::OpenPort& open) {
    return std::make_unique<SimDevice>(uartOf(port), open);
}

}  // namespace brisk::sim
