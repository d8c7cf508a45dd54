#include "platform/comm/tty/mark_decoder.h"

namespace brisk::platform {

void MarkDecoder::feed(const uint8_t* bytes, size_t count, std::vector<Byte>& out) {
    for (size_t i = 0; i < count; ++i) {
        const uint8_t b = bytes[i];
        switch (state_) {
            case State::Plain:
                if (b == 0xFF) {
                    state_ = State::AfterFF;
                } else {
                    out.push_back({b, false});
                }
                break;
            case State::AfterFF:
                if (b == 0xFF) {
                    out.push_back({0xFF, false});
                    state_ = State::Plain;
                } else if (b == 0) {
                    state_ = State::AfterFF00;
                } else {  // not a mark the kernel makes: keep the bytes as they came
                    out.push_back({0xFF, false});
                    out.push_back({b, false});
                    state_ = State::Plain;
                }
                break;
            case State::AfterFF00:
                out.push_back({b, true});
                state_ = State::Plain;
                break;
        }
    }
}

}  // namespace brisk::platform
