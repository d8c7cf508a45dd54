#include "support/message_client.h"

#include <brisklane/serial.h>

#include <cstddef>
#include <map>

namespace brisk::test {
namespace {

constexpr const char* kClientClass = "BriskTestMessageClient";

std::map<HWND, MessageClient*>& clients() {
    static std::map<HWND, MessageClient*> theClients;
    return theClients;
}

}  // namespace

MessageClient::MessageClient() {
    WNDCLASS wc{};
    wc.lpfnWndProc = &MessageClient::procedure;
    wc.lpszClassName = kClientClass;
    RegisterClass(&wc);  // fails harmlessly when the class exists already
    window_ = CreateWindow(kClientClass, "client", 0, 0, 0, 10, 10, 0, 0, 0, nullptr);
    clients()[window_] = this;
}

MessageClient::~MessageClient() {
    clients().erase(window_);
    if (IsWindow(window_)) DestroyWindow(window_);
}

LRESULT MessageClient::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto found = clients().find(window);
    if (message == kArrival && found != clients().end()) {
        found->second->onArrival(wParam, lParam);
        return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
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
