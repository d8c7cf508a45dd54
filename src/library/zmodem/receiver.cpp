// The ZMODEM receiver: ZRINIT (full duplex, receiving while writing, CRC-32 unless CRC-16
// was chosen, no buffer limit) until the sender offers a file; ZSINIT taken and answered;
// each ZFILE answered with the position to start from (0, or the length already held when
// the file is resumed) or with ZSKIP when the file may not be written; the data taken in
// sequence, a damaged or missing piece answered with ZRPOS naming the position to go on
// from; ZEOF at that position ends the file, ZFIN the session.
#include <brisklane/platform.h>
#include <brisklane/transfer.h>

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "library/core/library_state.h"
#include "library/stream/waits.h"
#include "library/xmodem/batch_header.h"
#include "library/xmodem/file_sink.h"
#include "library/xmodem/transfer.h"
#include "library/zmodem/side.h"
#include "library/zmodem/zmodem.h"

namespace brisk::zmodem {

namespace {

// After ZFIN the sender's "OO" comes at once, or not at all.
constexpr uint32_t kOverAndOutWait = 1000;
constexpr int kOverAndOutLength = 8;  // CR, LF and XON of the header before it, noise

// A file of the session, opened to be written from `position`.
struct Target {
    HFILE file = HFILE_ERROR;
    std::string path;
    uint32_t position = 0;
    xmodem::BatchHeader offer;  // the ZFILE's name, size, time and mode
};

enum class Offer { Take, Skip, Repeated };

class Receiver : public Side {
public:
    Receiver(int16_t handle, std::string folder, const xmodem::EngineOptions& options)
        : Side(handle), folder_(std::move(folder)), options_(options) {
        out_.setEscapeAll(options.escapeAll);
    }

    int16_t run();

private:
    bool invite();
    int16_t offered(const HeaderRead& read, Target& target, Offer& offer);
    int16_t receiveData(Target& target);
    bool reposition(uint32_t position) { return sendHex(Header::at(ZRPOS, position)); }
    // Whether the offer whose subpacket was just read is the one answered last, made again
    // for a ZRINIT of ours that crossed it: the answer given stands. Counts it either way.
    bool repeatsAnswered(size_t length);

    std::string folder_;
    xmodem::EngineOptions options_;
    uint8_t data_[kLongestSubpacket];
    bool skipped_ = false;
    uint32_t invitedAt_ = 0;
    // Since the last file ended: the ZRINITs sent, each of which a sender may answer with
    // an offer, and the offers read; the subpacket of the one answered last.
    int invites_ = 0;
    int offers_ = 0;
    std::vector<uint8_t> answered_;
};

bool Receiver::repeatsAnswered(size_t length) {
    const bool repeated = offers_ < invites_ && answered_.size() == length &&
                          std::equal(answered_.begin(), answered_.end(), data_);
    ++offers_;
    if (!repeated) answered_.assign(data_, data_ + length);
    return repeated;
}

bool Receiver::invite() {
    invitedAt_ = GetTickCount();
    ++invites_;
    uint8_t can = CANFDX | CANOVIO;
    if (options_.check != xmodem::Check::Crc) can |= CANFC32;
    if (options_.escapeAll) can |= ESCCTL;
    return sendHex(Header::withFlags(ZRINIT, can));
}

// A ZFILE header: its subpacket read and the file opened, or the offer skipped. 0 to go on.
int16_t Receiver::offered(const HeaderRead& read, Target& target, Offer& offer) {
    const SubpacketRead sub = line_.subpacket(data_, read.crc32, kWait);
    if (sub.status == Read::Cancelled) return kCancelledThere;
    if (sub.status != Read::Ok) {
        offer = Offer::Skip;
        return sendHex(Header::at(ZNAK, 0)) ? 0 : kFailed;
    }
    if (repeatsAnswered(sub.length)) {
        offer = Offer::Repeated;
        return 0;
    }
    target.offer = xmodem::BatchHeader::parse(data_, static_cast<int>(sub.length));
    xmodem::BatchHeader& info = target.offer;
    SerialTransferFile& account = transferState().lastFile;
    copyToField(account.name, sizeof account.name, info.name().c_str());
    account.declared = info.size();
    account.received = 0;
    if (info.nameHasControls() && options_.mapNames) info.mapControls();
    if (!info.nameStaysInside() || info.nameHasControls()) {
        sendCancel(handle_);
        return kNameRefused;
    }
    target.path = folder_ + "/" + info.name();
    struct stat held {};
    const bool exists = ::stat(target.path.c_str(), &held) == 0;
    const bool resume = options_.resume || read.header.flag(0) == ZCRESUM;
    if (exists && resume && info.size() > held.st_size) {
        target.file = _lopen(target.path.c_str(), OF_WRITE);
        target.position = static_cast<uint32_t>(held.st_size);
        if (target.file != HFILE_ERROR && _llseek(target.file, 0, SEEK_FROM_END) != static_cast<LONG>(held.st_size)) {
            _lclose(target.file);
            target.file = HFILE_ERROR;
        }
    } else if (exists && !options_.replace) {
        // Held already: whole when it is to be resumed, else not to be written over.
        skipped_ = skipped_ || !resume;
        offer = Offer::Skip;
        return sendHex(Header::at(ZSKIP, 0)) ? 0 : kFailed;
    } else {
        target.file = _lcreat(target.path.c_str(), FILE_ATTR_NORMAL);
        target.position = 0;
    }
    if (target.file == HFILE_ERROR) {
        sendCancel(handle_);
        return kFileFailed;
    }
    SetDlgItemText(transferState().transferDialog, xmodem::kFileItem, target.path.c_str());
    offer = Offer::Take;
    return reposition(target.position) ? 0 : kFailed;
}

// The data of one file, from the ZRPOS that took it to its ZEOF. 0 when it is whole.
int16_t Receiver::receiveData(Target& target) {
    TransferState& ts = transferState();
    xmodem::FileSink sink(target.file, xmodem::BatchHeader::kSizeUnknown, xmodem::kFileBuffer);
    uint32_t& position = target.position;
    bool mending = false;  // a ZRPOS went out: what comes before the ZDATA it asks for is dropped
    ts.retryCount = 0;
    const auto mend = [&] {
        countError();
        mending = true;
        return ts.retryCount < kTries && reposition(position);
    };
    for (;;) {
        if (const int16_t stop = stopped()) return stop;
        // While mending, the rest of the stream still on its way is no header's garbage.
        const HeaderRead read = line_.header(kWait, mending ? SIZE_MAX : kGarbageLimit);
        if (read.status == Read::Cancelled) return kCancelledThere;
        if (read.status != Read::Ok) {
            if (!mend()) return kFailed;
            continue;
        }
        const Header& header = read.header;
        if (header.type == ZEOF && header.position() == position) {
            if (!sink.finish()) {
                sendCancel(handle_);
                return kFileFailed;
            }
            return 0;
        }
        if (header.type == ZFILE) {
            // The offer again: made for a ZRINIT that crossed it, it is read past; else our
            // answer was lost, and goes again.
            const SubpacketRead sub = line_.subpacket(data_, read.crc32, kWait);
            if (sub.status == Read::Ok && repeatsAnswered(sub.length)) continue;
            if (!reposition(position)) return kFailed;
            continue;
        }
        if (header.type == ZFIN || header.type == ZCAN || header.type == ZABORT) return kCancelledThere;
        if (header.type != ZDATA || header.position() != position) {
            if (header.type == ZDATA || header.type == ZEOF) {
                if (!mend()) return kFailed;
            }
            continue;
        }
        mending = false;
        for (;;) {
            const SubpacketRead sub = line_.subpacket(data_, read.crc32, kWait);
            if (sub.status == Read::Cancelled) return kCancelledThere;
            if (sub.status != Read::Ok) {
                if (!mend()) return kFailed;
                break;
            }
            if (sink.store(data_, static_cast<int>(sub.length), false) != xmodem::BlockSink::Stored::Kept) {
                sendCancel(handle_);
                return kFileFailed;
            }
            position += static_cast<uint32_t>(sub.length);
            ts.retryCount = 0;
            showPosition(position);
            if ((sub.end == ZCRCW || sub.end == ZCRCQ) && !sendHex(Header::at(ZACK, position))) return kFailed;
            if (sub.end == ZCRCW || sub.end == ZCRCE) break;
        }
    }
}

int16_t Receiver::run() {
    TransferState& ts = transferState();
    if (!invite()) return kFailed;
    SetDlgItemText(ts.transferDialog, xmodem::kMethodItem,
                   options_.check != xmodem::Check::Crc ? "CRC-32" : "CRC");
    for (int quiet = 0;;) {
        if (const int16_t stop = stopped()) return stop;
        const HeaderRead read = line_.header(kWait, kGarbageLimit);
        if (read.status == Read::Cancelled) return kCancelledThere;
        if (read.status != Read::Ok) {
            countError();
            if (++quiet >= kTries) return kFailed;
            if (!invite()) return kFailed;
            continue;
        }
        quiet = 0;
        crc32_ = read.crc32;
        switch (read.header.type) {
        case ZSINIT: {
            const SubpacketRead sub = line_.subpacket(data_, read.crc32, kWait);
            if (sub.status == Read::Cancelled) return kCancelledThere;
            if (sub.status != Read::Ok) {
                if (!sendHex(Header::at(ZNAK, 0))) return kFailed;
                break;
            }
            if ((read.header.flag(0) & TESCCTL) != 0) out_.setEscapeAll(true);
            if (!sendHex(Header::at(ZACK, 0))) return kFailed;
            break;
        }
        case ZFILE: {
            Target target;
            Offer offer = Offer::Skip;
            if (const int16_t failed = offered(read, target, offer)) return failed;
            if (offer != Offer::Take) break;
            const int16_t received = receiveData(target);
            _lclose(target.file);
            transferState().lastFile.received = static_cast<int32_t>(target.position);
            if (received != 0) return received;
            target.offer.stamp(target.path, options_.preserveMode);
            ts.retryCount = 0;
            invites_ = offers_ = 0;
            answered_.clear();
            if (!invite()) return kFailed;
            break;
        }
        case ZFIN: {
            sendHex(Header::at(ZFIN, 0));
            // "OO", after what ends the sender's header: read if it comes, so that it does
            // not reach whoever reads the line next.
            for (int os = 0, read = 0; os < 2 && read < kOverAndOutLength; ++read) {
                const int byte = line_.byte(kOverAndOutWait);
                if (byte < 0) break;
                os = byte == 'O' ? os + 1 : 0;
            }
            return skipped_ ? kFileFailed : kDone;
        }
        case ZCOMMAND:
            // Commands are not run here: refused as done, with a failing status.
            line_.subpacket(data_, read.crc32, kWait);
            if (!sendHex(Header::at(ZCOMPL, 1))) return kFailed;
            break;
        case ZRQINIT:
            if (timeElapsed(invitedAt_, kCrossing) && !invite()) return kFailed;
            break;
        default:
            // A ZDATA or ZEOF of no file: the sender has not heard the ZRINIT.
            if (!invite()) return kFailed;
            break;
        }
    }
}

}  // namespace

int16_t receiveFiles(HWND owner, int16_t handle, const char* folder, const xmodem::EngineOptions& options) {
    if (xmodem::beginTransfer(owner, xmodem::transferCaption(options, false).c_str(), folder) == 0) return SERIAL_TRANSFER_NOT_STARTED;
    transferState().retryCount = 0;
    Receiver receiver(handle, folder, options);
    const int16_t result = receiver.run();
    xmodem::endTransfer();
    return result;
}

}  // namespace brisk::zmodem
