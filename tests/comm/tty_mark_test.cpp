// The marks a tty puts into its input stream, taken out again, also when a read splits one.
#include <gtest/gtest.h>

#include "platform/comm/tty/mark_decoder.h"

namespace brisk::platform {
namespace {

std::string show(const std::vector<MarkDecoder::Byte>& bytes) {
    std::string out;
    for (const MarkDecoder::Byte& b : bytes) {
        out += b.marked ? "!" : "";
        out += std::to_string(b.value) + " ";
    }
    return out;
}

TEST(TtyMarkTest, DoubledFfIsOneByteAndAMarkFlagsTheByteAfterIt) {
    struct Case {
        std::vector<std::vector<uint8_t>> reads;
        const char* bytes;
    };
    const Case cases[] = {
        {{{1, 2, 3}}, "1 2 3 "},
        {{{0xFF, 0xFF, 7}}, "255 7 "},
        {{{5, 0xFF, 0, 0x41, 6}}, "5 !65 6 "},
        {{{0xFF, 0, 0}}, "!0 "},
        {{{9, 0xFF}, {0, 0x42}}, "9 !66 "},
        {{{0xFF}, {0xFF}, {0xFF, 0}, {3}}, "255 !3 "},
        {{{0xFF, 0x10}}, "255 16 "},
    };
    for (const Case& c : cases) {
        MarkDecoder decoder;
        std::vector<MarkDecoder::Byte> out;
        for (const auto& read : c.reads) decoder.feed(read.data(), read.size(), out);
        EXPECT_EQ(show(out), c.bytes);
    }
}

}  // namespace
}  // namespace brisk::platform
