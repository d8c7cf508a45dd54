// The paced calls' timeline on the virtual clock: when each byte crossed the line and when
// the call returned. Work that makes the waits cheaper must leave every one of these times
// where it was; the figures were taken from the calls as they were before such work.
#include <gtest/gtest.h>

#include "xmodem_fixture.h"

namespace brisk::test {
namespace {

// The line's record folded into one number: each byte's time, value and direction.
uint64_t recordDigest(const std::vector<sim::LineByte>& record) {
    uint64_t hash = 1469598103934665603ull;
    const auto mix = [&hash](uint64_t value) {
        for (int i = 0; i < 8; ++i) {
            hash ^= (value >> (8 * i)) & 0xFF;
            hash *= 1099511628211ull;
        }
    };
    for (const sim::LineByte& b : record) {
        mix(b.micros);
        mix(b.byte);
        mix(b.direction == sim::Direction::Sent ? 1 : 2);
    }
    return hash;
}

struct Timeline {
    const char* name;
    bool transmit;
    int32_t baud;
    uint64_t endMicros;  // the virtual time when the call returned
    size_t bytes;        // bytes on the line, both ways
    uint64_t digest;
};

class PacedTimeline : public XmodemTest, public ::testing::WithParamInterface<Timeline> {};

TEST_P(PacedTimeline, EveryByteAndTheEndFallWhereTheyDid) {
    const Timeline& expected = GetParam();
    const std::vector<uint8_t> data = sampleData(1000);
    const std::string file = path("file.bin");
    std::shared_ptr<sim::Peer> peer;
    if (expected.transmit) {
        writeFile(file, data);
        peer = std::make_shared<sim::XmodemReceiverPeer>();
    } else {
        peer = std::make_shared<sim::XmodemSenderPeer>(data);
    }
    const int16_t handle = startWith(peer, false, {.baud = expected.baud});
    const int16_t result = expected.transmit ? SERIALXMODEMTRANSMIT(handle, file.c_str())
                                             : SERIALXMODEMRECEIVE(handle, file.c_str());
    const uint64_t end = platformMicros();
    ASSERT_EQ(result, 1);
    const std::vector<sim::LineByte> record = sim::lineRecord(1);
    EXPECT_EQ(end, expected.endMicros);
    EXPECT_EQ(record.size(), expected.bytes);
    EXPECT_EQ(recordDigest(record), expected.digest);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, PacedTimeline,
    ::testing::Values(Timeline{"transmit9600", true, 9600, 1596180, 1075, 8921870951876033716ull},
                      Timeline{"transmit2400", true, 2400, 4900180, 1075, 8091968262436634347ull},
                      Timeline{"receive9600", false, 9600, 1266160, 1075, 447324289536289343ull},
                      Timeline{"receive2400", false, 2400, 4616160, 1075, 9631848079954887830ull}),
    [](const ::testing::TestParamInfo<Timeline>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brisk::test
