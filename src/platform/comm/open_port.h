// One open device as the driver keeps it: the receive and transmit queues, the DCB in force,
// the pending line errors and events, and the flow-control state, whatever the backend.
#pragma once

#include <brisklane/comm.h>

#include <memory>

#include "platform/comm/byte_queue.h"
#include "platform/comm/device.h"

namespace brisk::platform {

class OpenPort {
public:
    OpenPort(int16_t handle, size_t inQueue, size_t outQueue);
    ~OpenPort();
    OpenPort(const OpenPort&) = delete;
    OpenPort& operator=(const OpenPort&) = delete;

    // The block a port starts with: 9600 8N1, no flow control.
    static DCB initialState(int16_t handle, size_t inQueue);

    // Takes the backend and sets the initial state on it; 0 or a negative IE_ code.
    int16_t start(std::unique_ptr<Device> device);
    // Lets the backend move what can move now; nothing once the port is lost.
    void service();
    const DCB& state() const { return dcb_; }
    int16_t setState(const DCB& dcb);

    // The driver calls.
    size_t read(uint8_t* out, size_t count);
    // A read of what the receive queue holds now, the device not asked for more.
    size_t readQueued(uint8_t* out, size_t count);
    size_t write(const uint8_t* bytes, size_t count);
    bool errorsPending() const { return errors_ != 0; }
    // Received bytes or a line error to collect (a lost port's CE_IOE aside).
    bool pending() const { return !rx_.empty() || (errors_ != 0 && !lost_); }
    UINT collectErrors();
    COMSTAT status() const;
    UINT takeEvents(UINT mask);
    UINT chooseEvents(UINT mask);
    int16_t escape(int16_t function);
    int16_t flush(int16_t queue);

    // What the backend reports.
    void received(uint8_t byte, UINT errors);
    // Bytes that came without errors, taken as received() takes them one by one.
    void receivedRun(const uint8_t* bytes, size_t count);
    void raise(UINT errors);
    void signal(UINT events) { events_ |= events & eventMask_; }
    // The events the client chose to be told of.
    UINT eventMask() const { return eventMask_; }
    // Room left in the receive queue, for a backend that can hold its far end off.
    size_t receiveSpace() const { return rx_.space(); }
    // The transmit queue as the backend drains it.
    size_t transmitCount() const { return tx_.size(); }
    size_t peekTransmit(uint8_t* out, size_t count) const { return tx_.peek(out, count); }
    void takeTransmit(size_t count);
    // Counts every change of the queues' contents: bytes received, read, written or sent.
    uint64_t traffic() const { return traffic_; }
    // True while XOFF (fOutX) or SETXOFF holds the transmit queue.
    bool transmitHeld() const { return softHold_; }

    // The device is gone (its cable pulled, a tty hung up, its link closed). From now on
    // CE_IOE is pending and stays pending: every collection reports it and none clears it.
    // The transmit queue is dropped and writes move nothing; reads give what had arrived
    // before, then nothing; the backend is asked for nothing more, so a status query costs
    // no device work and nothing wakes for the port. It lasts until the port is closed.
    void markLost();
    bool lost() const { return lost_; }

private:
    void applyModemOutputs();
    // Tells the clock when the port has just come to be pending: a timer's condition may
    // read it, and the clock asks the sources again.
    void notePending(bool wasPending);
    void checkThrottleOnArrival();
    void checkThrottleOnRemoval();
    bool inputFlowControl() const { return dcb_.fInX || dcb_.fRtsflow || dcb_.fDtrflow; }

    ByteQueue rx_;
    ByteQueue tx_;
    DCB dcb_;
    UINT errors_ = 0;
    UINT events_ = 0;
    UINT eventMask_ = 0;
    bool softHold_ = false;
    bool throttled_ = false;
    bool lost_ = false;
    uint64_t traffic_ = 0;
    // Declared last: the backend goes first when the port closes, while the queues live.
    std::unique_ptr<Device> device_;
};

}  // namespace brisk::platform
