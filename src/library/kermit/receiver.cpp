// The receiver: answers the sender's S packet with its own offer, then takes packets in
// sequence. Within the agreed window a packet that comes ahead of the one awaited is held
// (a D packet acknowledged at once) and the ones missing before it are asked for with a
// NAK; a packet of the window before is acknowledged again with the answer it had. Held
// packets are acted on in order: F makes the file inside the folder, A gives its time,
// D its data, Z ends it (kept, or removed when the sender says to discard it), B ends
// the batch.
#include <brisklane/platform.h>
#include <brisklane/transfer.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <memory>
#include <optional>

#include "library/kermit/attributes.h"
#include "library/kermit/engine.h"
#include "library/kermit/link.h"
#include "library/xmodem/batch_header.h"
#include "library/xmodem/file_sink.h"
#include "library/xmodem/received_file.h"
#include "library/xmodem/transfer.h"

namespace brisk::kermit {

namespace {

constexpr size_t kFileBuffer = 32 * 1024;  // within what one _lwrite moves

// What processing a packet came to.
enum class Step { Going, Finished, FileFailed, NameRefused, Broken };

class Receiver {
public:
    Receiver(int16_t handle, const xmodem::EngineOptions& options, std::string folder)
        : link_(handle, options),
          folder_(std::move(folder)),
          replace_(options.replace),
          mapNames_(options.mapNames) {}
    ~Receiver() { closeFile(true); }  // what arrived of a failed file stays
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;

    int16_t run();

private:
    int16_t awaitInit();
    void take(const Packet& packet);
    Step process(const Packet& packet);
    Step openFile(const Packet& packet);
    Step endFile(const Packet& packet);
    void answer(int seq, uint8_t type, const std::vector<uint8_t>& data = {});
    void askFor(int seq) { link_.send(seq, kNak); }
    int16_t fail(int16_t result, const char* text) {
        link_.sendError(bottom_, text);
        return result;
    }
    // The end after too many time-outs or damaged packets, or a cancel.
    int16_t giveUp() {
        if (transferState().cancelRequested) return fail(SERIAL_TRANSFER_CANCELLED, "cancelled");
        return SERIAL_TRANSFER_TIMED_OUT;
    }
    // Closes the file; with `keep` false a file the sender told to discard is removed.
    void closeFile(bool keep);

    Link link_;
    std::string folder_;
    bool replace_;
    bool mapNames_;
    int bottom_ = 0;  // the packet awaited next
    int ahead_ = 0;   // one past the furthest packet seen within the window
    std::array<std::optional<Packet>, kSequences> held_;
    std::array<std::vector<uint8_t>, kSequences> answers_;  // the last answer to each number
    HFILE file_ = HFILE_ERROR;
    std::string path_;
    std::unique_ptr<xmodem::FileSink> sink_;
    std::optional<std::time_t> modified_;
    uint64_t stored_ = 0;  // bytes of the file so far
    Step step_ = Step::Going;
};

void Receiver::answer(int seq, uint8_t type, const std::vector<uint8_t>& data) {
    answers_[static_cast<size_t>(seq)] = link_.frame(seq, type, data);
    link_.write(answers_[static_cast<size_t>(seq)]);
}

// The S packet, asked for with a NAK at each time-out; 0 once it came, else the result.
int16_t Receiver::awaitInit() {
    for (;;) {
        if (transferState().cancelRequested) return fail(SERIAL_TRANSFER_CANCELLED, "cancelled");
        Packet packet;
        const Read read = link_.read(packet);
        if (read == Read::Packet && packet.type == kError) return SERIAL_TRANSFER_PEER_CANCELLED;
        if (read == Read::Packet && packet.type == kSendInit) {
            link_.agree(Offer::parse(packet.data));
            answer(packet.seq, kAck, link_.offer().encode());
            link_.useAgreedCheck();
            if (link_.agreement().checkType == 3) {
                SetDlgItemText(transferState().transferDialog, xmodem::kMethodItem, "CRC");
            }
            link_.progressed();
            bottom_ = ahead_ = nextSeq(packet.seq);
            return 0;
        }
        askFor(0);
        if (!link_.countRetry()) return giveUp();
    }
}

void Receiver::take(const Packet& packet) {
    const int window = link_.agreement().window;
    if (seqDistance(bottom_, ahead_) > window) ahead_ = bottom_;
    const int distance = seqDistance(bottom_, packet.seq);
    if (distance >= window) {
        // One of the window before, sent again because our answer was lost: the same answer.
        if (distance >= kSequences - window) {
            const std::vector<uint8_t>& before = answers_[static_cast<size_t>(packet.seq)];
            if (before.empty()) {
                link_.send(packet.seq, kAck);
            } else {
                link_.write(before);
            }
        }
        return;
    }
    auto& slot = held_[static_cast<size_t>(packet.seq)];
    if (!slot) slot = packet;
    if (packet.type == kData) answer(packet.seq, kAck);
    if (distance >= seqDistance(bottom_, ahead_)) {
        for (int seq = ahead_; seq != packet.seq; seq = nextSeq(seq)) {
            if (!held_[static_cast<size_t>(seq)]) askFor(seq);
        }
        ahead_ = nextSeq(packet.seq);
    }
    while (step_ == Step::Going && held_[static_cast<size_t>(bottom_)]) {
        const Packet next = std::move(*held_[static_cast<size_t>(bottom_)]);
        held_[static_cast<size_t>(bottom_)].reset();
        step_ = process(next);
        if (step_ == Step::Going || step_ == Step::Finished) bottom_ = nextSeq(bottom_);
    }
    link_.progressed();
}

Step Receiver::openFile(const Packet& packet) {
    closeFile(true);
    std::vector<uint8_t> name;
    if (!link_.decodeField(packet.data, name)) return Step::Broken;
    const std::string text(name.begin(), name.end());
    switch (xmodem::createReceivedFile(folder_, text, replace_, mapNames_, path_, file_)) {
    case xmodem::Created::Refused:
        return Step::NameRefused;
    case xmodem::Created::Failed:
        return Step::FileFailed;
    case xmodem::Created::Made:
        break;
    }
    sink_ = std::make_unique<xmodem::FileSink>(file_, xmodem::BatchHeader::kSizeUnknown, kFileBuffer);
    modified_.reset();
    stored_ = 0;
    link_.showBytes(0);
    SetDlgItemText(transferState().transferDialog, xmodem::kFileItem, path_.c_str());
    answer(packet.seq, kAck, packet.data);
    return Step::Going;
}

void Receiver::closeFile(bool keep) {
    if (file_ == HFILE_ERROR) return;
    sink_.reset();
    _lclose(file_);
    file_ = HFILE_ERROR;
    if (!keep) {
        ::unlink(path_.c_str());
    } else if (modified_) {
        const struct timespec times[2] = {{0, UTIME_OMIT}, {*modified_, 0}};
        ::utimensat(AT_FDCWD, path_.c_str(), times, 0);
    }
}

Step Receiver::endFile(const Packet& packet) {
    std::vector<uint8_t> said;
    if (!link_.decodeField(packet.data, said)) return Step::Broken;
    const bool discard = !said.empty() && said[0] == 'D';
    if (file_ == HFILE_ERROR) return Step::Broken;
    if (!discard && !sink_->finish()) return Step::FileFailed;
    closeFile(!discard);
    answer(packet.seq, kAck);
    return Step::Going;
}

Step Receiver::process(const Packet& packet) {
    switch (packet.type) {
    case kFileHeader:
        return openFile(packet);
    case kAttributes:
        modified_ = FileAttributes::parse(packet.data).modified;
        answer(packet.seq, kAck, {'Y'});
        return Step::Going;
    case kData: {
        std::vector<uint8_t> bytes;
        if (file_ == HFILE_ERROR || !link_.decodeField(packet.data, bytes)) return Step::Broken;
        if (sink_->store(bytes.data(), static_cast<int>(bytes.size()), false) !=
            xmodem::BlockSink::Stored::Kept) {
            return Step::FileFailed;
        }
        stored_ += bytes.size();
        link_.showBytes(stored_);
        return Step::Going;
    }
    case kEndOfFile:
        return endFile(packet);
    case kBreak:
        answer(packet.seq, kAck);
        return Step::Finished;
    default:
        // A packet this side has no use for (a text header, a second S) is let pass.
        answer(packet.seq, kAck);
        return Step::Going;
    }
}

int16_t Receiver::run() {
    if (const int16_t failed = awaitInit(); failed != 0) return failed;
    for (;;) {
        if (transferState().cancelRequested) return fail(SERIAL_TRANSFER_CANCELLED, "cancelled");
        Packet packet;
        const Read read = link_.read(packet);
        if (read == Read::Packet && packet.type == kError) return SERIAL_TRANSFER_PEER_CANCELLED;
        if (read == Read::Packet) {
            take(packet);
        } else {
            askFor(bottom_);
            if (!link_.countRetry()) return giveUp();
        }
        switch (step_) {
        case Step::Going:
            continue;
        case Step::Finished:
            return SERIAL_TRANSFER_OK;
        case Step::FileFailed:
            return fail(SERIAL_TRANSFER_FILE_ERROR, "file could not be written");
        case Step::NameRefused:
            return fail(SERIAL_TRANSFER_NAME_REFUSED, "file name refused");
        case Step::Broken:
            break;
        }
        return fail(SERIAL_TRANSFER_TIMED_OUT, "packet out of order");
    }
}

}  // namespace

int16_t receiveFiles(HWND owner, int16_t handle, const std::string& folder,
                     const xmodem::EngineOptions& options) {
    if (xmodem::beginTransfer(owner, xmodem::transferCaption(options, false).c_str(),
                              folder.c_str()) == 0) {
        return SERIAL_TRANSFER_NOT_STARTED;
    }
    transferState().retryCount = 0;
    int16_t result = 0;
    {
        Receiver receiver(handle, options, folder);
        result = receiver.run();
    }
    xmodem::endTransfer();
    return result;
}

}  // namespace brisk::kermit
