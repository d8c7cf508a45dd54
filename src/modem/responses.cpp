/*
 * Waits for a modem's answer and keeps its text for a later call. recognizeResponse() polls the
 * input queue, reads into responseBuffer and searches that for a known answer; a match is copied
 * to lastResponse in the library state. SERIALGETMODEMRESPONE() hands out that copy without
 * touching the device.
 */
#include <brisklane/serial.h>

#include <cstring>

#include "core/library_state.h"
#include "core/reporting.h"
#include "modem/modem.h"
#include "stream/waits.h"

namespace brisk {

const char ResponseTable[kResponseCount][kResponseSlot] = {
    "OK",           "CONNECT",      "RING",         "NO CARRIER",   "ERROR",
    "NO DIAL TONE", "BUSY",         "NO ANSWER",    "CONNECT 1200", "CONNECT 2400",
    "CONNECT 4800", "CONNECT 9600", "NO DIALTONE",
};

namespace {
constexpr int16_t kReadLimit = 30;  // leaves responseBuffer terminated, whatever arrives
}

int16_t recognizeResponse(int16_t handle, int16_t limit) {
    LibraryState& st = state();
    bool found = false;
    // The limit is in milliseconds; even 0 gives one look, since the deadline is tested after the
    // body.
    const uint32_t deadline = GetTickCount() + static_cast<uint32_t>(int32_t{limit});
    do {
        pauseAndPump(25);
        GetCommError(handle, &st.comStat);
        // A single byte is left waiting: an answer is at least a line end and a letter.
        if (st.comStat.cbInQue >= 2) {
            pauseAndPump(50);  // lets the rest of the answer arrive
            // Wipes the previous read, so a match rests on new bytes alone, and supplies the NUL
            // that strstr needs.
            std::memset(st.responseBuffer, 0, sizeof st.responseBuffer);
            ReadComm(handle, st.responseBuffer, kReadLimit);
            for (const char* entry : ResponseTable) {
                if (std::strstr(st.responseBuffer, entry) != nullptr) {
                    found = true;
                    // Copies what arrived, not the table entry: "CONNECT 9600" already matches at
                    // "CONNECT", yet its speed is not lost.
                    copyToField(st.lastResponse, kTextField, st.responseBuffer);
                    break;
                }
            }
        }
        if (found) return 1;
    } while (GetTickCount() < deadline);
    return 0;
}

}  // namespace brisk

using namespace brisk;

// Returns -1 before the library is started and 0 with no answer kept or a null text. Otherwise the
// buffer must hold the length plus a NUL: five characters return 5 but write 6 bytes.
int16_t SERIALGETMODEMRESPONE(char* text) {
    if (!isStarted()) {
        notStartedReply();
        return -1;
    }
    const LibraryState& st = state();
    if (st.lastResponse[0] == '\0' || text == nullptr) return 0;
    const size_t length = std::strlen(st.lastResponse);
    std::memcpy(text, st.lastResponse, length + 1);
    return static_cast<int16_t>(length);
}
