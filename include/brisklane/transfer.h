/* Brisklane: the extended file transfer, beside the exported XMODEM calls of serial.h.
 *
 * SERIALXMODEMTRANSMIT and SERIALXMODEMRECEIVE keep their own behaviour and timing: 128-byte
 * blocks, an answer looked for every 50 ms, so that a block costs at least 50 ms on any
 * line. The calls here run the same engine with options:
 *
 *   protocol     XMODEM (128-byte blocks), XMODEM-1K (1024-byte STX blocks, 128-byte blocks
 *                for a short tail) or YMODEM batch (a block 0 with each file's name and
 *                exact size, several files, an empty block 0 to close the batch), or
 *                ZMODEM (below)
 *   check        CRC-16, the 8-bit checksum, or the receiver's choice (the receiver asks
 *                for CRC first, then for the checksum; the sender takes what it is asked)
 *   blockSize    the sender's block: 128 or 1024, 0 for the protocol's (128 for XMODEM,
 *                1024 otherwise); a receiver of XMODEM-1K or YMODEM takes both sizes, and
 *                so does a receiver of XMODEM with the prompt wait
 *   answerWait   PROMPT: a wait for an answer or a block ends the moment its bytes arrive,
 *                the thread sleeping on the device meanwhile, and whole blocks move per
 *                device call; PACED: the exported calls' steps, polling every 50 ms
 *   flags        SERIAL_TRANSFER_REPLACE: a YMODEM or ZMODEM receive may replace a file
 *                that exists
 *                SERIAL_TRANSFER_PRESERVE_MODE: a YMODEM or ZMODEM receive gives each
 *                file the permissions its sender sent (never setuid, setgid or sticky)
 *                SERIAL_TRANSFER_MAP_NAMES: a YMODEM or ZMODEM receive writes a name's
 *                control bytes as '_' instead of refusing the name
 *                SERIAL_TRANSFER_RESUME and SERIAL_TRANSFER_ESCAPE_ALL (ZMODEM, below)
 *                SERIAL_TRANSFER_INVITED_CRC, SERIAL_TRANSFER_INVITED_CHECKSUM: an
 *                XMODEM or YMODEM send whose caller read the line itself (a terminal)
 *                and found the receiver's invitation, C or NAK, the last byte before the
 *                call: it counts as an invitation still waiting, so the first block goes
 *                at once, unless bytes newer than it are waiting; ZMODEM and Kermit
 *                sends, which start on the receiver's own packet, pass over them
 *
 * Everything else is as for the exported calls (serial.h): the transfer runs inside the
 * call, shows the progress dialog (template "XMODEM"; its caption names the protocol) whose
 * Cancel button, like SERIALCANCELTRANSFER, stops it; the line is switched to 8 data bits,
 * no parity, one stop bit, no XON/XOFF for the transfer and put back after it; both queues
 * are empty afterwards. A cancel from this side sends CAN CAN. A device found lost (CE_IOE,
 * see comm.h) ends the transfer at once with -6.
 *
 * The paced wait keeps the exported calls' rules: a CAN in place of a block or an answer
 * ends the transfer, and the start is given up after 12 tries. The prompt wait is made for
 * a console where other text shares the line (a boot loader's banner, an echo):
 *   - what arrived before the transfer is dropped (a sender still takes an invitation that
 *     came last), and the start is awaited for 60 s, bytes that start nothing passed over;
 *   - the other side cancels with two CANs in a row; a lone CAN is noise;
 *   - a sender drops the answers it has received before each block, and passes over an
 *     ACK that comes while the block is still in the transmit queue: it answers an earlier
 *     block;
 *   - a receiver that is sent the same block more than 10 times in a row cancels (-6);
 *   - a sender whose EOT is never acknowledged sends it 10 times and returns -9.
 *
 * A YMODEM receive writes each file under the name the sender gives, inside the folder
 * `path`. It refuses (CAN CAN, -8) a name that is absolute or has a ".." part, or holds a
 * control byte (below 0x20, 0x7F, a C1 control in UTF-8), and (-3) a file that exists
 * unless SERIAL_TRANSFER_REPLACE is set; the files received before stay. Each file has
 * exactly the size the sender declares (no fill): a file whose data ends short of it fails
 * the transfer (CAN CAN, -10), one that brings more is cut; a sender that declares none gets
 * whole blocks, as with XMODEM, whose received file keeps the fill of the last block. A
 * file takes the modification time its block 0 gives; its permissions are the process's
 * default unless SERIAL_TRANSFER_PRESERVE_MODE. A YMODEM send gives the size, the
 * modification time and the mode of each file. SERIALTRANSFERLASTFILE tells which file a
 * refused name or a short file was.
 *
 * ZMODEM: a session of any number of files, each with its name, size and modification
 * time, the data streamed in subpackets of `blockSize` bytes (0: 1024) without waiting for
 * answers, except where the receiver's announced buffer is full. The check is CRC-32 when
 * both ends can (SERIAL_CHECK_RECEIVER_CHOICE) or CRC-16 (SERIAL_CHECK_CRC); the checksum
 * and the paced wait are refused (-7). The receiver names the position to go on from after
 * damage (ZRPOS); a header or subpacket byte is awaited 10 s and 10 tries are made, as
 * lrzsz does. Five CANs in a row from the other side end the transfer (-5); a cancel from
 * this side sends eight CANs and eight backspaces. The receive writes each file into the
 * folder `path` under the sender's name (a name that is absolute or has a ".." part: -8)
 * and gives it the sender's modification time. A file that exists is skipped (ZSKIP: the
 * sender goes on with the next, the receive ends with -3 when the rest arrived), unless
 * SERIAL_TRANSFER_REPLACE. SERIAL_TRANSFER_RESUME: a receive continues a file that exists
 * and is shorter than the one offered, from its length (a file as long or longer is
 * skipped as whole), as it does when the sender asks for it; a send asks the receiver for
 * that (lrzsz's sz -r). SERIAL_TRANSFER_ESCAPE_ALL: every control byte is escaped on the
 * line, and the other side is asked to do the same (sz -e, rz -e).
 *
 * Kermit (SERIAL_PROTOCOL_KERMIT) sends any number of files, each under its last path part,
 * and receives into the folder `path` under the sender's names, with YMODEM's rules for
 * names (SERIAL_TRANSFER_MAP_NAMES included) and files that exist. The Send-Init exchange
 * settles what both ends take: long packets (up to 9024 bytes), a sliding window of up to 31 packets, file attributes (the
 * size and modification time are sent; a received file gets the time), 8th-bit prefixing
 * when the far end asks for it (a 7-bit line), control bytes prefixed always. `check`
 * chooses the block check this side proposes: CRC (and the receiver's choice) the
 * 3-character CRC, CHECKSUM the single character, SERIAL_CHECK_KERMIT_SUM12 the 12-bit sum;
 * a far end that proposes another makes it the single character. `blockSize` is the
 * longest packet this side takes and sends, 20 to 9024, 0 for 4096. Files go in binary
 * mode, byte for byte (declared "B8"): nothing is converted, a text file arrives with its
 * sender's line ends. The other side's E packet ends the transfer with -5; a cancel from
 * this side sends one.
 *
 * Results, as for the exported calls (named SERIAL_TRANSFER_ below):
 *    1 OK                every file sent / received
 *    0 OUT_OF_SEQUENCE   (receive) a sound block out of sequence
 *   -1 NOT_STARTED       not started, or the progress dialog could not be made
 *   -2 RUNNING           another transfer is running
 *   -3 FILE_ERROR        a file could not be opened, created or written (or, YMODEM
 *                        and Kermit receive, exists; ZMODEM receive, exists and was
 *                        skipped)
 *   -4 CANCELLED         cancelled by the user or the client
 *   -5 PEER_CANCELLED    the other side cancelled
 *   -6 TIMED_OUT         no start, too many errors, time-out, or the device was lost
 *   -7 BAD_OPTIONS       the options make no transfer: an unknown protocol, check, wait or
 *                        block size, YMODEM or ZMODEM with the checksum, the 12-bit sum
 *                        with other than Kermit, ZMODEM with
 *                        the paced wait, a ZMODEM flag with another protocol, both
 *                        invitation flags, or a send of XMODEM with other than one file
 *   -8 NAME_REFUSED      (YMODEM, ZMODEM, Kermit receive) a file name that would leave the folder, or
 *                        holds a control byte
 *   -9 NO_END            (prompt send) the receiver never acknowledged the end of the file
 *  -10 SHORT_FILE        (YMODEM receive) a file ended short of the size its block 0
 *                        declared
 */
#ifndef BRISKLANE_TRANSFER_H
#define BRISKLANE_TRANSFER_H

#include <brisklane/export.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SERIAL_PROTOCOL_XMODEM 0
#define SERIAL_PROTOCOL_XMODEM_1K 1
#define SERIAL_PROTOCOL_YMODEM 2
#define SERIAL_PROTOCOL_ZMODEM 3

#define SERIAL_CHECK_RECEIVER_CHOICE 0
#define SERIAL_CHECK_CRC 1
#define SERIAL_CHECK_CHECKSUM 2

#define SERIAL_WAIT_PROMPT 0
#define SERIAL_WAIT_PACED 1

#define SERIAL_TRANSFER_REPLACE 0x0001
#define SERIAL_TRANSFER_PRESERVE_MODE 0x0002
#define SERIAL_TRANSFER_MAP_NAMES 0x0004

/* Kermit (see "Kermit" above): the protocol, and its 2-character 12-bit sum as a check. */
#define SERIAL_PROTOCOL_KERMIT 4
#define SERIAL_CHECK_KERMIT_SUM12 3
#define SERIAL_TRANSFER_RESUME 0x0008     /* ZMODEM: continue a file held shorter */
#define SERIAL_TRANSFER_ESCAPE_ALL 0x0010 /* ZMODEM: escape every control byte */
#define SERIAL_TRANSFER_INVITED_CRC 0x0020      /* a send: C read last before the call */
#define SERIAL_TRANSFER_INVITED_CHECKSUM 0x0040 /* a send: NAK read last before it */

/* The protocol's control bytes, as the engines send them and a desktop's view of the
 * monitor reads them. */
#define SERIAL_XMODEM_SOH ((uint8_t)0x01) /* a block of 128 data bytes */
#define SERIAL_XMODEM_STX ((uint8_t)0x02) /* a block of 1024 (XMODEM-1K, YMODEM) */
#define SERIAL_XMODEM_EOT ((uint8_t)0x04) /* the end of the file */
#define SERIAL_XMODEM_ACK ((uint8_t)0x06) /* a block (or EOT) taken */
#define SERIAL_XMODEM_NAK ((uint8_t)0x15) /* a block refused; as the invitation: checksum */
#define SERIAL_XMODEM_CAN ((uint8_t)0x18) /* cancel; a side that cancels sends it twice */
#define SERIAL_XMODEM_CRC ((uint8_t)'C')  /* the invitation to CRC blocks */
#define SERIAL_XMODEM_SUB ((uint8_t)0x1A) /* fills the last block after the file's data */

/* The results, of these calls and of the exported XMODEM calls alike (see above). */
#define SERIAL_TRANSFER_OK ((int16_t)1)
#define SERIAL_TRANSFER_OUT_OF_SEQUENCE ((int16_t)0)
#define SERIAL_TRANSFER_NOT_STARTED ((int16_t)(-1))
#define SERIAL_TRANSFER_RUNNING ((int16_t)(-2))
#define SERIAL_TRANSFER_FILE_ERROR ((int16_t)(-3))
#define SERIAL_TRANSFER_CANCELLED ((int16_t)(-4))
#define SERIAL_TRANSFER_PEER_CANCELLED ((int16_t)(-5))
#define SERIAL_TRANSFER_TIMED_OUT ((int16_t)(-6))
#define SERIAL_TRANSFER_BAD_OPTIONS ((int16_t)(-7))
#define SERIAL_TRANSFER_NAME_REFUSED ((int16_t)(-8))
#define SERIAL_TRANSFER_NO_END ((int16_t)(-9))
#define SERIAL_TRANSFER_SHORT_FILE ((int16_t)(-10))

typedef struct SerialTransferOptions {
    int16_t protocol;   /* SERIAL_PROTOCOL_ */
    int16_t check;      /* SERIAL_CHECK_ */
    int16_t blockSize;  /* 128, 1024, or 0 for the protocol's */
    int16_t answerWait; /* SERIAL_WAIT_ */
    uint16_t flags;     /* SERIAL_TRANSFER_ */
} SerialTransferOptions;

/* Fills `options` with the defaults: XMODEM, the receiver's choice, the protocol's block,
 * the prompt wait, no flags. Nothing for a null pointer. */
BRISK_API void SERIALTRANSFERDEFAULTS(SerialTransferOptions* options);

/* Sends `count` files (exactly one for XMODEM and XMODEM-1K; any number for YMODEM,
 * ZMODEM and Kermit, which send each under its last path part). A null `options` means the
 * defaults. */
BRISK_API int16_t SERIALTRANSFERSEND(int16_t handle, const char* const* paths, int16_t count,
                                     const SerialTransferOptions* options);

/* Receives into `path`: the file to write for XMODEM and XMODEM-1K (created, or emptied
 * when it exists), the folder to write the batch into for YMODEM, ZMODEM and Kermit. */
BRISK_API int16_t SERIALTRANSFERRECEIVE(int16_t handle, const char* path,
                                        const SerialTransferOptions* options);

/* After a receive that ended without a start (-6): SERIAL_PROTOCOL_ZMODEM when, while the
 * prompt wait invited an XMODEM or YMODEM sender, the other side sent a ZMODEM sender's
 * ZRQINIT instead (such a sender never answers the invitations, so the invitations end
 * there); -1 otherwise. */
BRISK_API int16_t SERIALTRANSFERFARSTART(void);

/* The file named by the last YMODEM block 0 (or ZMODEM ZFILE) that a receive took. */
typedef struct SerialTransferFile {
    char name[256];    /* as the sender gave it (cut to 255 bytes), "" when none came */
    int32_t declared;  /* the size block 0 declared, -1 when it declared none */
    int32_t received;  /* the bytes of the file that arrived */
} SerialTransferFile;

/* Copies that file's account into `file`: 1, or 0 (and nothing copied) for a null pointer. */
BRISK_API int16_t SERIALTRANSFERLASTFILE(SerialTransferFile* file);

#ifdef __cplusplus
}
#endif

#endif /* BRISKLANE_TRANSFER_H */
