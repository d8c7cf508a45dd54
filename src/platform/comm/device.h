// What a backend does for one open port: it moves bytes between the port's queues and
// its line (a simulated line or a tty) and drives the modem lines.
#pragma once

#include <brisklane/comm.h>

#include <cstddef>
#include <cstdint>

namespace brisk::platform {

class Device {
public:
    virtual ~Device() = default;
    // Rate, framing and flow control of a block already checked by the driver. 0, or a
    // negative IE_ code with nothing changed.
    virtual int16_t apply(const DCB& dcb) = 0;
    // Moves what can move now: called at every driver call and whenever the queues change.
    virtual void service() = 0;
    // Bytes were added to the transmit queue. A backend that hands bytes over in bulk may
    // leave them for its next service or idle wait.
    virtual void queued() { service(); }
    // A read found the receive queue empty: a backend that reads only when told the device
    // is readable looks once more.
    virtual void inputWanted() {}
    virtual void setDtr(bool high) = 0;
    virtual void setRts(bool high) = 0;
    virtual void setBreak(bool on) = 0;
    // The receive queue has reached its high mark (true) or fallen to its low mark again.
    virtual void throttleInput(bool stop) = 0;
    // Drop what the device holds beyond the driver's queue.
    virtual void flushTransmit() = 0;
    virtual void flushReceive() = 0;
    // Bytes past the transmit queue that the device has not yet put on the line.
    virtual size_t unsent() const = 0;
    // CSTF_CTSHOLD and CSTF_DSRHOLD as the modem inputs hold the transmitter now.
    virtual BYTE holds() const = 0;
};

}  // namespace brisk::platform
