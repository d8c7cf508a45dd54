// ZMODEM's line reader over what the device holds already: headers read whole from the
// queue make no wait. The tick count makes a reader that looks at it again and again
// within one tick wait for the next, which on a real line is time in which the far end,
// waiting for our answer, says nothing.
#include "library/zmodem/line_reader.h"

#include <gtest/gtest.h>

#include "library/zmodem/zmodem.h"
#include "platform/clock/scheduler.h"
#include "support/zmodem_wire.h"
#include "xmodem_fixture.h"

namespace brisk::test {
namespace {

namespace wire = zmodem_wire;

struct Queued {
    const char* name;
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> types;  // the headers to read from them, in order
};
void PrintTo(const Queued& q, std::ostream* out) { *out << q.name; }

std::vector<uint8_t> joined(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> all;
    for (const std::vector<uint8_t>& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Values without NUL bytes: outside a transfer the port drops them.
const Queued kQueued[] = {
    {"HexHeader", wire::hexHeader(wire::kRpos, 0x12345678), {wire::kRpos}},
    {"BinaryHeader", wire::binaryHeader(wire::kData, 0x04030201, true, false), {wire::kData}},
    {"HexHeadersInARow",
     joined({wire::hexHeader(wire::kRinit, 0), wire::hexHeader(wire::kFin, 0), wire::hexHeader(wire::kRpos, 7)}),
     {wire::kRinit, wire::kFin, wire::kRpos}},
    {"AfterNoise", joined({{'x', 'y', '*', 'z'}, wire::hexHeader(wire::kAck, 1024)}), {wire::kAck}},
};

class ZmodemQueuedHeaders : public XmodemTest, public ::testing::WithParamInterface<Queued> {};

TEST_P(ZmodemQueuedHeaders, AreReadWithoutAWait) {
    auto recorder = std::make_shared<sim::RecorderPeer>();
    const int16_t handle = startWith(recorder, false, kFastLine);
    recorder->send(GetParam().bytes);
    advanceVirtualTime(50);
    zmodem::LineReader reader(handle);
    const uint64_t waits = platform::waitCount();
    for (const uint8_t type : GetParam().types) {
        const zmodem::HeaderRead read = reader.header(zmodem::kWait, zmodem::kGarbageLimit);
        ASSERT_EQ(read.status, zmodem::Read::Ok);
        EXPECT_EQ(read.header.type, type);
    }
    EXPECT_EQ(platform::waitCount() - waits, 0u);
}

INSTANTIATE_TEST_SUITE_P(Line, ZmodemQueuedHeaders, ::testing::ValuesIn(kQueued),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brisk::test
