// The block checks and the fill of a short last block.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "platform/comm/sim/peers/xmodem_wire.h"
#include "support/platform_fixture.h"
#include "library/xmodem/block.h"

namespace brisk::xmodem {
namespace {

using BlockTest = test::PlatformTest;

// 128 data bytes followed by the two zero bytes, as the block buffer holds them.
std::vector<uint8_t> asBlockBuffer(const std::vector<uint8_t>& data) {
    std::vector<uint8_t> buffer(130, 0);
    std::memcpy(buffer.data(), data.data(), data.size());
    return buffer;
}

TEST_F(BlockTest, CrcCheckValues) {
    const std::vector<uint8_t> zeros(130, 0);
    EXPECT_EQ(crc16Xmodem(zeros.data(), 130), 0x0000);

    const uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9', 0, 0};
    EXPECT_EQ(crc16Xmodem(digits, sizeof digits), 0x31C3);
}

TEST_F(BlockTest, CrcOverBlockBufferEqualsCrcOfTheDataAlone) {
    // Against the peers' own table-driven CRC, over blocks of every kind of content.
    std::mt19937 rng(7);
    for (int round = 0; round < 200; ++round) {
        std::vector<uint8_t> data(128);
        for (auto& b : data) b = static_cast<uint8_t>(rng() % (round % 3 == 0 ? 2 : 256));
        const std::vector<uint8_t> buffer = asBlockBuffer(data);
        ASSERT_EQ(crc16Xmodem(buffer.data(), 130), sim::xmodem_wire::crc16(data.data(), 128))
            << "round " << round;
    }
}

TEST_F(BlockTest, CrcOfEveryLengthEqualsTheByteByByteOne) {
    // Eight bytes go at a time and the rest one by one: lengths around every split, and
    // registers carried on from an earlier piece.
    std::mt19937 rng(11);
    std::vector<uint8_t> data(1026);
    for (auto& b : data) b = static_cast<uint8_t>(rng());
    for (size_t length : {0u, 1u, 2u, 7u, 8u, 9u, 15u, 16u, 17u, 23u, 130u, 1024u}) {
        std::vector<uint8_t> buffer(data.begin(), data.begin() + static_cast<long>(length));
        buffer.insert(buffer.end(), {0, 0});
        ASSERT_EQ(crc16Xmodem(buffer.data(), static_cast<uint16_t>(buffer.size())),
                  sim::xmodem_wire::crc16(data.data(), length))
            << length << " bytes";
        const size_t split = length / 3;
        EXPECT_EQ(crc16Update(crc16Update(0, buffer.data(), split), buffer.data() + split, buffer.size() - split),
                  crc16Xmodem(buffer.data(), static_cast<uint16_t>(buffer.size())))
            << length << " bytes split at " << split;
    }
}

TEST_F(BlockTest, ChecksumIsTheSumModulo256) {
    const std::vector<uint8_t> ones(128, 0xFF);
    EXPECT_EQ(checksum(ones.data()), 0x80);
    std::vector<uint8_t> ramp(128);
    for (int i = 0; i < 128; ++i) ramp[i] = static_cast<uint8_t>(i);
    EXPECT_EQ(checksum(ramp.data()), (127 * 128 / 2) % 256);
}

TEST_F(BlockTest, ShortLastBlockGetsOneSubThenZeros) {
    for (int count : {0, 1, 2, 126, 127}) {
        std::vector<uint8_t> block(128, 0xEE);
        padBlock(block.data(), count);
        std::vector<uint8_t> expected(128, 0);
        std::fill(expected.begin(), expected.begin() + count, 0xEE);
        expected[count] = SUB;
        EXPECT_EQ(block, expected) << count << " bytes";
    }
    std::vector<uint8_t> full(128, 0xEE);
    padBlock(full.data(), 128);
    EXPECT_EQ(full, std::vector<uint8_t>(128, 0xEE));
}

}  // namespace
}  // namespace brisk::xmodem
