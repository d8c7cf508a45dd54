#include "library/xmodem/file_sink.h"

#include <algorithm>

#include "library/xmodem/batch_header.h"

namespace brisk::xmodem {

BlockSink::Stored FileSink::store(const uint8_t* data, int size, bool repeat) {
    const bool sized = left_ != BatchHeader::kSizeUnknown;
    if (repeat) {
        if (lastPending_) {
            pending_.resize(pending_.size() - static_cast<size_t>(lastWritten_));
        } else if (_llseek(file_, -lastWritten_, SEEK_FROM_CURRENT) == -1) {
            return Stored::Failed;
        }
        if (sized) left_ += lastWritten_;
    }
    const LONG count = sized ? std::min<LONG>(size, left_) : size;
    if (repeat) stored_ -= lastWritten_;
    stored_ += count;
    lastWritten_ = count;
    if (sized) left_ -= count;
    if (count > 0) pending_.insert(pending_.end(), data, data + count);
    lastPending_ = true;
    return pending_.size() < buffer_ || flush() ? Stored::Kept : Stored::Failed;
}

bool FileSink::whole() const { return left_ == BatchHeader::kSizeUnknown || left_ == 0; }

bool FileSink::flush() {
    if (pending_.empty()) return true;
    const auto count = static_cast<UINT>(pending_.size());
    const bool written = _lwrite(file_, pending_.data(), count) == count;
    pending_.clear();
    lastPending_ = false;
    return written;
}

}  // namespace brisk::xmodem
