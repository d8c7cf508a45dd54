#include "xmodem_rig.h"

#include <brisklane/comm.h>
#include <brisklane/platform.h>
#include <brisklane/platform_control.hpp>
#include <brisklane/serial.h>
#include <brisklane/transfer.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include "platform/comm/sim/peers/xmodem_wire.h"

namespace brisk::fuzz {
namespace wire = sim::xmodem_wire;

// Just past the library's waits: an invitation's answer (4 s), the sender's start (5 s),
// a header or an answer (10 s), and longer.
constexpr uint32_t kLongGapsMs[] = {4'100, 5'100, 10'100, 12'000};

ScriptPeer::Piece readPieceHead(FuzzBytes& in) {
    ScriptPeer::Piece piece;
    const uint8_t head = in.byte();
    const uint8_t gap = head & 0x7F;
    piece.afterAnswer = (head & 0x80) != 0;
    piece.gapMs = gap < 124 ? gap * 2u : kLongGapsMs[gap - 124];
    return piece;
}

std::vector<ScriptPeer::Piece> readScript(FuzzBytes& in) {
    std::vector<ScriptPeer::Piece> pieces;
    while (!in.empty()) {
        ScriptPeer::Piece piece = readPieceHead(in);
        const uint8_t kind = in.byte();
        if (kind < 0xC0) {
            piece.bytes = in.bytes(kind + 1u);
        } else {
            const bool crc = (kind & 1) != 0;
            const size_t length = (kind & 8) != 0 ? wire::kLongDataLength : wire::kDataLength;
            const uint8_t number = in.byte();
            std::vector<uint8_t> data = seededData(in.byte(), length);
            if ((kind & 0x10) != 0) {
                const std::vector<uint8_t> text = in.bytes(in.byte());
                std::fill(data.begin(), data.end(), 0);
                std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(std::min(text.size(), length)),
                          data.begin());
            }
            piece.bytes = wire::buildFrame(number, data.data(), crc, length);
            if ((kind & 2) != 0) piece.bytes.resize(in.byte() % piece.bytes.size());
            if ((kind & 4) != 0 && !piece.bytes.empty()) {
                const uint8_t at = in.byte();
                piece.bytes[at % piece.bytes.size()] ^= in.byte();
            }
        }
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

std::vector<uint8_t> seededData(uint8_t seed, size_t size) {
    std::vector<uint8_t> data(size);
    uint32_t state = seed * 2654435761u + 1;
    for (uint8_t& byte : data) byte = static_cast<uint8_t>((state = state * 1103515245u + 12345u) >> 24);
    return data;
}

bool frameAt(const std::vector<uint8_t>& bytes, size_t offset, Frame& frame) {
    if (offset >= bytes.size() || (bytes[offset] != wire::kSoh && bytes[offset] != wire::kStx)) return false;
    const size_t length = bytes[offset] == wire::kStx ? wire::kLongDataLength : wire::kDataLength;
    if (offset + wire::frameLength(length, false) > bytes.size() ||
        bytes[offset + 2] != static_cast<uint8_t>(~bytes[offset + 1])) {
        return false;
    }
    const uint8_t* data = bytes.data() + offset + 3;
    const uint8_t* check = data + length;
    const uint16_t crc = wire::crc16(data, length);
    if (offset + wire::frameLength(length, true) <= bytes.size() && check[0] == crc >> 8 &&
        check[1] == (crc & 0xFF)) {
        frame.crc = true;
    } else if (check[0] == wire::sum8(data, length)) {
        frame.crc = false;
    } else {
        return false;
    }
    frame.offset = offset;
    frame.number = bytes[offset + 1];
    frame.data.assign(data, data + length);
    return true;
}

std::vector<Frame> soundFrames(const std::vector<uint8_t>& bytes) {
    std::vector<Frame> frames;
    Frame frame;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (frameAt(bytes, i, frame)) frames.push_back(frame);
    }
    return frames;
}

XmodemRig& XmodemRig::instance() {
    static XmodemRig rig;
    return rig;
}

XmodemRig::XmodemRig() : fresh_(std::getenv("BRISK_FUZZ_FRESH") != nullptr) {
    // The file is written and read for every input: in memory (/dev/shm) where there is one.
    std::error_code error;
    const std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm", error) && access("/dev/shm", W_OK) == 0
            ? std::filesystem::path("/dev/shm")
            : std::filesystem::temp_directory_path();
    const auto folder = base / ("brisk_fuzz_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    path_ = (folder / "file.bin").string();
    folder_ = (folder / "batch").string();
    startSystem();
}

XmodemRig::~XmodemRig() { std::filesystem::remove_all(std::filesystem::path(path_).parent_path()); }

void XmodemRig::startSystem() {
    PlatformConfig config;
    config.clock = ClockKind::Virtual;
    config.virtualStart = 1'000'000;
    platformStart(config);
    sim::setLineRecording(false);
    SERIALSTARTUPHWND(0, 0, 0);
    handle_ = SERIALOPENPORT(1, 0, 0, 115200, 8, 1, "N", "");
    if (handle_ < 0) broken("COM1 could not be opened");
}

int16_t XmodemRig::run(const std::shared_ptr<ScriptPeer>& peer,
                       const std::function<int16_t(int16_t)>& transfer) {
    if (fresh_) startSystem();
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    FlushComm(handle_, 0);
    FlushComm(handle_, 1);
    GetCommError(handle_, nullptr);
    // Whatever the transfer waits for, the cancel ends it: a wait for an answer to an
    // invitation is not ended by bytes that are no answer.
    peer->whenEnded([] { SERIALCANCELTRANSFER(); });
    sim::attachPeer(1, peer);
    const int16_t result = transfer(handle_);
    advanceVirtualTime(20);  // the last bytes reach the peer
    sim::unwire(1);
    return result;
}

size_t XmodemRig::entriesBeside() const {
    const std::filesystem::path folder(folder_);
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.parent_path())) {
        if (entry.path() != folder && entry.path() != std::filesystem::path(path_)) ++count;
    }
    return count;
}

int16_t XmodemRig::receive(const std::shared_ptr<ScriptPeer>& peer, int16_t protocol, uint16_t flags) {
    SerialTransferOptions options;
    SERIALTRANSFERDEFAULTS(&options);
    options.protocol = protocol;
    options.flags = flags;
    const bool batch = protocol != SERIAL_PROTOCOL_XMODEM && protocol != SERIAL_PROTOCOL_XMODEM_1K;
    const std::string& target = batch ? folder_ : path_;
    return run(peer, [&](int16_t handle) { return SERIALTRANSFERRECEIVE(handle, target.c_str(), &options); });
}

void XmodemRig::writeFile(const std::vector<uint8_t>& data) const {
    std::ofstream(path_, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

std::vector<uint8_t> XmodemRig::readFile() const {
    std::ifstream in(path_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace brisk::fuzz
