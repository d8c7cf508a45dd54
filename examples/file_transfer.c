/* A file transfer client: sends or receives one file with XMODEM on COM1 and says how the
 * transfer ended.
 *
 *   file_transfer send FILE [BAUD]       the receiver chooses checksum or CRC
 *   file_transfer receive FILE [BAUD]    CRC asked for first, then checksum; the file keeps
 *                                        the fill bytes of the last block
 *
 * Exit status: 0 when the transfer ended with 1; 1 when it ended otherwise, or a step
 * before it failed (it says which); 2 for a command line it cannot use.
 *
 *   BRISK_COM1=sim:receiver,save=copy.bin ./file_transfer send data.bin
 *   BRISK_COM1=sim:sender,file=data.bin ./file_transfer receive copy.bin
 */
#include <brisklane/serial.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const char* meaning(int16_t result) {
    switch (result) {
        case 1: return "done";
        case 0: return "a block out of sequence";
        case -1: return "the library is not started, or no progress dialog";
        case -2: return "a transfer is running already";
        case -3: return "file error";
        case -4: return "cancelled";
        case -5: return "the peer cancelled";
        case -6: return "time-out or too many errors";
        default: return "an unknown result";
    }
}

static int fail(const char* step, int result) {
    fprintf(stderr, "file_transfer: %s (result %d)\n", step, result);
    return 1;
}

int main(int argc, char** argv) {
    int sending;
    long baud;
    int16_t port;
    int16_t result;

    if (argc < 3 || argc > 4 || (strcmp(argv[1], "send") != 0 && strcmp(argv[1], "receive") != 0)) {
        fprintf(stderr, "usage: file_transfer send|receive FILE [BAUD]\n");
        return 2;
    }
    sending = strcmp(argv[1], "send") == 0;
    baud = argc == 4 ? strtol(argv[3], NULL, 10) : 9600;
    if (baud <= 0) {
        fprintf(stderr, "file_transfer: BAUD is a rate in bits per second\n");
        return 2;
    }

    /* No window to tell: a transfer's port is left alone by the arrival check anyway. */
    result = SERIALSTARTUPHWND(0, 0, 0);
    if (result != 1) return fail("SERIALSTARTUPHWND refused to start", result);
    port = SERIALOPENPORT(1, 0, 0, (int32_t)baud, 8, 1, "N", "");
    if (port < 0) {
        SERIALSHUTDOWN();
        return fail("SERIALOPENPORT could not open COM1 (see BRISK_COM1)", port);
    }

    result = sending ? SERIALXMODEMTRANSMIT(port, argv[2]) : SERIALXMODEMRECEIVE(port, argv[2]);
    printf("%s %s: result %d, %s\n", sending ? "send" : "receive", argv[2], result,
           meaning(result));

    if (SERIALCLOSEPORT(port) != 0) {
        SERIALSHUTDOWN();
        return fail("SERIALCLOSEPORT failed", -1);
    }
    SERIALSHUTDOWN();
    return result == 1 ? 0 : 1;
}
