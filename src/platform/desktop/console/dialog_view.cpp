#include "platform/desktop/console/dialog_view.h"

#include <brisklane/platform_control.hpp>
#include <sys/stat.h>

#include <cstdlib>

namespace brisk::console {

namespace {

// Controls of the progress dialog ...
constexpr int16_t kFileItem = 101;
constexpr int16_t kBlockItem = 102;
constexpr int16_t kRetriesItem = 103;
constexpr int16_t kMethodItem = 105;
// ... and of the dialing dialog.
constexpr int16_t kCountdownItem = 1002;
constexpr int16_t kDialTextItem = 1003;
constexpr int16_t kPortItem = 1004;

constexpr long kBlockBytes = 128;
constexpr long kLongBlockBytes = 1024;
constexpr int kBarWidth = 20;
constexpr uint64_t kPlainProgressMicros = 1'000'000;
constexpr uint64_t kRateAfterMicros = 100'000;  // before this a rate says nothing
// With nothing else changed, the status line is drawn again this often for its rate.
constexpr uint64_t kRateRedrawMicros = 250'000;

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The captions are "XMODEM Transmit", "XMODEM-1K Receive", "YMODEM Transmit", ...: plain
// XMODEM goes in 128-byte blocks, the others in 1024-byte blocks.
long blockBytesOf(const std::string& caption) {
    return caption.rfind("XMODEM ", 0) == 0 ? kBlockBytes : kLongBlockBytes;
}

// ZMODEM and Kermit count the file's bytes so far in kilobytes (their packets have no fixed
// length); the XMODEM family counts blocks, naming the one on its way or expected next.
bool countsKilobytes(const std::string& caption) {
    return caption.rfind("KERMIT ", 0) == 0 || caption.rfind("ZMODEM ", 0) == 0;
}

// The blocks a sender takes for the file: long blocks while more than 896 bytes remain (so
// that no long block is mostly padding), then 128-byte blocks; in kilobytes, the file's
// size rounded up.
std::optional<long> blocksOfFile(const std::string& path, long blockBytes, bool kilobytes) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    long left = static_cast<long>(info.st_size);
    if (kilobytes) return (left + kLongBlockBytes - 1) / kLongBlockBytes;
    long blocks = 0;
    if (blockBytes == kLongBlockBytes) {
        const long longBlocks = left > kLongBlockBytes - kBlockBytes
                                    ? (left - (kLongBlockBytes - kBlockBytes) + kLongBlockBytes - 1) /
                                          kLongBlockBytes
                                    : 0;
        blocks = longBlocks;
        left = left > longBlocks * kLongBlockBytes ? left - longBlocks * kLongBlockBytes : 0;
    }
    return blocks + (left + kBlockBytes - 1) / kBlockBytes;
}

std::string bar(long done, long total) {
    const long filled = done >= total ? kBarWidth : done * kBarWidth / total;
    std::string out = "[";
    out.append(static_cast<size_t>(filled), '#');
    out.append(static_cast<size_t>(kBarWidth - filled), '-');
    out += "] ";
    out += std::to_string(done >= total ? 100 : done * 100 / total);
    out += "%";
    return out;
}

}  // namespace

DialogView::Kind DialogView::kindOf(const std::string& templateName) {
    if (templateName == "XMODEM") return Kind::Transfer;
    if (templateName == "DIALING_DIALOG") return Kind::Dial;
    return Kind::Other;
}

DialogView::DialogView(HWND dialog, Kind kind, uint64_t nowMicros)
    : dialog_(dialog), kind_(kind), openedAt_(nowMicros) {
    refresh();
}

void DialogView::refresh() {
    const std::optional<WindowInfo> info = windowInfo(dialog_);
    if (!info) {
        exists_ = false;
        ++revision_;
        return;
    }
    caption_ = info->text;
    visible_ = info->visible;
    everVisible_ = everVisible_ || visible_;
    ++pathRevision_;
    ++essentialsRevision_;
    for (HWND child : childWindows(dialog_)) {
        if (const std::optional<WindowInfo> control = windowInfo(child)) store(control->id, control->text);
    }
    countRetries();
    itemsChanged();
}

void DialogView::controlChanged(int16_t id, const std::string& text) {
    if (id == kFileItem) ++pathRevision_;
    const bool agreed = methodAgreed();
    store(id, text);
    // The block count and the countdown are progress, not essentials, unless the first
    // block settles the method.
    if ((id != kBlockItem && id != kCountdownItem) || methodAgreed() != agreed) ++essentialsRevision_;
    if (id == kRetriesItem) countRetries();
    itemsChanged();
}

void DialogView::store(int16_t id, const std::string& text) {
    items_[id] = text;
    if (id == kBlockItem) block_ = std::strtol(text.c_str(), nullptr, 10);
}

void DialogView::itemsChanged() {
    ++revision_;
    // A batch names each file in turn; each has its own count of blocks.
    if (kind_ == Kind::Transfer && transmitting() && sizedFile_ != item(kFileItem)) {
        sizedFile_ = item(kFileItem);
        totalBlocks_ = blocksOfFile(sizedFile_, blockBytesOf(caption_), countsKilobytes(caption_));
    }
}

bool DialogView::transmitting() const { return endsWith(caption_, " Transmit"); }

bool DialogView::closed() const { return !exists_ || (everVisible_ && !visible_); }

bool DialogView::ready() const {
    switch (kind_) {
        case Kind::Transfer:
            return everVisible_ && !caption_.empty();
        case Kind::Dial:
            return everVisible_;
        case Kind::Other:
            return false;
    }
    return false;
}

const std::string& DialogView::item(int16_t id) const {
    static const std::string none;
    const auto found = items_.find(id);
    return found == items_.end() ? none : found->second;
}

// The library's count is of the block in hand and goes back to 0 when a block is taken; the
// user wants every retry of the transfer, so each rise is added up.
void DialogView::countRetries() {
    if (kind_ != Kind::Transfer) return;
    const long now = std::strtol(item(kRetriesItem).c_str(), nullptr, 10);
    if (now > lastRetries_) retriesTotal_ += now - lastRetries_;
    lastRetries_ = now;
}

std::string DialogView::path() const { return item(kFileItem); }

bool DialogView::nameStale(uint64_t namesRevision) const {
    return namedPathRevision_ != pathRevision_ || namedNamesRevision_ != namesRevision;
}

void DialogView::showFileAs(const std::string& shown, uint64_t namesRevision) {
    namedPathRevision_ = pathRevision_;
    namedNamesRevision_ = namesRevision;
    if (shown == fileShown_) return;
    fileShown_ = shown;
    ++revision_;
    ++essentialsRevision_;
}

std::string DialogView::file() const { return fileShown_.empty() ? item(kFileItem) : fileShown_; }

// The method is settled once the first block is on its way (sending) or awaited after the
// sender's first answer (receiving); until then the dialog shows its starting text.
bool DialogView::methodAgreed() const { return block_ >= 1; }

long DialogView::blocksDone() const {
    if (countsKilobytes(caption_)) return block_;
    return block_ > 1 ? block_ - 1 : 0;
}

std::string DialogView::text(uint64_t nowMicros) const {
    return kind_ == Kind::Transfer ? transferText(nowMicros) : dialText();
}

std::string DialogView::transferText(uint64_t nowMicros) const {
    std::string out = caption_ + " " + file() + " ";
    if (countsKilobytes(caption_)) {
        const long total = totalBlocks_.value_or(0);
        if (transmitting() && total > 0) {
            out += bar(block_, total) + " " + std::to_string(block_) + "/" + std::to_string(total) + " KB";
        } else {
            out += std::to_string(block_) + (transmitting() ? " KB sent" : " KB received");
        }
    } else if (totalBlocks_ && *totalBlocks_ > 0) {
        // Sending: the dialog names the block on its way.
        out += bar(block_, *totalBlocks_) + " block " + std::to_string(block_) + "/" +
               std::to_string(*totalBlocks_);
    } else {
        // Receiving: the dialog names the block expected next.
        const long done = blocksDone();
        out += std::to_string(done) + (done == 1 ? " block" : " blocks") + " received";
    }
    out += ", retries " + std::to_string(retriesTotal_) + ", " +
           (methodAgreed() ? item(kMethodItem) : std::string("check not agreed yet"));
    const uint64_t elapsed = nowMicros - openedAt_;
    if (elapsed >= kRateAfterMicros) {
        const uint64_t bytes =
            static_cast<uint64_t>(blocksDone()) * static_cast<uint64_t>(blockBytesOf(caption_));
        out += ", " + std::to_string(bytes * 1'000'000 / elapsed) + " B/s";
    }
    return out;
}

std::string DialogView::dialText() const {
    return "Dialing " + item(kDialTextItem) + " on " + item(kPortItem) + ": " +
           item(kCountdownItem) + " s remaining";
}

std::string DialogView::essentials() const {
    // A countdown's second is no change worth a line of its own.
    if (kind_ == Kind::Dial) return item(kDialTextItem) + "\n" + item(kPortItem);
    return caption_ + "\n" + file() + "\n" + std::to_string(retriesTotal_) + "\n" +
           (methodAgreed() ? item(kMethodItem) : std::string());
}

bool DialogView::plainLineDue(uint64_t nowMicros, bool closing) const {
    if (!ready() || (everShown_ && revision_ == shownRevision_)) return false;
    if (!everShown_ || (essentialsRevision_ != shownEssentialsRevision_ && essentials() != shownEssentials_)) {
        return true;
    }
    const bool progressed = kind_ == Kind::Transfer && item(kBlockItem) != shownBlock_;
    return progressed && (closing || nowMicros - shownAt_ >= kPlainProgressMicros);
}

void DialogView::plainLineShown(uint64_t nowMicros) {
    everShown_ = true;
    shownEssentials_ = essentials();
    shownEssentialsRevision_ = essentialsRevision_;
    shownBlock_ = item(kBlockItem);
    shownAt_ = nowMicros;
    shownRevision_ = revision_;
}

bool DialogView::statusDue(uint64_t nowMicros) const {
    return !drawnOnce_ || revision_ != drawnRevision_ ||
           (kind_ == Kind::Transfer && nowMicros - drawnAt_ >= kRateRedrawMicros);
}

void DialogView::statusDrawn(uint64_t nowMicros) {
    drawnOnce_ = true;
    drawnRevision_ = revision_;
    drawnAt_ = nowMicros;
}

}  // namespace brisk::console
