// Message boxes: modal, shown by the desktop, pumping messages until it answers.
#include "platform/system.h"
#include "platform/windowing/focus.h"
#include "platform/windowing/message_filter.h"
#include "platform/windowing/modal_loop.h"
#include "platform/windowing/window_table.h"

using namespace brisk::platform::windowing;

int16_t MessageBox(HWND owner, const char* text, const char* caption, UINT style) {
    brisk::platform::ensureStarted();
    // The box takes the keyboard from its owner for as long as it is up.
    const HWND ownerTop = topLevelOf(owner);
    const HWND focusBefore = focusWindow();
    const bool disablesOwner = ownerTop != 0 && IsWindowEnabled(ownerTop);
    if (disablesOwner) EnableWindow(ownerTop, FALSE);

    brisk::MessageBoxRecord box{
        owner,        text == nullptr ? "" : text, caption == nullptr ? "Error" : caption, style, 0,
        messageTime()};
    brisk::Desktop& desktop = brisk::platform::desktop();
    ModalLoop loop(0);
    std::optional<int16_t> answer = desktop.messageBoxShown(box);
    while (!answer) {
        loop.pass();
        answer = desktop.messageBoxPoll(box);
    }

    if (disablesOwner && findWindow(ownerTop) != nullptr) EnableWindow(ownerTop, TRUE);
    if (focusWindow() == 0 && findWindow(focusBefore) != nullptr && isEnabledChain(focusBefore)) {
        SetFocus(focusBefore);
    }
    loop.finish();
    return *answer;
}
