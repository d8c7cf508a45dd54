#include <brisklane/console_desktop.hpp>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <map>
#include <vector>

#include "platform/desktop/console/console_output.h"
#include "platform/desktop/console/dialog_view.h"
#include "platform/desktop/console/interrupt_key.h"
#include "platform/desktop/console/key_mode.h"
#include "platform/desktop/console/monitor_text.h"
#include "platform/desktop/console/terminal_input.h"
#include "platform/clock/scheduler.h"
#include "platform/windowing/window_table.h"

namespace brisk {

using console::DialogView;

// A wake source for what it must show without waiting for the next idle of the system: a
// changed dialog, at once, and a monitor byte run once it has been quiet a while. Keys are
// a ready source (TerminalInput), and an interrupt ends any wait by its signal.
class ConsoleDesktop::Impl : public platform::WakeSource {
public:
    explicit Impl(const ConsoleOptions& options)
        : options_(options),
          output_(options.outputFd, options.progressBar.value_or(isatty(options.outputFd) == 1)),
          input_(options.inputFd),
          // A question must be seen to be answered: both ends are the terminal.
          interactive_(options.interactive.value_or(options.inputFd >= 0 &&
                                                    isatty(options.inputFd) == 1 &&
                                                    isatty(options.outputFd) == 1)),
          interruptKey_(options.catchInterrupt),
          keyMode_(std::in_place, interactive_ ? options.inputFd : -1) {}
    ~Impl() override { platform::removeWakeSource(this); }

    std::optional<uint64_t> nextDue() const override;
    void runDue(uint64_t now) override;

    std::optional<int16_t> boxShown(const MessageBoxRecord& box);
    std::optional<int16_t> boxPoll(const MessageBoxRecord& box);
    void boxElsewhere(const MessageBoxRecord& box, std::optional<int16_t> answer);
    void windowChanged(HWND window);
    void lineAdded(const std::string& line);
    void idle();
    void interrupt() { interruptKey_.press(); }
    void end() { ending_.store(true); }
    void setInputHandler(std::function<void(std::string_view)> handler) {
        inputHandler_ = std::move(handler);
        // A program that takes the keys sleeps until one comes.
        input_.watch(inputHandler_ != nullptr);
    }
    void setMonitorHandler(std::function<void(const std::string&)> handler) {
        flushRun();
        monitorHandler_ = std::move(handler);
    }
    void showFileAs(const std::string& path, const std::string& shown) {
        fileNames_[path] = shown;
        ++namesRevision_;
    }
    void flushRun();

private:
    DialogView* viewOf(HWND dialog);
    void trackDialog(HWND dialog);
    std::string shownName(const std::string& path) const;
    std::string shownOnce(const std::string& path) const;
    void show(DialogView& view, bool closing);
    void closeFinished();
    void readInput();
    void actOnInterrupts();
    void actOnEnd();
    bool pressCancel();
    std::string stamped(const std::string& text, uint64_t micros) const;
    void writeMonitor(const std::string& text, uint64_t micros);
    void printLine(const std::string& text);

    ConsoleOptions options_;
    console::ConsoleOutput output_;
    console::TerminalInput input_;
    bool interactive_;
    console::InterruptKey interruptKey_;
    std::optional<console::KeyMode> keyMode_;
    std::function<void(std::string_view)> inputHandler_;
    std::function<void(const std::string&)> monitorHandler_;
    console::ByteRuns runs_;
    uint64_t runStartedAt_ = 0;  // when the first byte of the run in hand was logged
    uint64_t runLastAt_ = 0;     // when its last byte was
    std::map<std::string, std::string> fileNames_;
    uint64_t namesRevision_ = 0;  // counts the changes of fileNames_
    bool inputEndTold_ = false;
    std::vector<DialogView> views_;  // in the order the dialogs came up
    int questionsOpen_ = 0;
    std::optional<bool> typedAnswer_;  // y or n typed while a question was open
    bool inIdle_ = false;
    std::optional<uint64_t> changedAt_;  // a dialog changed then and is not shown yet
    // Set by end(), which a signal handler may call.
    std::atomic<bool> ending_{false};
    static_assert(std::atomic<bool>::is_always_lock_free);
    HWND cancelledForEnd_ = 0;  // the newest dialog whose Cancel the end pressed
};

namespace {

bool isQuestion(UINT style) {
    const UINT type = style & MB_TYPEMASK;
    return type == MB_YESNO || type == MB_OKCANCEL;
}

// A byte run still open this long is written anyway: the transfer has paused.
constexpr uint64_t kRunQuietMicros = 1'000'000;

int16_t answerFor(UINT style, bool yes) {
    if ((style & MB_TYPEMASK) == MB_YESNO) return yes ? IDYES : IDNO;
    return yes ? IDOK : IDCANCEL;
}

// The button a box's answer stands for.
const char* answerName(int16_t answer) {
    switch (answer) {
        case IDOK:
            return "OK";
        case IDCANCEL:
            return "Cancel";
        case IDABORT:
            return "Abort";
        case IDRETRY:
            return "Retry";
        case IDIGNORE:
            return "Ignore";
        case IDYES:
            return "Yes";
        case IDNO:
            return "No";
        default:
            return "no button";
    }
}

}  // namespace

std::string ConsoleDesktop::Impl::stamped(const std::string& text, uint64_t micros) const {
    if (!options_.timestamps) return text;
    const uint64_t millis = micros / 1000;
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "[%6llu.%03llu] ",
                  static_cast<unsigned long long>(millis / 1000),
                  static_cast<unsigned long long>(millis % 1000));
    return stamp + text;
}

std::optional<int16_t> ConsoleDesktop::Impl::boxShown(const MessageBoxRecord& box) {
    const std::string text = box.caption + ": " + box.text;
    if (!isQuestion(box.style)) {
        printLine(text);
        return IDOK;
    }
    if (ending_.load()) {
        printLine(text + " [y/n] y (the program is ending)");
        return answerFor(box.style, true);
    }
    if (!interactive_ || input_.ended()) {
        const bool yes = options_.defaultAnswer != IDNO;
        printLine(text + " [y/n] " + (yes ? "y" : "n") + " (no terminal to ask)");
        return answerFor(box.style, yes);
    }
    flushRun();
    output_.ask(text + " [y/n]");
    ++questionsOpen_;
    typedAnswer_.reset();
    return std::nullopt;
}

void ConsoleDesktop::Impl::boxElsewhere(const MessageBoxRecord& box,
                                        std::optional<int16_t> answer) {
    if (!answer) {
        printLine(box.caption + ": " + box.text);
    } else {
        printLine(box.caption + ": " + answerName(*answer) + " (answered in the window)");
    }
}

std::optional<int16_t> ConsoleDesktop::Impl::boxPoll(const MessageBoxRecord& box) {
    readInput();
    actOnInterrupts();
    if (ending_.load()) typedAnswer_ = true;
    if (!typedAnswer_ && input_.ended()) typedAnswer_ = options_.defaultAnswer != IDNO;
    if (!typedAnswer_) return std::nullopt;
    const bool yes = *typedAnswer_;
    typedAnswer_.reset();
    --questionsOpen_;
    output_.answered(yes ? "y" : "n");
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
    const platform::windowing::Window* changed = platform::windowing::findWindow(window);
    const HWND up = changed == nullptr ? 0 : changed->isChild() ? changed->parent : changed->owner;
    DialogView* parent = up != 0 ? viewOf(up) : nullptr;
    if (DialogView* view = viewOf(window)) {
        view->refresh();
    } else if (parent != nullptr) {
        // A control of a dialog on show, such as a transfer's block count with every block:
        // its id and text are all that is read.
        parent->controlChanged(changed->id, changed->text);
    } else if (changed != nullptr) {
        if (!dialogTemplateName(window).empty()) {
            trackDialog(window);
        } else if (up != 0 && !dialogTemplateName(up).empty()) {
            trackDialog(up);
            viewOf(up)->refresh();
        }
    }
    closeFinished();
    if (!views_.empty() && !changedAt_) {
        changedAt_ = platform::nowMicros();
        platform::addWakeSource(this);
    }
}

// The path as the user named it ("" for as it is): a name given for a folder ("DIR/")
// stands for the folder, and for it in every path inside it. A shown name can itself be
// shown as another (a receive's temporary file stands for its target, and the target for
// "-" on standard output), so the names are followed, a few steps at most.
std::string ConsoleDesktop::Impl::shownName(const std::string& path) const {
    std::string shown;
    for (int step = 0; step < 4; ++step) {
        const std::string next = shownOnce(shown.empty() ? path : shown);
        if (next.empty() || next == shown) break;
        shown = next;
    }
    return shown;
}

std::string ConsoleDesktop::Impl::shownOnce(const std::string& path) const {
    if (const auto name = fileNames_.find(path); name != fileNames_.end()) return name->second;
    for (const auto& [given, shown] : fileNames_) {
        if (given.empty() || given.back() != '/') continue;
        if (path.rfind(given, 0) == 0) return shown + path.substr(given.size());
        if (path + "/" == given) return shown.substr(0, shown.size() - 1);
    }
    return {};
}

void ConsoleDesktop::Impl::show(DialogView& view, bool closing) {
    const uint64_t now = platform::nowMicros();
    if (view.nameStale(namesRevision_)) view.showFileAs(shownName(view.path()), namesRevision_);
    if (output_.statusInPlace()) {
        if (!view.ready()) return;
        if (closing || view.statusDue(now)) {
            output_.status(view.text(now));
            view.statusDrawn(now);
        }
        if (closing) output_.endStatus();
    } else if (view.plainLineDue(now, closing)) {
        printLine(view.text(now));
        view.plainLineShown(now);
    }
}

// Lines of the system's own keep their order with the monitor's byte runs on the same
// output.
void ConsoleDesktop::Impl::printLine(const std::string& text) {
    if (!monitorHandler_ && options_.monitorFd < 0) flushRun();
    output_.line(text);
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
    if (!options_.showMonitor && !monitorHandler_) return;
    const uint64_t now = platform::nowMicros();
    if (!options_.groupByteLines) {
        writeMonitor(console::escapedLine(line), now);
        return;
    }
    const console::ByteRuns::Written written = runs_.add(line);
    // A run is stamped with the time of its first byte.
    if (written.run) writeMonitor(*written.run, runStartedAt_);
    if (written.line) writeMonitor(*written.line, now);
    if (runs_.pendingBytes() == 1) {
        runStartedAt_ = now;
        // Asked again with each run: a fresh system starts its clock without sources.
        platform::addWakeSource(this);
    }
    runLastAt_ = now;
}

std::optional<uint64_t> ConsoleDesktop::Impl::nextDue() const {
    if (changedAt_) return changedAt_;
    if (!runs_.pending()) return std::nullopt;
    return runLastAt_ + kRunQuietMicros;
}

void ConsoleDesktop::Impl::runDue(uint64_t now) {
    if (changedAt_ && !inIdle_) {
        changedAt_.reset();
        for (DialogView& view : views_) show(view, false);
    }
    if (runs_.pending() && now - runLastAt_ >= kRunQuietMicros) flushRun();
}

void ConsoleDesktop::Impl::flushRun() {
    if (const std::optional<std::string> run = runs_.flush()) writeMonitor(*run, runStartedAt_);
}

void ConsoleDesktop::Impl::writeMonitor(const std::string& text, uint64_t micros) {
    const std::string line = stamped(text, micros);
    if (monitorHandler_) {
        monitorHandler_(line);
    } else if (options_.monitorFd >= 0) {
        std::string out = line + "\n";
        for (std::string_view rest(out); !rest.empty();) {
            const ssize_t n = write(options_.monitorFd, rest.data(), rest.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            rest.remove_prefix(static_cast<size_t>(n));
        }
    } else {
        output_.line(line);
    }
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

// While the program ends, each dialog that comes to the top has its Cancel pressed once;
// the questions that follow are answered Yes as they come. A dialog still being set up
// (not yet shown, or holding the mouse) would lose the click: it is pressed once shown.
void ConsoleDesktop::Impl::actOnEnd() {
    if (!ending_.load() || questionsOpen_ > 0) return;
    for (auto view = views_.rbegin(); view != views_.rend(); ++view) {
        if (view->closed()) continue;
        if (view->dialog() == cancelledForEnd_) return;
        const std::optional<WindowInfo> info = windowInfo(view->dialog());
        if (!info || !info->visible || !info->enabled || GetCapture() != 0) return;
        cancelledForEnd_ = view->dialog();
        pressCancel();
        return;
    }
}

void ConsoleDesktop::Impl::actOnInterrupts() {
    for (int presses = interruptKey_.takePresses(); presses > 0; --presses) {
        if (questionsOpen_ > 0) {
            typedAnswer_ = true;
        } else if (!pressCancel()) {
            keyMode_.reset();  // the terminal as it was, before the program ends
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
    actOnEnd();
    if (runs_.pending() && platform::nowMicros() - runLastAt_ >= kRunQuietMicros) flushRun();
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
void ConsoleDesktop::end() { impl_->end(); }
void ConsoleDesktop::flush() { impl_->flushRun(); }
void ConsoleDesktop::setMonitorHandler(std::function<void(const std::string&)> handler) {
    impl_->setMonitorHandler(std::move(handler));
}
void ConsoleDesktop::showFileAs(const std::string& path, const std::string& shown) {
    impl_->showFileAs(path, shown);
}

std::vector<std::string> monitorLinesOfLog(const std::string& log) {
    return console::linesOfLog(log);
}

std::optional<int16_t> ConsoleDesktop::messageBoxShown(const MessageBoxRecord& box) {
    return impl_->boxShown(box);
}
std::optional<int16_t> ConsoleDesktop::messageBoxPoll(const MessageBoxRecord& box) {
    return impl_->boxPoll(box);
}
void ConsoleDesktop::messageBoxElsewhere(const MessageBoxRecord& box,
                                         std::optional<int16_t> answer) {
    impl_->boxElsewhere(box, answer);
}
void ConsoleDesktop::windowChanged(HWND window) { impl_->windowChanged(window); }
void ConsoleDesktop::listLineAdded(HWND, const std::string& line) { impl_->lineAdded(line); }
void ConsoleDesktop::idle() { impl_->idle(); }

}  // namespace brisk
