#include "support/message_client.h"

#include <brisklane/serial.h>

#include <cstddef>

namespace brisk::test {
LRESULT MessageClient::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != kArrival) return TestWindow::handle(message, wParam, lParam);
    onArrival(wParam, lParam);
    return 0;
}

void MessageClient::onArrival(WPARAM wParam, LPARAM lParam) {
    arrivals.push_back({wParam, lParam, GetTickCount(), {}});
    const size_t index = arrivals.size() - 1;
    if (!readInHandler) return;
    std::vector<uint8_t> buffer(static_cast<uint16_t>(receiveCount));
    int16_t count;
    do {
        count = SERIALRECEIVEHWND(buffer.data(), receiveCount);
        arrivals[index].results.push_back(count);
        received.insert(received.end(), buffer.begin(), buffer.begin() + count);
    } while (count > 0);
}

}  // namespace brisk::test
