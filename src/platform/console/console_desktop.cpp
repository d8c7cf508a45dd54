#include <brisklane/console_desktop.hpp>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "platform/console/console_output.h"
#include "platform/console/dialog_view.h"
#include "platform/console/interrupt_key.h"
#include "platform/console/terminal_input.h"
#include "platform/scheduler.h"

namespace brisk {

using console::DialogView;

class ConsoleDesktop::Impl {
public:
    explicit Impl(const ConsoleOptions& options)
        : options_(options),
          output_(options.outputFd, options.progressBar.value_or(isatty(options.outputFd) == 1)),
          input_(options.inputFd),
          // A question must be seen to be answered: both ends are the terminal.
          interactive_(options.interactive.value_or(options.inputFd >= 0 &&
                                                    isatty(options.inputFd) == 1 &&
                                                    isatty(options.outputFd) == 1)),
          interruptKey_(options.catchInterrupt) {}

    std::optional<int16_t> boxShown(const MessageBoxRecord& box);
    std::optional<int16_t> boxPoll(const MessageBoxRecord& box);
    void windowChanged(HWND window);
    void lineAdded(const std::string& line);
    void idle();
    void interrupt() { interruptKey_.press(); }
    void setInputHandler(std::function<void(std::string_view)> handler) {
        inputHandler_ = std::move(handler);
    }

private:
    DialogView* viewOf(HWND dialog);
    void trackDialog(HWND dialog);
    void show(DialogView& view, bool closing);
    void closeFinished();
    void readInput();
    void actOnInterrupts();
    bool pressCancel();
    std::string stamped(const std::string& text) const;

    ConsoleOptions options_;
    console::ConsoleOutput output_;
    console::TerminalInput input_;
    bool interactive_;
    console::InterruptKey interruptKey_;
    std::function<void(std::string_view)> inputHandler_;
    bool inputEndTold_ = false;
    std::vector<DialogView> views_;  // in the order the dialogs came up
    int questionsOpen_ = 0;
    std::optional<bool> typedAnswer_;  // y or n typed while a question was open
    bool inIdle_ = false;
};

namespace {

bool isQuestion(UINT style) {
    const UINT type = style & MB_TYPEMASK;
    return type == MB_YESNO || type == MB_OKCANCEL;
}

// A monitor line writes most bytes as themselves; those a terminal would act on or could not
// show (control bytes, DEL, everything above ASCII) are written as \xNN.
std::string printable(const std::string& line) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            out += c;
        } else {
            out += "\\x";
            out += digits[byte >> 4];
            out += digits[byte & 0x0F];
        }
    }
    return out;
}

int16_t answerFor(UINT style, bool yes) {
    if ((style & MB_TYPEMASK) == MB_YESNO) return yes ? IDYES : IDNO;
    return yes ? IDOK : IDCANCEL;
}

}  // namespace

std::string ConsoleDesktop::Impl::stamped(const std::string& text) const {
    if (!options_.timestamps) return text;
    const uint64_t millis = platform::nowMicros() / 1000;
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "[%6llu.%03llu] ",
                  static_cast<unsigned long long>(millis / 1000),
                  static_cast<unsigned long long>(millis % 1000));
    return stamp + text;
}

std::optional<int16_t> ConsoleDesktop::Impl::boxShown(const MessageBoxRecord& box) {
    const std::string text = box.caption + ": " + box.text;
    if (!isQuestion(box.style)) {
        output_.line(text);
        return IDOK;
    }
    if (!interactive_ || input_.ended()) {
        const bool yes = options_.defaultAnswer != IDNO;
        output_.line(text + " [y/n] " + (yes ? "y" : "n") + " (no terminal to ask)");
        return answerFor(box.style, yes);
    }
    output_.line(text + " [y/n]");
    ++questionsOpen_;
    typedAnswer_.reset();
    return std::nullopt;
}

std::optional<int16_t> ConsoleDesktop::Impl::boxPoll(const MessageBoxRecord& box) {
    readInput();
    actOnInterrupts();
    if (!typedAnswer_ && input_.ended()) typedAnswer_ = options_.defaultAnswer != IDNO;
    if (!typedAnswer_) return std::nullopt;
    const bool yes = *typedAnswer_;
    typedAnswer_.reset();
    --questionsOpen_;
    return answerFor(box.style, yes);
}

DialogView* ConsoleDesktop::Impl::viewOf(HWND dialog) {
    for (DialogView& view : views_) {
        if (view.dialog() == dialog) return &view;
    }
    return nullptr;
}

void ConsoleDesktop::Impl::trackDialog(HWND dialog) {
    if (viewOf(dialog) != nullptr) return;
    views_.emplace_back(dialog, DialogView::kindOf(dialogTemplateName(dialog)),
                        platform::nowMicros());
}

void ConsoleDesktop::Impl::windowChanged(HWND window) {
    if (DialogView* view = viewOf(window)) {
        view->refresh();
    } else if (const std::optional<WindowInfo> info = windowInfo(window)) {
        if (!dialogTemplateName(window).empty()) {
            trackDialog(window);
        } else if (info->parent != 0 && !dialogTemplateName(info->parent).empty()) {
            trackDialog(info->parent);
            viewOf(info->parent)->refresh();
        }
    }
    closeFinished();
}

void ConsoleDesktop::Impl::show(DialogView& view, bool closing) {
    const uint64_t now = platform::nowMicros();
    if (output_.statusInPlace()) {
        if (!view.ready()) return;
        output_.status(view.text(now));
        if (closing) output_.endStatus();
    } else if (view.plainLineDue(now, closing)) {
        output_.line(view.text(now));
        view.plainLineShown(now);
    }
}

void ConsoleDesktop::Impl::closeFinished() {
    for (auto it = views_.begin(); it != views_.end();) {
        if (!IsWindow(it->dialog())) it->refresh();  // destroyed without a word to us
        if (!it->closed()) {
            ++it;
            continue;
        }
        show(*it, true);
        it = views_.erase(it);
    }
}

void ConsoleDesktop::Impl::lineAdded(const std::string& line) {
    output_.line(stamped(printable(line)));
}

void ConsoleDesktop::Impl::readInput() {
    const std::string bytes = input_.take();
    if (questionsOpen_ > 0) {
        for (char c : bytes) {
            if (c == 'y' || c == 'Y' || c == 'n' || c == 'N') {
                typedAnswer_ = c == 'y' || c == 'Y';
                break;
            }
        }
        return;
    }
    if (!inputHandler_) return;
    if (!bytes.empty()) inputHandler_(bytes);
    if (input_.ended() && !inputEndTold_) {
        inputEndTold_ = true;
        inputHandler_({});
    }
}

// The Cancel button of the newest dialog on the screen.
bool ConsoleDesktop::Impl::pressCancel() {
    for (auto view = views_.rbegin(); view != views_.rend(); ++view) {
        if (view->closed()) continue;
        for (HWND child : childWindows(view->dialog())) {
            const std::optional<WindowInfo> info = windowInfo(child);
            if (info && info->id == IDCANCEL) {
                injectClick(child);
                return true;
            }
        }
    }
    return false;
}

void ConsoleDesktop::Impl::actOnInterrupts() {
    for (int presses = interruptKey_.takePresses(); presses > 0; --presses) {
        if (questionsOpen_ > 0) {
            typedAnswer_ = true;
        } else if (!pressCancel()) {
            interruptKey_.passOn();
        }
    }
}

void ConsoleDesktop::Impl::idle() {
    // A handler called from here may wait, and every wait idles.
    if (inIdle_) return;
    inIdle_ = true;
    readInput();
    actOnInterrupts();
    closeFinished();
    for (DialogView& view : views_) show(view, false);
    inIdle_ = false;
}

ConsoleDesktop::ConsoleDesktop(ConsoleOptions options) : impl_(std::make_unique<Impl>(options)) {}
ConsoleDesktop::~ConsoleDesktop() = default;

void ConsoleDesktop::setInputHandler(std::function<void(std::string_view)> handler) {
    impl_->setInputHandler(std::move(handler));
}
void ConsoleDesktop::interrupt() { impl_->interrupt(); }

std::optional<int16_t> ConsoleDesktop::messageBoxShown(const MessageBoxRecord& box) {
    return impl_->boxShown(box);
}
std::optional<int16_t> ConsoleDesktop::messageBoxPoll(const MessageBoxRecord& box) {
    return impl_->boxPoll(box);
}
void ConsoleDesktop::windowChanged(HWND window) { impl_->windowChanged(window); }
void ConsoleDesktop::listLineAdded(HWND, const std::string& line) { impl_->lineAdded(line); }
void ConsoleDesktop::idle() { impl_->idle(); }

}  // namespace brisk
