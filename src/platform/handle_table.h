// A table of values under 16-bit handles drawn from a fixed range. New handles are taken
// round the range from the one after the last handed out, so that a handle just released is
// not given out again at once and a stale handle is found out rather than meeting a new value.
#pragma once

#include <cstdint>
#include <map>
#include <utility>

namespace brisk::platform {

template <typename Handle, typename Value>
class HandleTable {
public:
    HandleTable(Handle first, Handle last) : first_(first), last_(last), next_(first) {}

    // The handle now holding `value`, or 0 when every handle of the range is in use.
    Handle add(Value value) {
        const int32_t span = static_cast<int32_t>(last_) - static_cast<int32_t>(first_) + 1;
        if (static_cast<int32_t>(entries_.size()) >= span) return 0;
        while (entries_.count(next_) != 0) advance();
        const Handle handle = next_;
        entries_.emplace(handle, std::move(value));
        advance();
        return handle;
    }

    Value* find(Handle handle) {
        auto found = entries_.find(handle);
        return found == entries_.end() ? nullptr : &found->second;
    }

    void remove(Handle handle) { entries_.erase(handle); }

    // Empties the table and starts the handles again from the first of the range.
    void clear() {
        entries_.clear();
        next_ = first_;
    }

    // In the order of the handles.
    const std::map<Handle, Value>& entries() const { return entries_; }

private:
    void advance() { next_ = next_ == last_ ? first_ : static_cast<Handle>(next_ + 1); }

    std::map<Handle, Value> entries_;
    Handle first_;
    Handle last_;
    Handle next_;
};

}  // namespace brisk::platform
