// The C face of the simulated lines: each call hands over to the C++ service of the same name.
#include <brisklane/sim.h>
#include <brisklane/sim.hpp>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

using namespace brisk::sim;

namespace {

int copyBytes(const std::vector<uint8_t>& bytes, uint8_t* buffer, int size) {
    if (buffer != nullptr && size > 0) {
        size_t n = std::min(bytes.size(), static_cast<size_t>(size));
        std::memcpy(buffer, bytes.data(), n);
    }
    return static_cast<int>(bytes.size());
}

}  // namespace

void BriskConnectPorts(int a, int b) { connectPorts(a, b); }
void BriskAttachEcho(int port) { attachPeer(port, std::make_shared<EchoPeer>()); }
void BriskUnwire(int port) { unwire(port); }

void BriskSetModemInputs(int port, const BriskModemInputs* inputs) {
    if (inputs == nullptr) return;
    setModemInputs(port, ModemInputs{inputs->cts != FALSE, inputs->dsr != FALSE,
                                     inputs->rlsd != FALSE, inputs->ring != FALSE});
}

BOOL BriskPortDtr(int port) { return dtr(port) ? TRUE : FALSE; }
BOOL BriskPortRts(int port) { return rts(port) ? TRUE : FALSE; }

int BriskSentBytes(int port, uint8_t* buffer, int size) {
    return copyBytes(sentBytes(port), buffer, size);
}
int BriskReceivedBytes(int port, uint8_t* buffer, int size) {
    return copyBytes(receivedBytes(port), buffer, size);
}
void BriskClearLineRecord(int port) { clearLineRecord(port); }
void BriskSetLineRecording(BOOL on) { setLineRecording(on != FALSE); }

void BriskFailComm(BriskCommCall call, int count, int16_t code) {
    failComm(static_cast<CommCall>(call), count, code);
}
void BriskInjectReadError(int port, uint16_t errors, int count) {
    injectReadError(port, errors, count);
}
void BriskInjectWriteError(int port, uint16_t errors, int count) {
    injectWriteError(port, errors, count);
}

void BriskInjectLineFault(int port, BriskWay way, const BriskLineFault* fault) {
    if (fault == nullptr) return;
    LineFault cxx;
    cxx.kind = static_cast<Noise>(fault->kind);
    cxx.first = fault->first;
    cxx.every = fault->every;
    cxx.count = fault->count;
    cxx.xorMask = fault->xorMask;
    cxx.errors = fault->errors;
    cxx.extra = fault->extra;
    injectLineFault(port, static_cast<Way>(way), cxx);
}

void BriskInjectRandomNoise(int port, BriskWay way, const BriskRandomNoise* noise) {
    if (noise != nullptr) injectRandomNoise(port, static_cast<Way>(way), *noise);
}
BriskRandomNoiseCounts BriskGetRandomNoiseCounts(int port, BriskWay way) {
    return randomNoiseCounts(port, static_cast<Way>(way));
}

void BriskStallTransmit(int port, BOOL stalled) { stallTransmit(port, stalled != FALSE); }

void BriskPullCable(int port, uint64_t atMicros) { pullCable(port, atMicros); }
