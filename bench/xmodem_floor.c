/* The floor for an XMODEM transfer over a pseudo-terminal: the fewest system calls the
 * protocol needs, and nothing else. Per block one ppoll and one read for what comes in, one
 * write for what goes out (the block, or its ACK); the CRC is the plain bitwise one. No
 * retries, no time-outs worth the name, no progress: a run that meets anything but a clean
 * line fails with status 1. The line is standard input and output, made raw beforehand.
 *
 *   bench_xmodem_floor send 128|1024 FILE
 *   bench_xmodem_floor receive FILE     (CRC asked for; 128- and 1024-byte blocks taken)
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { SOH = 0x01, STX = 0x02, EOT = 0x04, ACK = 0x06, CRC_INVITATION = 'C' };

static unsigned crc16(const unsigned char* bytes, size_t count) {
    unsigned crc = 0;
    while (count-- > 0) {
        crc ^= (unsigned)*bytes++ << 8;
        for (int bit = 0; bit < 8; ++bit) crc = crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1;
    }
    return crc & 0xFFFF;
}

/* Reads at least `least` and at most `most` bytes into `out`, sleeping until they come;
 * 10 s of silence ends the run. */
static size_t take(unsigned char* out, size_t least, size_t most) {
    size_t got = 0;
    while (got < least) {
        struct pollfd line = {0, POLLIN, 0};
        const struct timespec limit = {10, 0};
        if (ppoll(&line, 1, &limit, NULL) != 1) exit(1);
        const ssize_t n = read(0, out + got, most - got);
        if (n > 0)
            got += (size_t)n;
        else if (n == 0)
            exit(1);
    }
    return got;
}

static void give(const unsigned char* bytes, size_t count) {
    while (count > 0) {
        const ssize_t n = write(1, bytes, count);
        if (n <= 0) {
            struct pollfd line = {1, POLLOUT, 0};
            if (ppoll(&line, 1, NULL, NULL) != 1) exit(1);
            continue;
        }
        bytes += n;
        count -= (size_t)n;
    }
}

static int sendFile(size_t blockSize, const char* path) {
    FILE* file = fopen(path, "rb");
    if (file == NULL) return 1;
    unsigned char answer;
    do take(&answer, 1, 1);
    while (answer != CRC_INVITATION);
    unsigned char frame[3 + 1024 + 2];
    unsigned char number = 1;
    size_t got;
    while ((got = fread(frame + 3, 1, blockSize, file)) > 0) {
        memset(frame + 3 + got, 0x1A, blockSize - got);
        frame[0] = blockSize == 128 ? SOH : STX;
        frame[1] = number;
        frame[2] = (unsigned char)(255 - number);
        const unsigned crc = crc16(frame + 3, blockSize);
        frame[3 + blockSize] = (unsigned char)(crc >> 8);
        frame[4 + blockSize] = (unsigned char)crc;
        give(frame, blockSize + 5);
        take(&answer, 1, 1);
        if (answer != ACK) return 1;
        ++number;
    }
    const unsigned char end = EOT;
    give(&end, 1);
    take(&answer, 1, 1);
    return answer == ACK && fclose(file) == 0 ? 0 : 1;
}

static int receiveFile(const char* path) {
    FILE* file = fopen(path, "wb");
    if (file == NULL) return 1;
    const unsigned char invitation = CRC_INVITATION, ack = ACK;
    give(&invitation, 1);
    unsigned char frame[3 + 1024 + 2];
    for (unsigned char expected = 1;; ++expected) {
        size_t got = take(frame, 1, sizeof frame);
        if (frame[0] == EOT) break;
        const size_t blockSize = frame[0] == SOH ? 128 : 1024;
        if (got < blockSize + 5) got += take(frame + got, blockSize + 5 - got, blockSize + 5 - got);
        const unsigned crc = crc16(frame + 3, blockSize);
        if (frame[1] != expected || frame[3 + blockSize] != (unsigned char)(crc >> 8) ||
            frame[4 + blockSize] != (unsigned char)crc) {
            return 1;
        }
        if (fwrite(frame + 3, 1, blockSize, file) != blockSize) return 1;
        give(&ack, 1);
    }
    give(&ack, 1);
    return fclose(file) == 0 ? 0 : 1;
}

int main(int argc, char** argv) {
    fcntl(0, F_SETFL, fcntl(0, F_GETFL) | O_NONBLOCK);
    if (argc == 4 && strcmp(argv[1], "send") == 0 &&
        (atoi(argv[2]) == 128 || atoi(argv[2]) == 1024)) {
        return sendFile((size_t)atoi(argv[2]), argv[3]);
    }
    if (argc == 3 && strcmp(argv[1], "receive") == 0) return receiveFile(argv[2]);
    fprintf(stderr, "usage: %s send 128|1024 FILE | receive FILE\n", argv[0]);
    return 2;
}
