// Brisklane comm driver: COM1..COM4 with a receive and a transmit queue per open device,
// in the manner of the classic 16-bit Windows communications driver.
//
// Summary
//   OpenComm        open "COM1".."COM4" with queue sizes; the device handle of COMk is k - 1
//   BuildCommDCB    fill a DCB from "COMk:baud,parity,data,stop"
//   SetCommState    apply a DCB to the device named by its Id
//   GetCommState    read the state in force
//   ReadComm        take bytes from the receive queue (count negated: a line error pending)
//   WriteComm       queue bytes for sending (count negated: a line error pending)
//   GetCommError    collect and clear the pending CE_ bits; fill COMSTAT when given one
//   GetCommEventMask  collect and clear event flags; SetCommEventMask chooses them
//   EscapeCommFunction  DTR, RTS, break and the XOFF hold by hand
//   FlushComm       empty the transmit (0) or receive (1) queue
//   CloseComm       close the device
//
// Where the bytes go is chosen per port before it is opened (MapCommToDevice and
// MapCommToSimulation at the end of this header): a simulated line (sim.h) or a POSIX tty.
// Every call first brings the system's clock sources up to date, so bytes that fell due
// are in the queues; under the virtual clock a status query (GetCommError with a COMSTAT)
// also lets a little time pass, so that a loop which only polls comes to an end.
//
// What the driver does with the bytes, whatever the backend:
//   - the receive queue takes what arrives; a byte that finds it full is lost and raises
//     CE_RXOVER; with fNull set, NUL bytes are dropped on arrival;
//   - WriteComm queues what fits and raises CE_TXFULL when some bytes did not fit;
//   - line errors (CE_ bits) stay pending until GetCommError collects them, and every
//     ReadComm or WriteComm returns its count negated while any are pending;
//   - with fOutX, a received XoffChar holds the transmit queue and XonChar releases it
//     (neither is queued); with fInX, fRtsflow or fDtrflow, the driver throttles the far end
//     (XOFF sent, RTS or DTR dropped) when the receive queue holds its size less XoffLim bytes
//     and releases it when the queue has fallen to XonLim; fOutxCtsFlow and fOutxDsrFlow hold
//     the transmit queue while CTS or DSR is low.
//
// A lost device. When the device goes away under an open port (a simulated cable pulled, a
// tty that hangs up or fails with EIO or ENXIO, the far side of a pseudo-terminal closed, a
// network link closed), the port is lost until it is closed:
//   - CE_IOE is raised and stays pending: every GetCommError reports it, collecting does not
//     clear it (other bits collect as usual), so every ReadComm and WriteComm returns its
//     count negated;
//   - ReadComm gives what had arrived before the loss, then nothing;
//   - WriteComm moves nothing and raises no CE_TXFULL; the transmit queue is dropped, so
//     cbOutQue is 0 and a wait for it to drain ends at once;
//   - the status queries do no device work and nothing wakes for the port; SetCommState
//     and EscapeCommFunction give IE_HARDWARE; FlushComm and CloseComm work as usual.
// CE_IOE ("I/O error", which the classic driver raised on printer ports only) is the bit a
// loss raises: it names a failure of the device itself, not damage to the line's data, so no
// count of framing, parity, overrun or queue errors takes it in, and a serial port raises it
// for nothing else. CE_DNS ("device not selected") would say the device may come back.
//
// Error codes (negative results of OpenComm and of the functions that return a code):
//   IE_BADID    -1  the name is empty or not COM1..COM4, or the handle is not 0..3
//   IE_OPEN     -2  the port is already open (in this process or, for a tty, another one)
//   IE_NOPEN    -3  the handle names a port that is not open
//   IE_MEMORY   -4  a queue size outside 1..32767, or the queues cannot be allocated
//   IE_DEFAULT  -5  settings or an argument the driver cannot apply (data bits outside
//                   5..8, an unknown parity, stop-bit, escape or queue code, XonChar equal
//                   to XoffChar with XON/XOFF on), or a state the device refused
//   IE_HARDWARE -10 the device is missing or not available (also: the device is lost)
//   IE_NOACCESS -11 the device exists but may not be opened (permission refused)
//   IE_BAUDRATE -12 the rate is not one the BaudRate field can carry or the device takes
#ifndef BRISKLANE_COMM_H
#define BRISKLANE_COMM_H

#include <stdint.h>

#include <brisklane/platform.h>

#ifdef __cplusplus
extern "C" {
#endif

#define IE_BADID ((int16_t)(-1))
#define IE_OPEN ((int16_t)(-2))
#define IE_NOPEN ((int16_t)(-3))
#define IE_MEMORY ((int16_t)(-4))
#define IE_DEFAULT ((int16_t)(-5))
#define IE_HARDWARE ((int16_t)(-10))
#define IE_NOACCESS ((int16_t)(-11))
#define IE_BAUDRATE ((int16_t)(-12))

// Line-error bits returned by GetCommError
#define CE_RXOVER ((UINT)0x0001)  // receive queue overflow
#define CE_OVERRUN ((UINT)0x0002)  // receive overrun
#define CE_RXPARITY ((UINT)0x0004)  // parity error
#define CE_FRAME ((UINT)0x0008)  // framing error
#define CE_BREAK ((UINT)0x0010)  // break condition
#define CE_CTSTO ((UINT)0x0020)  // CTS time-out
#define CE_DSRTO ((UINT)0x0040)  // DSR time-out
#define CE_RLSDTO ((UINT)0x0080)  // RLSD time-out
#define CE_TXFULL ((UINT)0x0100)  // transmit queue full
#define CE_PTO ((UINT)0x0200)  // printer time-out
#define CE_IOE ((UINT)0x0400)  // device I/O error: the device is lost (see above)
#define CE_DNS ((UINT)0x0800)  // printer device not selected
#define CE_OOP ((UINT)0x1000)  // printer out of paper
#define CE_MODE ((UINT)0x8000)  // requested mode not supported

// EscapeCommFunction codes
#define SETXOFF ((int16_t)1)
#define SETXON ((int16_t)2)
#define SETRTS ((int16_t)3)
#define CLRRTS ((int16_t)4)
#define SETDTR ((int16_t)5)
#define CLRDTR ((int16_t)6)
#define RESETDEV ((int16_t)7)
#define SETBREAK ((int16_t)8)
#define CLRBREAK ((int16_t)9)

// Parity codes
#define NOPARITY ((BYTE)0)
#define ODDPARITY ((BYTE)1)
#define EVENPARITY ((BYTE)2)
#define MARKPARITY ((BYTE)3)
#define SPACEPARITY ((BYTE)4)

// StopBits codes
#define ONESTOPBIT ((BYTE)0)
#define ONE5STOPBITS ((BYTE)1)
#define TWOSTOPBITS ((BYTE)2)

// Rates above 65535 do not fit the 16-bit BaudRate field. They travel as index codes, as
// the classic driver's did: a BaudRate value from 0xFF00 up is a code (the CBR_ constants
// below, the only codes there are), every value below is the rate itself in bits per
// second. So 1 to 65279 bits per second and the rates of the codes can be set; 65280 to
// 65535 and other rates above them cannot. CommBaudRate and CommBaudField convert between
// the two forms.
#define CBR_115200 ((WORD)0xFF21)
#define CBR_128000 ((WORD)0xFF23)
#define CBR_230400 ((WORD)0xFF24)
#define CBR_256000 ((WORD)0xFF27)
#define CBR_460800 ((WORD)0xFF28)
#define CBR_921600 ((WORD)0xFF29)
#define CBR_500000 ((WORD)0xFF2A)
#define CBR_576000 ((WORD)0xFF2B)
#define CBR_1000000 ((WORD)0xFF2C)
#define CBR_1152000 ((WORD)0xFF2D)
#define CBR_1500000 ((WORD)0xFF2E)
#define CBR_2000000 ((WORD)0xFF2F)
#define CBR_2500000 ((WORD)0xFF30)
#define CBR_3000000 ((WORD)0xFF31)
#define CBR_3500000 ((WORD)0xFF32)
#define CBR_4000000 ((WORD)0xFF33)

// The rate in bits per second that a BaudRate field value stands for; 0 for 0 and for a
// value from 0xFF00 up that is no code.
BRISK_API uint32_t CommBaudRate(WORD field) BRISK_SYMBOL(CommBaudRate);
// The BaudRate field value for a rate: the rate itself below 0xFF00, its code when it has
// one, 0 when the field cannot carry it.
BRISK_API WORD CommBaudField(uint32_t rate) BRISK_SYMBOL(CommBaudField);

typedef struct DCB {
    BYTE Id;        // device handle (low 8 bits): SetCommState applies to this device
    WORD BaudRate;  // bits per second, or a CBR_ index code (see above)
    BYTE ByteSize;  // 5..8
    BYTE Parity;    // NOPARITY..SPACEPARITY
    BYTE StopBits;  // ONESTOPBIT, ONE5STOPBITS, TWOSTOPBITS
    // The three time-outs are kept with the block; a hold lasts as long as its line is low
    // and raises no time-out bit.
    WORD RlsTimeout;  // ms to wait for carrier detect (0: do not wait)
    WORD CtsTimeout;  // ms to wait for CTS
    WORD DsrTimeout;  // ms to wait for DSR

    BYTE fBinary;       // binary mode (the driver treats no byte as end of file)
    BYTE fRtsDisable;   // RTS kept low
    BYTE fParity;       // parity checking (CE_RXPARITY); off with parity on, a tty marks no bad byte
    BYTE fOutxCtsFlow;  // output held while CTS is low
    BYTE fOutxDsrFlow;  // output held while DSR is low
    BYTE fDtrDisable;   // DTR kept low
    BYTE fOutX;         // XON/XOFF on output
    BYTE fInX;          // XON/XOFF on input
    BYTE fPeChar;       // replace bytes with parity errors by PeChar
    BYTE fNull;         // discard received NUL bytes
    BYTE fChEvt;        // EvtChar arrival sets EV_RXFLAG
    BYTE fDtrflow;      // DTR used for input flow control
    BYTE fRtsflow;      // RTS used for input flow control (on a tty: the kernel's RTS/CTS)

    char XonChar;
    char XoffChar;
    WORD XonLim;   // send XON when the receive queue falls to this many bytes
    WORD XoffLim;  // send XOFF when the free receive space falls to this many bytes
    char PeChar;
    char EofChar;  // kept with the block (binary mode only)
    char EvtChar;
    WORD TxDelay;  // kept with the block; bytes leave at the line's pace
} DCB;

typedef struct COMSTAT {
    BYTE status;    // CSTF_ flags
    WORD cbInQue;   // bytes in the receive queue
    WORD cbOutQue;  // bytes in the transmit queue (and, for a tty, not yet sent by the kernel)
} COMSTAT;

#define CSTF_CTSHOLD ((BYTE)0x01)
#define CSTF_DSRHOLD ((BYTE)0x02)
#define CSTF_RLSDHOLD ((BYTE)0x04)
#define CSTF_XOFFHOLD ((BYTE)0x08)
#define CSTF_XOFFSENT ((BYTE)0x10)
#define CSTF_EOF ((BYTE)0x20)
#define CSTF_TXIM ((BYTE)0x40)

// Event flags of GetCommEventMask
#define EV_RXCHAR ((UINT)0x0001)
#define EV_RXFLAG ((UINT)0x0002)
#define EV_TXEMPTY ((UINT)0x0004)
#define EV_CTS ((UINT)0x0008)
#define EV_DSR ((UINT)0x0010)
#define EV_RLSD ((UINT)0x0020)
#define EV_BREAK ((UINT)0x0040)
#define EV_ERR ((UINT)0x0080)
#define EV_RING ((UINT)0x0100)

// Opens "COM1".."COM4" (case ignored) with the given queue sizes (1..32767). Returns the
// device handle (COMk: k - 1) or a negative IE_ code: IE_BADID for another name, IE_OPEN
// when the port is open already, IE_MEMORY for a size outside 1..32767, IE_HARDWARE or
// IE_NOACCESS when its device cannot be opened. The device starts at 9600 bits per second,
// 8 data bits, no parity, one stop bit, no flow control, with DTR and RTS raised.
BRISK_API int16_t OpenComm(const char* name, UINT inQueue, UINT outQueue) BRISK_SYMBOL(OpenComm);
// Fills Id (k - 1), BaudRate (see CommBaudField), Parity (n o e m s, either case), ByteSize
// (5..8) and StopBits (1, 1.5, 2) from "COMk:baud,p,d,s" and returns 0; fBinary, XonChar
// (0x11) and XoffChar (0x13) are set as a driver's defaults and nothing else is touched.
// Returns -1 for a text it cannot read (a field missing, out of range or followed by more
// text), with the block unchanged.
BRISK_API int16_t BuildCommDCB(const char* text, DCB* dcb) BRISK_SYMBOL(BuildCommDCB);
// Applies the whole block to the device its Id names: rate, framing, flow control, the
// special characters and limits; DTR and RTS follow fDtrDisable and fRtsDisable. Returns 0,
// or IE_BADID, IE_NOPEN, IE_BAUDRATE or IE_DEFAULT with the state in force unchanged.
BRISK_API int16_t SetCommState(const DCB* dcb) BRISK_SYMBOL(SetCommState);
// The block in force, as the last successful SetCommState (or the open) left it, with Id
// the handle: fit to be set again. 0, or IE_BADID / IE_NOPEN with the block unchanged.
BRISK_API int16_t GetCommState(int16_t handle, DCB* dcb) BRISK_SYMBOL(GetCommState);
// Takes up to `count` bytes from the receive queue. The number taken, negated when a line
// error is pending; 0 for a handle not open, a null buffer or a count of 0 or less.
BRISK_API int16_t ReadComm(int16_t handle, void* buffer, int16_t count) BRISK_SYMBOL(ReadComm);
// Takes up to `count` bytes of what the receive queue holds already, as ReadComm does, but
// asks the device for nothing: bytes that have not reached the queue yet stay where they
// are, for the next ReadComm or status query. For a caller that throws away what it has been
// given so far at no cost of its own (no device call). The same results as ReadComm.
BRISK_API int16_t ReadCommQueued(int16_t handle, void* buffer, int16_t count) BRISK_SYMBOL(ReadCommQueued);
// Queues up to `count` bytes, as many as fit (CE_TXFULL when not all did). The number
// queued, negated when a line error is pending; 0 for a handle not open, a null buffer or
// a count of 0 or less.
BRISK_API int16_t WriteComm(int16_t handle, const void* buffer, int16_t count)
    BRISK_SYMBOL(WriteComm);
// Pending CE_ bits, cleared by the call (except CE_IOE of a lost device, which stays); with
// `status`, the hold flags (CSTF_) and both queue counts. A handle that is not open gives 0
// and a zeroed status.
BRISK_API int16_t GetCommError(int16_t handle, COMSTAT* status) BRISK_SYMBOL(GetCommError);
// The event flags (EV_) recorded among `mask`, which are then cleared; 0 for a handle not
// open. Only the events chosen with SetCommEventMask are recorded (none after the open).
BRISK_API UINT GetCommEventMask(int16_t handle, int16_t mask) BRISK_SYMBOL(GetCommEventMask);
// Chooses the events to record from now on; returns the events recorded until now (0 for
// a handle not open).
BRISK_API UINT SetCommEventMask(int16_t handle, UINT mask) BRISK_SYMBOL(SetCommEventMask);
// SETDTR, CLRDTR, SETRTS, CLRRTS: the line at once; SETBREAK, CLRBREAK: a break held on the
// transmit line; SETXOFF, SETXON: the transmit queue held or released as if XOFF or XON had
// arrived. 0, or IE_BADID / IE_NOPEN, or IE_DEFAULT for another code (RESETDEV included:
// it resets printers only). On a device without modem lines (a pseudo-terminal) the DTR
// and RTS codes do nothing and give 0.
BRISK_API int32_t EscapeCommFunction(int16_t handle, int16_t function)
    BRISK_SYMBOL(EscapeCommFunction);
// Empties the transmit (0) or receive (1) queue, the device's own buffer included. 0, or
// IE_BADID / IE_NOPEN, or IE_DEFAULT for another queue code.
BRISK_API int16_t FlushComm(int16_t handle, int16_t queue) BRISK_SYMBOL(FlushComm);
// Closes the device: DTR and RTS drop, both queues are dropped (a byte already on the wire
// still arrives). 0, or IE_BADID / IE_NOPEN for a handle not open.
BRISK_API int16_t CloseComm(int16_t handle) BRISK_SYMBOL(CloseComm);
// TRUE when the port holds received bytes or a line error not yet collected (a lost port:
// received bytes only, its CE_IOE stays pending for good). It asks no device and costs no
// time: a timer's condition (SetTimerCondition) may read it. FALSE for a handle not open.
BRISK_API BRISK_BOOL CommPending(int16_t handle) BRISK_SYMBOL(CommPending);

// Why the last OpenComm or SetCommState of COM`port` (1..4) failed: the call that failed and
// the reason, as "open: permission denied", "open: no such file or directory", "open: not a
// terminal device", "lock: locked by another program (PID 4242)", "connect to
// 127.0.0.1:2217: connection refused", "look up nowhere.invalid: Name or service not known",
// "set the line: the server refused 1.5 stop bits". "" when that call succeeded, when it
// failed for a reason of the driver's own (a queue size, a rate it does not know: the IE_
// code says it all), or for a port outside 1..4. It stays until the port's next OpenComm or
// SetCommState; the IE_ code of the call is unchanged. When an open port's line is lost
// (CE_IOE) for a reason the driver knows, that reason replaces it: "the connection: the
// server closed the connection", "the connection: the server sent 10 000 option requests;
// giving up".
BRISK_API const char* CommErrorText(int port) BRISK_SYMBOL(CommErrorText);
// The operating system's error number (errno) of that failure (EWOULDBLOCK or EBUSY for a
// lock); 0 when it had none (a refusal of the server, no failure).
BRISK_API int CommErrorNumber(int port) BRISK_SYMBOL(CommErrorNumber);

// Where COM1..COM4 (port 1..4) lead. A port's route is read when it is opened; an open
// port keeps its device until it is closed. platformStart sets the defaults: under the
// virtual clock every port is a simulated line (see sim.h); under the real clock COMk
// takes the route named by the environment variable BRISK_COMk (a device path, a sim:
// line or a serial server on the network, see comm_routes.h), else /dev/ttyS(k-1).
// MapCommToRoute maps a port by such a text. Both return FALSE for a port outside 1..4
// (nothing changes).
BRISK_API BRISK_BOOL MapCommToDevice(int port, const char* path) BRISK_SYMBOL(MapCommToDevice);
BRISK_API BRISK_BOOL MapCommToSimulation(int port) BRISK_SYMBOL(MapCommToSimulation);
// The device path a port is mapped to; empty for a simulated line or a port outside 1..4.
BRISK_API const char* CommDevicePath(int port) BRISK_SYMBOL(CommDevicePath);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // BRISKLANE_COMM_H
