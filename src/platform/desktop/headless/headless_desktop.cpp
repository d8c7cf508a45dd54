// The headless desktop: it shows nothing, records every message box and answers each from
// its script, holding a box up for the scripted virtual time while the box pumps.
#include "platform/clock/scheduler.h"
#include "platform/system.h"

namespace brisk {
namespace {

int16_t defaultAnswer(UINT style) { return (style & MB_TYPEMASK) == MB_YESNO ? IDNO : IDOK; }

uint32_t now() { return platform::tickAt(platform::nowMicros()); }

}  // namespace

void HeadlessDesktop::scriptAnswer(ScriptedAnswer answer) { script_.push_back(answer); }

void HeadlessDesktop::scriptAnswers(std::initializer_list<ScriptedAnswer> answers) {
    script_.insert(script_.end(), answers.begin(), answers.end());
}

const std::vector<MessageBoxRecord>& HeadlessDesktop::boxes() const { return boxes_; }

void HeadlessDesktop::clearBoxes() {
    boxes_.clear();
    // Boxes still up are answered all the same, but their records are gone.
    for (HeldBox& held : held_) held.index = kNoRecord;
}

std::optional<int16_t> HeadlessDesktop::messageBoxShown(const MessageBoxRecord& box) {
    boxes_.push_back(box);
    const size_t index = boxes_.size() - 1;
    if (nextAnswer_ >= script_.size()) return answer(index, defaultAnswer(box.style));
    const ScriptedAnswer scripted = script_[nextAnswer_++];
    if (scripted.holdMs == 0) return answer(index, scripted.answer);
    held_.push_back(HeldBox{&box, index, now(), scripted.holdMs, scripted.answer});
    return std::nullopt;
}

std::optional<int16_t> HeadlessDesktop::messageBoxPoll(const MessageBoxRecord& box) {
    for (auto it = held_.begin(); it != held_.end(); ++it) {
        if (it->box != &box) continue;
        // Unsigned difference: the hold ends on time across the wrap of the tick count.
        if (now() - it->since < it->holdMs) return std::nullopt;
        const HeldBox held = *it;
        held_.erase(it);
        return answer(held.index, held.answer);
    }
    // A box this desktop holds nothing for is answered as an unscripted one.
    return defaultAnswer(box.style);
}

int16_t HeadlessDesktop::answer(size_t index, int16_t value) {
    if (index < boxes_.size()) boxes_[index].answer = value;
    return value;
}

}  // namespace brisk
