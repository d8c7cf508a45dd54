// The sender: the Send-Init exchange, then for each file its name (F), its attributes (A,
// when both ends take them), its data (D) in as many packets as the agreed window lets be
// under way at once, its end (Z), and after the last file the end of the batch (B). The
// packets other than D go one at a time, each awaiting its ACK.
#include <brisklane/platform.h>
#include <brisklane/transfer.h>
#include <sys/stat.h>

#include <algorithm>
#include <deque>

#include "library/kermit/attributes.h"
#include "library/kermit/engine.h"
#include "library/kermit/link.h"
#include "library/xmodem/transfer.h"

namespace brisk::kermit {

namespace {

constexpr UINT kReadFailed = 0xFFFF;
// The data packets start this long (or at the limit, when it is less); a packet sent again
// makes the ones after it half as long, down to kShortestData; as many packets taken in a
// row as kRegrowAfter make them twice as long, up to the limit.
constexpr int kFirstData = 256;
constexpr int kShortestData = 60;
constexpr int kRegrowAfter = 4;
constexpr size_t kFileChunk = 32 * 1024;  // within what one _lread moves

// Skipped: the receiver asked to stop the file (its end then says to discard it).
enum class Outcome { Done, Skipped, Failed, Cancelled, FarCancelled, FileFailed };

int16_t resultOf(Outcome outcome) {
    switch (outcome) {
    case Outcome::Done:
    case Outcome::Skipped:
        return SERIAL_TRANSFER_OK;
    case Outcome::FileFailed:
        return SERIAL_TRANSFER_FILE_ERROR;
    case Outcome::Cancelled:
        return SERIAL_TRANSFER_CANCELLED;
    case Outcome::FarCancelled:
        return SERIAL_TRANSFER_PEER_CANCELLED;
    case Outcome::Failed:
        break;
    }
    return SERIAL_TRANSFER_TIMED_OUT;
}

// The file's bytes, read a chunk at a time.
class FileSource {
public:
    explicit FileSource(HFILE file) : file_(file) {}
    // The bytes not yet taken (none at the end); false when the file could not be read.
    bool fill() {
        if (position_ < chunk_.size() || ended_) return true;
        chunk_.resize(kFileChunk);
        const UINT got = _lread(file_, chunk_.data(), static_cast<UINT>(kFileChunk));
        if (got == kReadFailed) return false;
        chunk_.resize(got);
        position_ = 0;
        ended_ = got < kFileChunk;
        return true;
    }
    const uint8_t* data() const { return chunk_.data() + position_; }
    int left() const { return static_cast<int>(chunk_.size() - position_); }
    void take(int count) { position_ += static_cast<size_t>(count); }
    bool ended() const { return ended_ && position_ == chunk_.size(); }

private:
    HFILE file_;
    std::vector<uint8_t> chunk_;
    size_t position_ = 0;
    bool ended_ = false;
};

struct InFlight {
    int seq;
    std::vector<uint8_t> frame;
    int bytes;  // of the file
    bool acked = false;
    bool resent = false;
};

class Sender {
public:
    Sender(int16_t handle, const xmodem::EngineOptions& options) : link_(handle, options) {}

    Outcome run(const std::vector<HFILE>& files, const std::vector<std::string>& paths);

private:
    Outcome exchangeInit();
    Outcome sendFile(HFILE file, const std::string& path);
    Outcome sendData(HFILE file);
    // Sends one packet under the next number and waits for its ACK, whose data goes into
    // `reply`.
    Outcome sendAlone(uint8_t type, const std::vector<uint8_t>& data,
                      std::vector<uint8_t>* reply = nullptr);
    // The answer to a stop that has not come from the far end.
    Outcome stopped();
    Outcome cancel() {
        link_.sendError(seq_, "cancelled");
        return Outcome::Cancelled;
    }

    Link link_;
    int seq_ = 0;
};

Outcome Sender::stopped() {
    if (transferState().cancelRequested) return cancel();
    return Outcome::Failed;
}

Outcome Sender::exchangeInit() {
    // The S packet and its ACK go with the single-character check.
    const std::vector<uint8_t> frame = link_.frame(0, kSendInit, link_.offer().encode());
    for (;;) {
        if (transferState().cancelRequested) return cancel();
        link_.write(frame);
        Packet packet;
        if (link_.read(packet) == Read::Packet) {
            if (packet.type == kError) return Outcome::FarCancelled;
            if (packet.type == kAck && packet.seq == 0) {
                link_.agree(Offer::parse(packet.data));
                link_.useAgreedCheck();
                if (link_.agreement().checkType == 3) {
                    SetDlgItemText(transferState().transferDialog, xmodem::kMethodItem, "CRC");
                }
                link_.progressed();
                seq_ = 1;
                return Outcome::Done;
            }
        }
        if (!link_.countRetry()) return stopped();
    }
}

Outcome Sender::sendAlone(uint8_t type, const std::vector<uint8_t>& data,
                          std::vector<uint8_t>* reply) {
    const std::vector<uint8_t> frame = link_.frame(seq_, type, data);
    for (;;) {
        if (transferState().cancelRequested) return cancel();
        link_.write(frame);
        Packet packet;
        const Read read = link_.read(packet);
        if (read == Read::Packet && packet.type == kError) return Outcome::FarCancelled;
        // A NAK for the next packet tells that this one arrived.
        const bool acked =
            read == Read::Packet && ((packet.type == kAck && packet.seq == seq_) ||
                                     (packet.type == kNak && packet.seq == nextSeq(seq_)));
        if (acked) {
            if (reply != nullptr) {
                reply->clear();
                if (packet.type == kAck) link_.decodeField(packet.data, *reply);
            }
            seq_ = nextSeq(seq_);
            link_.progressed();
            return Outcome::Done;
        }
        if (!link_.countRetry()) return stopped();
    }
}

// The D packets through the window: new ones go out while it has room; an ACK frees its
// place (the window moves on past the oldest acknowledged ones), a NAK or a time-out sends
// the packet again (a time-out the oldest one). With a window of 1 a NAK for the packet
// after the one in flight acknowledges it. An ACK carrying X or Z asks to stop the file.
// ACKs come in order, so while the window is blocked an ACK for a later packet than the
// oldest tells that the oldest one's ACK was lost: the oldest goes again at once (once, if
// it has not gone again already) instead of after the far end's time-out.
Outcome Sender::sendData(HFILE file) {
    const Agreement& agreed = link_.agreement();
    const int capacity = dataCapacity(agreed.sendLimit, agreed.longPackets, link_.checkType());
    int room = std::min(capacity, kFirstData);
    int takenInARow = 0;
    const auto resent = [&] {
        room = std::max(std::min(room, kShortestData), room / 2);
        takenInARow = 0;
    };
    FileSource source(file);
    std::deque<InFlight> window;
    uint64_t acknowledged = 0;  // bytes of the file
    link_.showBytes(0);
    std::vector<uint8_t> field;
    for (;;) {
        while (static_cast<int>(window.size()) < agreed.window) {
            if (!source.fill()) {
                link_.sendError(seq_, "file read error");
                return Outcome::FileFailed;
            }
            if (source.ended()) break;
            field.clear();
            int taken = 0;
            while (source.left() > 0 && static_cast<int>(field.size()) + kLongestEncoding <= room) {
                const int n = encodeData(source.data(), source.left(), agreed.sending,
                                         room - static_cast<int>(field.size()), field);
                source.take(n);
                taken += n;
                if (!source.fill()) {
                    link_.sendError(seq_, "file read error");
                    return Outcome::FileFailed;
                }
                if (n == 0) break;
            }
            if (taken == 0) break;
            window.push_back({seq_, link_.frame(seq_, kData, field), taken});
            link_.write(window.back().frame);
            seq_ = nextSeq(seq_);
        }
        if (window.empty()) return Outcome::Done;
        if (transferState().cancelRequested) return cancel();
        Packet packet;
        const Read read = link_.read(packet);
        if (read == Read::Packet && packet.type == kError) return Outcome::FarCancelled;
        if (read == Read::Packet && (packet.type == kAck || packet.type == kNak)) {
            auto slot = window.begin();
            while (slot != window.end() && slot->seq != packet.seq) ++slot;
            const bool nextAcks = packet.type == kNak && agreed.window == 1 &&
                                  packet.seq == nextSeq(window.front().seq);
            if (packet.type == kAck && slot != window.end()) {
                slot->acked = true;
                if (!packet.data.empty() && (packet.data[0] == 'X' || packet.data[0] == 'Z')) {
                    return Outcome::Skipped;
                }
                InFlight& oldest = window.front();
                const bool blocked = static_cast<int>(window.size()) >= agreed.window || source.ended();
                if (blocked && !oldest.acked && !oldest.resent) {
                    link_.write(oldest.frame);
                    oldest.resent = true;
                }
            } else if (nextAcks) {
                window.front().acked = true;
            } else if (packet.type == kNak && slot != window.end()) {
                link_.write(slot->frame);
                slot->resent = true;
                resent();
                if (!link_.countRetry()) return stopped();
                continue;
            }
            const size_t before = window.size();
            while (!window.empty() && window.front().acked) {
                acknowledged += static_cast<uint64_t>(window.front().bytes);
                window.pop_front();
            }
            if (window.size() != before) {
                link_.showBytes(acknowledged);
                link_.progressed();
                takenInARow += static_cast<int>(before - window.size());
                if (takenInARow >= kRegrowAfter) {
                    room = std::min(room * 2, capacity);
                    takenInARow = 0;
                }
            }
            continue;
        }
        if (!link_.countRetry()) return stopped();
        if (read == Read::TimedOut) {
            link_.write(window.front().frame);
            window.front().resent = true;
            resent();
        }
    }
}

Outcome Sender::sendFile(HFILE file, const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    SetDlgItemText(transferState().transferDialog, xmodem::kFileItem, path.c_str());
    Outcome outcome = sendAlone(kFileHeader, link_.encodeText(name));
    if (outcome != Outcome::Done) return outcome;
    bool refused = false;
    if (link_.agreement().attributes) {
        FileAttributes attributes;
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0) {
            attributes.size = info.st_size;
            attributes.modified = info.st_mtime;
        }
        std::vector<uint8_t> reply;
        const Agreement& agreed = link_.agreement();
        outcome = sendAlone(kAttributes,
                            attributes.encode(dataCapacity(agreed.sendLimit, agreed.longPackets,
                                                           link_.checkType())),
                            &reply);
        if (outcome != Outcome::Done) return outcome;
        refused = !reply.empty() && reply[0] == 'N';
    }
    if (!refused) {
        outcome = sendData(file);
        if (outcome == Outcome::Skipped)
            refused = true;
        else if (outcome != Outcome::Done)
            return outcome;
    }
    return sendAlone(kEndOfFile, refused ? link_.encodeText("D") : std::vector<uint8_t>{});
}

Outcome Sender::run(const std::vector<HFILE>& files, const std::vector<std::string>& paths) {
    Outcome outcome = exchangeInit();
    for (size_t i = 0; i < files.size() && outcome == Outcome::Done; ++i) {
        outcome = sendFile(files[i], paths[i]);
    }
    if (outcome != Outcome::Done) return outcome;
    return sendAlone(kBreak, {});
}

}  // namespace

int16_t sendFiles(HWND owner, int16_t handle, const std::vector<std::string>& paths,
                  const xmodem::EngineOptions& options) {
    std::vector<HFILE> files;
    const auto closeAll = [&files] {
        for (const HFILE file : files) _lclose(file);
    };
    for (const std::string& path : paths) {
        const HFILE file = _lopen(path.c_str(), OF_READ);
        if (file == HFILE_ERROR) {
            closeAll();
            return SERIAL_TRANSFER_FILE_ERROR;
        }
        files.push_back(file);
    }
    const char* shown = paths.empty() ? "" : paths.front().c_str();
    if (xmodem::beginTransfer(owner, xmodem::transferCaption(options, true).c_str(), shown) == 0) {
        closeAll();
        return SERIAL_TRANSFER_NOT_STARTED;
    }
    transferState().retryCount = 0;
    Sender sender(handle, options);
    const Outcome outcome = sender.run(files, paths);
    closeAll();
    xmodem::endTransfer();
    return resultOf(outcome);
}

}  // namespace brisk::kermit
