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
//   GetCommEventMask  collect and clear event flags
//   EscapeCommFunction  SETDTR / CLRDTR (and RTS, break)
//   FlushComm       empty the transmit (0) or receive (1) queue
//   CloseComm       close the device
//
// Where the bytes go is chosen per port by the platform (see platform_control.h): a
// simulated line on the virtual clock, or a POSIX tty device.
//
// Error codes (negative results of OpenComm and of the state functions):
//   IE_BADID    -1  the name is empty or not COM1..COM4, or the handle names no open device
//   IE_OPEN     -2  the port is already open (in this process or, for a tty, another one)
//   IE_NOPEN    -3  the device is not open (state functions)
//   IE_MEMORY   -4  the queues cannot be allocated
//   IE_DEFAULT  -5  the settings cannot be read or applied
//   IE_HARDWARE -10 the device is missing or not available
//   IE_NOACCESS -11 the device exists but may not be opened (permission refused)
//   IE_BAUDRATE -12 the rate is not supported by the device
#pragma once

#include <cstdint>

#include <brisklane/platform.h>

constexpr int16_t IE_BADID = -1;
constexpr int16_t IE_OPEN = -2;
constexpr int16_t IE_NOPEN = -3;
constexpr int16_t IE_MEMORY = -4;
constexpr int16_t IE_DEFAULT = -5;
constexpr int16_t IE_HARDWARE = -10;
constexpr int16_t IE_NOACCESS = -11;
constexpr int16_t IE_BAUDRATE = -12;

// Line-error bits returned by GetCommError
constexpr UINT CE_RXOVER = 0x0001;    // receive queue overflow
constexpr UINT CE_OVERRUN = 0x0002;   // receive overrun
constexpr UINT CE_RXPARITY = 0x0004;  // parity error
constexpr UINT CE_FRAME = 0x0008;     // framing error
constexpr UINT CE_BREAK = 0x0010;     // break condition
constexpr UINT CE_CTSTO = 0x0020;     // CTS time-out
constexpr UINT CE_DSRTO = 0x0040;     // DSR time-out
constexpr UINT CE_RLSDTO = 0x0080;    // RLSD time-out
constexpr UINT CE_TXFULL = 0x0100;    // transmit queue full
constexpr UINT CE_PTO = 0x0200;
constexpr UINT CE_IOE = 0x0400;
constexpr UINT CE_DNS = 0x0800;
constexpr UINT CE_OOP = 0x1000;
constexpr UINT CE_MODE = 0x8000;      // requested mode not supported

// EscapeCommFunction codes
constexpr int16_t SETXOFF = 1;
constexpr int16_t SETXON = 2;
constexpr int16_t SETRTS = 3;
constexpr int16_t CLRRTS = 4;
constexpr int16_t SETDTR = 5;
constexpr int16_t CLRDTR = 6;
constexpr int16_t RESETDEV = 7;
constexpr int16_t SETBREAK = 8;
constexpr int16_t CLRBREAK = 9;

// Parity codes
constexpr BYTE NOPARITY = 0;
constexpr BYTE ODDPARITY = 1;
constexpr BYTE EVENPARITY = 2;
constexpr BYTE MARKPARITY = 3;
constexpr BYTE SPACEPARITY = 4;

// StopBits codes
constexpr BYTE ONESTOPBIT = 0;
constexpr BYTE ONE5STOPBITS = 1;
constexpr BYTE TWOSTOPBITS = 2;

// Rates above 65535 do not fit the 16-bit BaudRate field. They travel as index codes, as
// the classic driver's did: a BaudRate value from 0xFF00 up is a code (the CBR_ constants),
// every value below is the rate itself in bits per second. CommBaudRate and CommBaudField
// convert between the two forms.
constexpr WORD CBR_115200 = 0xFF21;
constexpr WORD CBR_128000 = 0xFF23;
constexpr WORD CBR_230400 = 0xFF24;
constexpr WORD CBR_256000 = 0xFF27;
constexpr WORD CBR_460800 = 0xFF28;
constexpr WORD CBR_921600 = 0xFF29;

// The rate in bits per second that a BaudRate field value stands for; 0 for an unknown code.
uint32_t CommBaudRate(WORD field);
// The BaudRate field value for a rate: the rate itself below 0xFF10, its index code above
// 65535, 0 when the rate cannot be expressed.
WORD CommBaudField(uint32_t rate);

struct DCB {
    BYTE Id;          // device handle (low 8 bits): SetCommState applies to this device
    WORD BaudRate;    // bits per second, or a CBR_ index code (see above)
    BYTE ByteSize;    // 5..8
    BYTE Parity;      // NOPARITY..SPACEPARITY
    BYTE StopBits;    // ONESTOPBIT, ONE5STOPBITS, TWOSTOPBITS
    WORD RlsTimeout;  // ms to wait for carrier detect (0: do not wait)
    WORD CtsTimeout;  // ms to wait for CTS
    WORD DsrTimeout;  // ms to wait for DSR

    BYTE fBinary;      // binary mode: no end-of-file character processing
    BYTE fRtsDisable;  // RTS kept low
    BYTE fParity;      // parity checking
    BYTE fOutxCtsFlow; // output held while CTS is low
    BYTE fOutxDsrFlow; // output held while DSR is low
    BYTE fDtrDisable;  // DTR kept low
    BYTE fOutX;        // XON/XOFF on output
    BYTE fInX;         // XON/XOFF on input
    BYTE fPeChar;      // replace bytes with parity errors by PeChar
    BYTE fNull;        // discard received NUL bytes
    BYTE fChEvt;       // EvtChar arrival sets an event
    BYTE fDtrflow;     // DTR used for input flow control
    BYTE fRtsflow;     // RTS used for input flow control

    char XonChar;
    char XoffChar;
    WORD XonLim;   // send XON when the receive queue falls to this many bytes
    WORD XoffLim;  // send XOFF when the free receive space falls to this many bytes
    char PeChar;
    char EofChar;
    char EvtChar;
    WORD TxDelay;
};

struct COMSTAT {
    BYTE status;    // CSTF_ flags
    WORD cbInQue;   // bytes in the receive queue
    WORD cbOutQue;  // bytes in the transmit queue (and, for a tty, not yet sent by the kernel)
};

constexpr BYTE CSTF_CTSHOLD = 0x01;
constexpr BYTE CSTF_DSRHOLD = 0x02;
constexpr BYTE CSTF_RLSDHOLD = 0x04;
constexpr BYTE CSTF_XOFFHOLD = 0x08;
constexpr BYTE CSTF_XOFFSENT = 0x10;
constexpr BYTE CSTF_EOF = 0x20;
constexpr BYTE CSTF_TXIM = 0x40;

// Event flags of GetCommEventMask
constexpr UINT EV_RXCHAR = 0x0001;
constexpr UINT EV_RXFLAG = 0x0002;
constexpr UINT EV_TXEMPTY = 0x0004;
constexpr UINT EV_CTS = 0x0008;
constexpr UINT EV_DSR = 0x0010;
constexpr UINT EV_RLSD = 0x0020;
constexpr UINT EV_BREAK = 0x0040;
constexpr UINT EV_ERR = 0x0080;
constexpr UINT EV_RING = 0x0100;

// Opens "COM1".."COM4" (case ignored) with the given queue sizes (1..32767). Returns the
// device handle (COMk: k - 1) or a negative IE_ code.
int16_t OpenComm(const char* name, UINT inQueue, UINT outQueue);
// Fills Id, BaudRate, Parity (n o e m s, either case), ByteSize and StopBits (1, 1.5, 2)
// from "COMk:baud,p,d,s" and returns 0; -1 for a text it cannot read, with the block
// unchanged. fBinary, XonChar (0x11) and XoffChar (0x13) are set as a driver's defaults.
int16_t BuildCommDCB(const char* text, DCB* dcb);
int16_t SetCommState(const DCB* dcb);                 // 0, or a negative IE_ code
int16_t GetCommState(int16_t handle, DCB* dcb);       // 0, or a negative IE_ code
int16_t ReadComm(int16_t handle, void* buffer, int16_t count);
int16_t WriteComm(int16_t handle, const void* buffer, int16_t count);
// Pending CE_ bits, cleared by the call; with `status`, both queue counts. A handle that
// is not open gives 0 and counts of 0.
int16_t GetCommError(int16_t handle, COMSTAT* status);
UINT GetCommEventMask(int16_t handle, int16_t mask);
UINT SetCommEventMask(int16_t handle, UINT mask);
int32_t EscapeCommFunction(int16_t handle, int16_t function);  // 0, or negative
int16_t FlushComm(int16_t handle, int16_t queue);  // 0 transmit, 1 receive; 0 or negative
int16_t CloseComm(int16_t handle);                 // 0, or negative for a handle not open
