#include "xmodem_fixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include <unistd.h>

namespace brisk::test {

void XmodemTest::SetUp() {
    LibraryTest::SetUp();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    std::replace(name.begin(), name.end(), '/', '_');
    folder_ = (std::filesystem::path(::testing::TempDir()) /
               ("brisk_xmodem_" + std::to_string(getpid()) + "_" + name))
                  .string();
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
}

void XmodemTest::TearDown() {
    SERIALSHUTDOWN();
    std::filesystem::remove_all(folder_);
    LibraryTest::TearDown();
}

int16_t XmodemTest::startWith(std::shared_ptr<sim::Peer> peer, bool monitor, LineSettings line) {
    EXPECT_EQ(SERIALSTARTUPHWND(monitor ? 1 : 0, 0, 0), 1);
    sim::attachPeer(1, std::move(peer));
    const int16_t handle = SERIALOPENPORT(1, 0, 0, line.baud, line.dataBits, line.stopCode,
                                          line.parity, line.handshake);
    EXPECT_GE(handle, 0);
    return handle;
}

int16_t XmodemTest::transmit(int16_t handle, const std::string& path) {
    const int16_t result = SERIALXMODEMTRANSMIT(handle, path.c_str());
    expectIdleAfterTransfer(handle);
    return result;
}

int16_t XmodemTest::receive(int16_t handle, const std::string& path) {
    const int16_t result = SERIALXMODEMRECEIVE(handle, path.c_str());
    expectIdleAfterTransfer(handle);
    return result;
}

int16_t XmodemTest::send(int16_t handle, const std::vector<std::string>& paths,
                         const SerialTransferOptions& options) {
    std::vector<const char*> texts;
    for (const std::string& p : paths) texts.push_back(p.c_str());
    const int16_t result = SERIALTRANSFERSEND(handle, texts.data(), static_cast<int16_t>(texts.size()), &options);
    expectIdleAfterTransfer(handle);
    return result;
}

int16_t XmodemTest::take(int16_t handle, const std::string& path, const SerialTransferOptions& options) {
    const int16_t result = SERIALTRANSFERRECEIVE(handle, path.c_str(), &options);
    expectIdleAfterTransfer(handle);
    return result;
}

void XmodemTest::expectIdleAfterTransfer(int16_t handle) {
    COMSTAT status{};
    GetCommError(handle, &status);
    EXPECT_EQ(status.cbInQue, 0);
    EXPECT_EQ(status.cbOutQue, 0);
    EXPECT_EQ(transferState().transferPort, -1);
    EXPECT_EQ(transferState().transferDialog, 0);
    EXPECT_EQ(findDialog("XMODEM"), 0);
    // The last byte has left the queue, and is on the wire for one more byte time.
    advanceVirtualTime(20);
}

void XmodemTest::writeFile(const std::string& path, const std::vector<uint8_t>& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

std::vector<uint8_t> XmodemTest::readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool XmodemTest::fileExists(const std::string& path) { return std::filesystem::exists(path); }

std::vector<uint8_t> sampleData(size_t size, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> data(size);
    const uint8_t special[] = {0x00, 0x11, 0x13, 0x01, 0x04, 0x06, 0x15, 0x18, 0x1A, 0xFF};
    for (size_t i = 0; i < size; ++i) {
        data[i] = i % 7 == 3 ? special[rng() % sizeof special] : static_cast<uint8_t>(rng());
    }
    return data;
}

std::vector<uint8_t> inLibraryBlocks(const std::vector<uint8_t>& data, size_t blockSize) {
    size_t end = 0;
    while (end < data.size()) end += blockSize == 1024 && data.size() - end > 896 ? 1024 : 128;
    std::vector<uint8_t> blocks = data;
    if (end > data.size()) {
        blocks.push_back(0x1A);
        blocks.resize(end, 0);
    }
    return blocks;
}

SerialTransferOptions transferOptions(int16_t protocol, int16_t check, int16_t wait) {
    SerialTransferOptions options;
    SERIALTRANSFERDEFAULTS(&options);
    options.protocol = protocol;
    options.check = check;
    options.answerWait = wait;
    return options;
}

size_t countOf(const std::vector<uint8_t>& bytes, uint8_t byte) {
    return static_cast<size_t>(std::count(bytes.begin(), bytes.end(), byte));
}

std::vector<uint8_t> outsideBlocks(const std::vector<uint8_t>& line, bool crc) {
    std::vector<uint8_t> rest;
    const size_t frame = crc ? 133 : 132;
    for (size_t i = 0; i < line.size();) {
        if (line[i] == 0x01) {
            i += frame;
        } else {
            rest.push_back(line[i++]);
        }
    }
    return rest;
}

}  // namespace brisk::test
