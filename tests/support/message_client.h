// A client told of arrivals by a window message, written as a client program would write
// it: its handler reads the bytes with SERIALRECEIVEHWND until the call returns 0.
#pragma once

#include <brisklane/platform.h>

#include <vector>

#include "support/test_window.h"

namespace brisk::test {

class MessageClient : public TestWindow {
public:
    static constexpr UINT kArrival = WM_USER + 100;

    struct Arrival {
        WPARAM wParam;
        LPARAM lParam;
        uint32_t tick;                 // GetTickCount when the message came
        std::vector<int16_t> results;  // what each SERIALRECEIVEHWND returned
    };

    MessageClient() : TestWindow("client") {}

    bool readInHandler = true;   // false: the handler reads nothing
    int16_t receiveCount = 256;  // maxCount of each SERIALRECEIVEHWND

    std::vector<Arrival> arrivals;
    std::vector<uint8_t> received;

private:
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam) override;
    void onArrival(WPARAM wParam, LPARAM lParam);
};

}  // namespace brisk::test
