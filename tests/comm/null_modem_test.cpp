#include "comm_test_support.h"

namespace brisk::test {
namespace {

class NullModemTest : public CommTest {};

TEST_F(NullModemTest, ThousandBytesAt9600EightNOneTakeTheirFramingsTime) {
    sim::connectPorts(1, 2);
    const int16_t a = open(1);
    const int16_t b = open(2);
    std::vector<uint8_t> data(1000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
    const uint64_t t0 = platformMicros();
    ASSERT_EQ(WriteComm(a, data.data(), 1000), 1000);
    EXPECT_EQ(readFor(b, 1000), data);
    // 10 bits a byte: 1000 * 10 / 9600 s = 1041666.7 us, due at the next microsecond.
    EXPECT_EQ(platformMicros() - t0, 1041667u);
}

}  // namespace
}  // namespace brisk::test
