/* A plain C client whose COM1 is named by BRISK_COM1, as a user would set it, to a route that
 * cannot be used (a sender of a folder or a device, a malformed text). The client must get an
 * error code from OpenComm and the route's reason, and never an exception or an abort: it
 * prints the reason and exits 0 when both came, 1 otherwise. */
#include <brisklane/comm.h>

#include <stdio.h>

int main(void) {
    const int16_t handle = OpenComm("COM1", 1024, 1024);
    const char* problem = CommErrorText(1);
    printf("OpenComm: %d; %s\n", handle, problem);
    if (handle >= 0) {
        CloseComm(handle);
        return 1;
    }
    return problem[0] != '\0' ? 0 : 1;
}
