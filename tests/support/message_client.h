// A client told of arrivals by a window message, written as a client program would write
// it: its handler reads the bytes with SERIALRECEIVEHWND until the call returns 0.
#pragma once

#include <brisklane/platform.h>

#include <vector>

namespace brisk::test {

class MessageClient {
public:
    static constexpr UINT kArrival = WM_USER + 100;

    struct Arrival {
        WPARAM wParam;
        LPARAM lParam;
        uint32_t tick;                 // GetTickCount when the message came
        std::vector<int16_t> results;  // what each SERIALRECEIVEHWND returned
    };

    MessageClient();
    ~MessageClient();
    MessageClient(const MessageClient&) = delete;
    MessageClient& operator=(const MessageClient&) = delete;

    HWND window() const { return window_; }
    bool readInHandler = true;   // false: the handler reads nothing
    int16_t receiveCount = 256;  // maxCount of each SERIALRECEIVEHWND

    std::vector<Arrival> arrivals;
    std::vector<uint8_t> received;

private:
    static LRESULT procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void onArrival(WPARAM wParam, LPARAM lParam);

    HWND window_ = 0;
};

}  // namespace brisk::test
