// The message loop of a modal dialog or message box: it takes one message at a time,
// giving a dialog's messages to its keyboard handling first, and idles when there is none.
// A WM_QUIT it takes is not lost: it is posted again when the loop finishes, so that the
// program's own loop sees it.
#pragma once

#include <brisklane/platform.h>

namespace brisk::platform::windowing {

class ModalLoop {
public:
    explicit ModalLoop(HWND dialog) : dialog_(dialog) {}
    // One message dispatched, or one idle step when the queue is empty.
    void pass();
    void finish();

private:
    HWND dialog_;  // 0: no dialog keyboard handling (a message box)
    bool quitTaken_ = false;
    int16_t quitCode_ = 0;
};

}  // namespace brisk::platform::windowing
