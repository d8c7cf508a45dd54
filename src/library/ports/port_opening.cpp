// Opening a port and setting its line: the settings as a mode text for BuildCommDCB, then
// the fields the library always sets itself, whatever the translation produced.
#include <brisklane/comm.h>
#include <brisklane/serial.h>

#include <string>

#include "library/core/library_state.h"
#include "library/core/reporting.h"
#include "library/ports/line_settings.h"

namespace brisk {
namespace {

constexpr int16_t kDefaultQueue = 4096;
constexpr WORD kHandshakeTimeout = 50;
constexpr WORD kXonLimit = 30;

char firstCharacter(const char* text) { return text != nullptr ? text[0] : '\0'; }

void setLineFields(DCB& dcb, int32_t baud, int16_t dataBits, int16_t stopCode, char handshake,
                   int16_t inQueue) {
    const bool rtsCts = handshake == 'H' || handshake == 'h';
    const bool xonXoff = handshake == 'X' || handshake == 'x';
    const bool dtrDsr = handshake == 'D' || handshake == 'd';
    // A rate above 65535 travels as the driver's index code; one that has neither form
    // gives 0, which the device refuses.
    dcb.BaudRate = CommBaudField(static_cast<uint32_t>(baud));
    dcb.ByteSize = static_cast<BYTE>(dataBits);
    dcb.StopBits = stopBitsCode(stopCode);
    dcb.RlsTimeout = 0;
    dcb.CtsTimeout = rtsCts ? kHandshakeTimeout : 0;
    dcb.DsrTimeout = dtrDsr ? kHandshakeTimeout : 0;
    dcb.fOutxCtsFlow = rtsCts;
    dcb.fRtsflow = rtsCts;
    dcb.fOutX = xonXoff;
    dcb.fInX = xonXoff;
    dcb.fOutxDsrFlow = dtrDsr;
    dcb.fDtrflow = dtrDsr;
    dcb.fNull = 1;
    dcb.XonLim = kXonLimit;
    dcb.XoffLim = static_cast<WORD>(inQueue / 2 + 1);
    dcb.fBinary = 1;
    dcb.fParity = 1;
}

}  // namespace
}  // namespace brisk

using namespace brisk;

extern "C" int16_t SERIALOPENPORT(int16_t port, int16_t inQueue, int16_t outQueue, int32_t baud,
                                  int16_t dataBits, int16_t stopCode, const char* parityText,
                                  const char* handshakeText) {
    if (!isStarted()) {
        notStartedReply();
        return -1;
    }
    LibraryState& s = state();
    const char parity = firstCharacter(parityText);
    const char handshake = firstCharacter(handshakeText);
    if (inQueue <= 0) inQueue = kDefaultQueue;
    if (outQueue <= 0) outQueue = kDefaultQueue;

    // An empty name (a port outside 1..4) makes the open fail.
    const char* deviceName = portDeviceName(port);
    const int16_t handle =
        OpenComm(deviceName, static_cast<UINT>(inQueue), static_cast<UINT>(outQueue));
    if (handle < 0) {
        reportFailure(s.mainWindow, "Requested port could not be opened!", kCaption, MB_ICONHAND);
        return handle;
    }
    // From here on the port is open for the whole library, arrival polling included.
    s.PortTable[port - 1].portHandle = handle;
    s.PortTable[port - 1].receiveQueue = inQueue;
    s.workDcb.Id = static_cast<BYTE>(handle);

    const std::string settingsText = lineSettingsText(port, baud, parity, dataBits, stopCode);
    if (BuildCommDCB(settingsText.c_str(), &s.workDcb) != 0) {
        reportFailure(s.mainWindow, "Port can not be initialized!", deviceName, MB_ICONEXCLAMATION);
    }
    setLineFields(s.workDcb, baud, dataBits, stopCode, handshake, inQueue);
    if (SetCommState(&s.workDcb) != 0) {
        reportFailure(s.mainWindow, "Port does not support function\n     or is in use!",
                      deviceName, MB_ICONEXCLAMATION);
        return -1;
    }
    return handle;
}
