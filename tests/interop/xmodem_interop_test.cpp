// The library's XMODEM against real peers over a pseudo-terminal, in real time: lrzsz rx
// and sx, and python3-xmodem both ways, in checksum and CRC mode.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include <brisklane/comm.h>
#include <brisklane/serial.h>

#include "support/platform_fixture.h"
#include "support/socat_peer.h"

namespace brisk::test {
namespace {

enum class Program { Rx, Sx, PythonSends, PythonReceives };

struct InteropCase {
    Program program;
    bool crc;
    size_t size;
};

bool libraryReceives(Program p) { return p == Program::Sx || p == Program::PythonSends; }

std::string caseName(const ::testing::TestParamInfo<InteropCase>& info) {
    const char* names[] = {"ToRx", "FromSx", "FromPython", "ToPython"};
    return std::string(names[static_cast<int>(info.param.program)]) +
           (info.param.crc ? "Crc" : "Checksum") + std::to_string(info.param.size);
}

void PrintTo(const InteropCase& c, std::ostream* out) {
    *out << caseName(::testing::TestParamInfo<InteropCase>(c, 0));
}

std::vector<uint8_t> sample(size_t size) {
    std::vector<uint8_t> data(size);
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(i * 131 + i / 251);
    return data;
}

// A short last block completed as the sender completes it: the library with SUB and zeros,
// lrzsz and python3-xmodem with SUB all the way.
std::vector<uint8_t> filled(std::vector<uint8_t> data, bool libraryFill) {
    if (data.size() % 128 == 0) return data;
    const size_t whole = (data.size() / 128 + 1) * 128;
    data.push_back(0x1A);
    data.resize(whole, libraryFill ? 0x00 : 0x1A);
    return data;
}

std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string peerCommand(const InteropCase& c) {
    // The peer starts a little after the library has opened the line, so that its first
    // invitation or block does not arrive at a terminal nobody has open.
    static const std::string script =
        (std::filesystem::path(__FILE__).parent_path() / "xmodem_python_peer.py").string();
    const std::string mode = c.crc ? "crc" : "checksum";
    switch (c.program) {
    case Program::Rx:
        return std::string("sleep 0.3 && rx -q ") + (c.crc ? "-c " : "") + "peer.bin";
    case Program::Sx:
        return "sleep 0.3 && sx -q peer.bin";
    case Program::PythonSends:
        return "sleep 0.3 && /usr/bin/python3 '" + script + "' send peer.bin " + mode;
    case Program::PythonReceives:
        return "sleep 0.3 && /usr/bin/python3 '" + script + "' recv peer.bin " + mode;
    }
    return {};
}

class XmodemInterop : public PlatformTest, public ::testing::WithParamInterface<InteropCase> {
protected:
    void SetUp() override {
        PlatformConfig config;
        config.clock = ClockKind::Real;
        platformStart(config);
        folder_ = (std::filesystem::path(::testing::TempDir()) /
                   ("brisk_xmodem_interop_" + std::to_string(getpid()) + "_" +
                    caseName(::testing::TestParamInfo<InteropCase>(GetParam(), 0))))
                      .string();
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override {
        SERIALSHUTDOWN();
        PlatformTest::TearDown();
        std::filesystem::remove_all(folder_);
    }
    std::string file(const std::string& name) const { return folder_ + "/" + name; }

    std::string folder_;
};

TEST_P(XmodemInterop, TransferIsWholeWithTheSendersFill) {
    const InteropCase& c = GetParam();
    const std::vector<uint8_t> data = sample(c.size);
    const std::string sent = file(libraryReceives(c.program) ? "peer.bin" : "library.bin");
    std::ofstream(sent, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));

    SocatPeer peer(file("line"), peerCommand(c), folder_);
    ASSERT_TRUE(peer.started()) << "socat made no pseudo-terminal";
    ASSERT_TRUE(MapCommToDevice(1, file("line").c_str()));
    ASSERT_EQ(SERIALSTARTUPHWND(0, 0, 0), 1);
    const int16_t handle = SERIALOPENPORT(1, 0, 0, 115200, 8, 1, "N", "");
    ASSERT_GE(handle, 0);

    const int16_t result = libraryReceives(c.program)
                               ? SERIALXMODEMRECEIVE(handle, file("library.bin").c_str())
                               : SERIALXMODEMTRANSMIT(handle, file("library.bin").c_str());
    if (c.program == Program::PythonReceives && c.size == 0) {
        // python3-xmodem's receiver answers an EOT in its start sequence with a new
        // invitation, so no sender can give it an empty file: every EOT is refused.
        EXPECT_EQ(result, -6);
        return;
    }
    EXPECT_EQ(result, 1);
    const ChildEnd end = peer.finish(std::chrono::seconds(10));
    EXPECT_TRUE(end.exited && end.status == 0) << "the peer did not end well";
    const std::string received = libraryReceives(c.program) ? file("library.bin") : file("peer.bin");
    EXPECT_EQ(readFile(received), filled(data, !libraryReceives(c.program)));
}

std::vector<InteropCase> cases() {
    std::vector<InteropCase> all;
    for (size_t size : {0, 1, 128, 129, 100000}) {
        for (bool crc : {false, true}) {
            all.push_back({Program::Rx, crc, size});
            all.push_back({Program::PythonSends, crc, size});
            all.push_back({Program::PythonReceives, crc, size});
        }
        all.push_back({Program::Sx, true, size});  // sx answers the letter C the library sends first
    }
    return all;
}

INSTANTIATE_TEST_SUITE_P(Peers, XmodemInterop, ::testing::ValuesIn(cases()), caseName);

}  // namespace
}  // namespace brisk::test
