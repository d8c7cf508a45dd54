/* Brisklane simulated serial lines, the C face: ports joined by a virtual null-modem cable
 * or wired to an echo, their modem inputs, what crossed their lines, and line faults.
 *
 * Ports are named by number, 1 for COM1 to 4 for COM4; a call with another number does
 * nothing (an inspection gives nothing). Wiring, faults and records belong to the system:
 * starting the platform clears them all. How a line paces and frames its bytes, and the
 * scripted peers a C++ program can wire (a Hayes modem, XMODEM peers, a recorder), are
 * described in <brisklane/sim.hpp>; a C program reaches the scripted peers through the
 * device routes (BRISK_COMk=sim:modem and the like).
 */
#ifndef BRISKLANE_SIM_H
#define BRISKLANE_SIM_H

#include <stdint.h>

#include <brisklane/comm.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Wiring ------------------------------------------------------------------------------ */
/* Joins two ports with the null-modem cable (earlier wiring of either undone first). */
BRISK_API void BriskConnectPorts(int a, int b);
/* Wires the port to a peer that sends every byte back as it arrives. */
BRISK_API void BriskAttachEcho(int port);
/* Leaves the port a line to nowhere (a cable's other end is left unwired too). */
BRISK_API void BriskUnwire(int port);

typedef struct BriskModemInputs {
    BRISK_BOOL cts;
    BRISK_BOOL dsr;
    BRISK_BOOL rlsd; /* carrier detect */
    BRISK_BOOL ring;
} BriskModemInputs;
/* What the port sees on its modem-status inputs while it is wired to a peer or unwired
 * (all high but ring until set). */
BRISK_API void BriskSetModemInputs(int port, const BriskModemInputs* inputs);

/* ---- Inspection -------------------------------------------------------------------------- */
BRISK_API BRISK_BOOL BriskPortDtr(int port);
BRISK_API BRISK_BOOL BriskPortRts(int port);
/* The bytes the port put on its line (Sent) or read from it (Received), oldest first,
 * copied into `buffer` up to `size`; the number there are in all. */
BRISK_API int BriskSentBytes(int port, uint8_t* buffer, int size);
BRISK_API int BriskReceivedBytes(int port, uint8_t* buffer, int size);
BRISK_API void BriskClearLineRecord(int port);
/* Recording is on after the platform starts; a program that moves megabytes may turn it off. */
BRISK_API void BriskSetLineRecording(BRISK_BOOL on);

/* ---- Faults ------------------------------------------------------------------------------ */
typedef enum BriskCommCall {
    BRISK_COMM_OPEN = 0,      /* OpenComm fails with the code */
    BRISK_COMM_BUILD_DCB = 1, /* BuildCommDCB fails with -1, the block unchanged */
    BRISK_COMM_SET_STATE = 2  /* SetCommState fails with the code, nothing applied */
} BriskCommCall;
/* The next `count` calls (count < 0: every call until the platform starts again) fail. */
BRISK_API void BriskFailComm(BriskCommCall call, int count, int16_t code);
/* The next `count` ReadComm (WriteComm) calls on the port raise `errors` as pending line
 * errors, so they return their count negated; the bytes move as usual. */
BRISK_API void BriskInjectReadError(int port, uint16_t errors, int count);
BRISK_API void BriskInjectWriteError(int port, uint16_t errors, int count);

typedef enum BriskNoise {
    BRISK_NOISE_CORRUPT = 0, /* the byte arrives with bits flipped and error bits raised */
    BRISK_NOISE_DROP = 1,    /* the byte never arrives */
    BRISK_NOISE_EXTRA = 2    /* another byte arrives before it */
} BriskNoise;
typedef struct BriskLineFault {
    BriskNoise kind;
    /* Counting the bytes that pass the fault from its injection on (0 the first): the byte
     * `first`, then every `every`-th byte after it (0: no more), `count` in all (0: no limit). */
    uint64_t first;
    uint64_t every;
    uint64_t count;
    uint8_t xorMask; /* corrupt: the bits flipped */
    uint16_t errors; /* corrupt, extra: the CE_ bits raised with the byte */
    uint8_t extra;   /* extra: the byte that arrives before the chosen one */
} BriskLineFault;
typedef enum BriskWay {
    BRISK_WAY_INCOMING = 0, /* the bytes that reach the port */
    BRISK_WAY_OUTGOING = 1  /* the bytes it sends, before the far end has them */
} BriskWay;
BRISK_API void BriskInjectLineFault(int port, BriskWay way, const BriskLineFault* fault);
/* Random faults at a rate per byte, drawn from a generator seeded with `seed`: the same seed
 * and the same traffic meet the same faults, on any machine. Each kind is decided on its own
 * for every byte that passes: a flip changes one data bit chosen at random and raises no
 * error bit (a UART cannot see a flipped data bit); a dropped byte never arrives; a
 * duplicated byte arrives twice. A rate of 0 never chooses. Setting random noise again
 * replaces the earlier one at that port and way, counts included; all rates 0 take it away. */
typedef struct BriskRandomNoise {
    uint32_t flipOneIn;      /* 1 in this many bytes has a bit flipped */
    uint32_t dropOneIn;      /* 1 in this many bytes is dropped */
    uint32_t duplicateOneIn; /* 1 in this many bytes arrives twice */
    uint64_t seed;
} BriskRandomNoise;
BRISK_API void BriskInjectRandomNoise(int port, BriskWay way, const BriskRandomNoise* noise);
/* What the random noise at the port and way has done since it was set. */
typedef struct BriskRandomNoiseCounts {
    uint64_t bytes; /* bytes that passed it */
    uint64_t flips;
    uint64_t drops;
    uint64_t duplicates;
} BriskRandomNoiseCounts;
BRISK_API BriskRandomNoiseCounts BriskGetRandomNoiseCounts(int port, BriskWay way);
/* While stalled the port's transmitter starts no byte. */
BRISK_API void BriskStallTransmit(int port, BRISK_BOOL stalled);
/* The cable comes out at the port at `atMicros` (system microseconds; now when that time has
 * passed): both ends let go, and each open port on the line is lost (see comm.h). */
BRISK_API void BriskPullCable(int port, uint64_t atMicros);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif /* BRISKLANE_SIM_H */
