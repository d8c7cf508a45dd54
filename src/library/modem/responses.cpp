#include <brisklane/serial.h>

#include <cstring>

#include "library/core/library_state.h"
#include "library/core/reporting.h"
#include "library/modem/modem.h"
#include "library/ports/line_errors.h"
#include "library/stream/waits.h"

namespace brisk {

// Only whether some entry occurs counts, never which: "CONNECT" covers those with a rate.
const char ResponseTable[kResponseCount][kResponseSlot] = {
    "OK",            // 0
    "CONNECT",       // 1
    "RING",          // 2
    "NO CARRIER",    // 3
    "ERROR",         // 4
    "NO DIAL TONE",  // 5
    "BUSY",          // 6
    "NO ANSWER",     // 7
    "CONNECT 1200",  // 8
    "CONNECT 2400",  // 9
    "CONNECT 4800",  // 10
    "CONNECT 9600",  // 11
    "NO DIALTONE",   // 12
};

namespace {
constexpr int16_t kReadLimit = 30;  // leaves responseBuffer terminated, whatever arrives
}

int16_t recognizeResponse(int16_t handle, int16_t limit) {
    LineErrors& line = lineErrors();
    DialState& dial = dialState();
    const uint32_t start = GetTickCount();
    do {
        pauseAndPump(25);
        const bool lost = queryStatusLost(handle);
        // A single byte is left waiting: an answer is at least a line end and a letter.
        if (line.comStat.cbInQue >= 2) {
            pauseAndPump(50);  // lets the rest of the answer arrive
            std::memset(dial.responseBuffer, 0, sizeof dial.responseBuffer);
            ReadComm(handle, dial.responseBuffer, kReadLimit);
            for (const char* entry : ResponseTable) {
                if (std::strstr(dial.responseBuffer, entry) != nullptr) {
                    copyToField(dial.lastResponse, kTextField, dial.responseBuffer);
                    return 1;
                }
            }
        }
        if (lost) return 0;  // no answer can come any more
    } while (!timeElapsed(start, static_cast<uint32_t>(limit)));
    return 0;
}

}  // namespace brisk

using namespace brisk;

int16_t SERIALGETMODEMRESPONE(char* text) {
    if (!isStarted()) {
        notStartedReply();
        return -1;
    }
    const DialState& dial = dialState();
    if (dial.lastResponse[0] == '\0' || text == nullptr) return 0;
    const size_t length = std::strlen(dial.lastResponse);
    std::memcpy(text, dial.lastResponse, length + 1);
    return static_cast<int16_t>(length);
}
