#include "platform/windowing/modal_loop.h"

namespace brisk::platform::windowing {

void ModalLoop::pass() {
    MSG msg;
    if (!PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        SystemIdle();
        return;
    }
    if (msg.message == WM_QUIT) {
        quitTaken_ = true;
        quitCode_ = static_cast<int16_t>(msg.wParam);
        return;
    }
    if (dialog_ != 0 && IsDialogMessage(dialog_, &msg)) return;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
}

void ModalLoop::finish() {
    if (quitTaken_) PostQuitMessage(quitCode_);
    quitTaken_ = false;
}

}  // namespace brisk::platform::windowing
