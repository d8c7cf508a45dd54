// The ZMODEM sender: "rz" and ZRQINIT until the receiver's ZRINIT tells what it can take;
// ZSINIT when every control byte is to be escaped; for each file ZFILE with its name, size
// and time, then, from the position the receiver names, the data streamed in subpackets
// (ZCRCG), with a stop for the receiver's ZACK where its buffer is full (ZCRCW), and ZEOF;
// ZFIN, answered with "OO", ends the session. A ZRPOS at any point sends the data again
// from the position it names, in subpackets half as long until a run of them goes by
// without one.
#include <brisklane/platform.h>

#include <algorithm>
#include <cstring>

#include "library/xmodem/batch_header.h"
#include "library/xmodem/block.h"
#include "library/xmodem/transfer.h"
#include "library/zmodem/side.h"
#include "library/zmodem/zmodem.h"

namespace brisk::zmodem {

namespace {

constexpr UINT kReadFailed = 0xFFFF;
// A ZRPOS halves the subpackets down to this; that many sent since the last ZRPOS double
// them again, up to the length chosen at the start.
constexpr size_t kShortestSubpacket = 32;
constexpr unsigned kCleanBeforeLonger = 16;
// At their full length, subpackets that need no answer go out together in writes of about
// this many bytes, the receiver's line looked at once per write. Shortened, each goes out
// and is answered on its own, so that a ZRPOS for a length still too long comes back
// before the next lengthening. A write about as long as the transmit queue (4096 bytes by
// default) is handed over nearly at once, and the sender goes back to making the next
// while the device drains: over a pty a sender that had to wait for room then keeps the
// far end fed (a 1 MB send to rz took 1.5 to 4.5 ms less than with 16 KB writes).
constexpr size_t kWriteBatch = 4 * 1024;
// The file is read this much at a time and cut into subpackets from there.
constexpr size_t kReadAhead = 32 * 1024;
// "rz" and CR ahead of ZRQINIT start a receiver at a shell on the far end.
constexpr uint8_t kStartReceiver[] = {'r', 'z', '\r'};

enum class Sent { Done, Skipped };

class Sender : public Side {
public:
    Sender(int16_t handle, const xmodem::EngineOptions& options) : Side(handle), options_(options) {
        out_.setEscapeAll(options.escapeAll);
    }

    int16_t run(const std::vector<std::string>& paths);

private:
    int16_t start();
    // Takes what the receiver's ZRINIT says it can do: the check, escaping, its buffer.
    void agree(const Header& receiverInit);
    int16_t sendInit();
    int16_t sendFile(const std::string& path);
    int16_t stream(HFILE file, uint32_t position);
    int16_t finish();
    // Reads the header that answers what was sent; retries `resend` on time-outs and
    // damaged headers; kFailed after kTries, kCancelledThere on the far end's cancel.
    template <typename Resend>
    int16_t answer(HeaderRead& read, Resend resend);
    int16_t moveTo(HFILE file, uint32_t position);
    // The next `count` bytes of the file (fewer at its end) from the read-ahead; nullptr
    // when the file cannot be read.
    const uint8_t* nextData(HFILE file, size_t count, size_t& got);
    // After a ZRPOS: shorter subpackets, which a noisy line spoils less often.
    void shorten();
    // After a run of subpackets that drew no ZRPOS: longer ones again.
    void lengthen();

    xmodem::EngineOptions options_;
    size_t longestSubpacket_ = 1024;
    size_t subpacketLength_ = 1024;
    unsigned sentClean_ = 0;  // subpackets sent since the last ZRPOS, at this length
    uint32_t receiverBuffer_ = 0;  // 0: the receiver takes a stream without stops
    uint8_t readAhead_[kReadAhead];
    size_t aheadAt_ = 0;   // the first byte of readAhead_ not sent yet
    size_t aheadEnd_ = 0;  // the end of what readAhead_ holds
    bool fileEnded_ = false;
    // Whether a header read while streaming is a ZRPOS or ZSKIP that answers an offer that
    // was answered already: the offer went more than once (a ZRINIT crossed it, or an
    // answer was late), and the receiver answers each. Counts it; any other header ends
    // the answers still owed.
    bool repeatsAnswer(const Header& header);

    int offers_ = 0;    // offers of this file made
    int answers_ = 0;   // answers to them read
    uint32_t answeredAt_ = 0;  // the position the first answer named
    int staleSkips_ = 0;  // ZSKIPs still to come for offers of a file skipped already
    uint32_t fileSize_ = 0;
    uint32_t position_ = 0;
    uint32_t acknowledged_ = 0;
    uint32_t lastRepositioned_ = 0;
};

template <typename Resend>
int16_t Sender::answer(HeaderRead& read, Resend resend) {
    for (int tries = 0;; ++tries) {
        if (const int16_t stop = stopped()) return stop;
        read = line_.header(kWait, kGarbageLimit);
        if (read.status == Read::Cancelled) return kCancelledThere;
        if (read.status == Read::Ok) return 0;
        if (tries + 1 >= kTries) return kFailed;
        countError();
        if (!resend()) return kFailed;
    }
}

void Sender::agree(const Header& receiverInit) {
    const uint8_t can = receiverInit.flag(0);
    crc32_ = (can & CANFC32) != 0 && options_.check != xmodem::Check::Crc;
    if ((can & ESCCTL) != 0) out_.setEscapeAll(true);
    receiverBuffer_ = receiverInit.bytes[0] | receiverInit.bytes[1] << 8;
    subpacketLength_ = static_cast<size_t>(options_.blockSize);
    if (receiverBuffer_ != 0) subpacketLength_ = std::min<size_t>(subpacketLength_, receiverBuffer_);
    longestSubpacket_ = subpacketLength_;
    SetDlgItemText(transferState().transferDialog, xmodem::kMethodItem, crc32_ ? "CRC-32" : "CRC");
}

int16_t Sender::start() {
    // A receiver started before us has invited already: its ZRINIT is answered with the
    // offer, and no ZRQINIT goes out, which it would answer with a second ZRINIT (rz also
    // drops an offer that comes right behind the ZRQINIT, and the offer then waits for
    // kCrossing before it goes again).
    if (line_.headerComing()) {
        const HeaderRead waiting = line_.header(0, kGarbageLimit);
        if (waiting.status == Read::Ok && waiting.header.type == ZRINIT) {
            agree(waiting.header);
            return 0;
        }
    }
    const auto invite = [this] {
        out_.raw(kStartReceiver, sizeof kStartReceiver);
        return sendHex(Header::at(ZRQINIT, 0));
    };
    if (!invite()) return kFailed;
    for (int others = 0; others < kTries; ++others) {
        HeaderRead read;
        if (const int16_t stop = answer(read, invite)) return stop;
        if (read.header.type == ZCHALLENGE) {
            if (!sendHex(Header::at(ZACK, read.header.position()))) return kFailed;
            continue;
        }
        if (read.header.type != ZRINIT) continue;  // our own ZRQINIT echoed, noise
        agree(read.header);
        return 0;
    }
    return kFailed;
}

// Tells the receiver to escape every control byte it sends as well.
int16_t Sender::sendInit() {
    static constexpr uint8_t kNoAttention[1] = {0};
    const auto init = [this] {
        return sendWithData(Header::withFlags(ZSINIT, TESCCTL), kNoAttention, 1, ZCRCW);
    };
    if (!init()) return kFailed;
    for (int others = 0; others < kTries; ++others) {
        HeaderRead read;
        if (const int16_t stop = answer(read, init)) return stop;
        if (read.header.type == ZACK) return 0;
        if (read.header.type == ZNAK && !init()) return kFailed;
    }
    return kFailed;
}

bool Sender::repeatsAnswer(const Header& header) {
    if (answers_ >= offers_) return false;
    const bool repeated = header.type == ZRPOS ? header.position() == answeredAt_ : header.type == ZSKIP;
    // The receiver read every offer before it said anything else about the data.
    answers_ = repeated ? answers_ + 1 : offers_;
    return repeated;
}

int16_t Sender::moveTo(HFILE file, uint32_t asked) {
    // A position past the end (a receiver that holds more, or a hostile one) is the end:
    // the receiver hears where the file ends, and nothing past it is made up.
    const uint32_t position = std::min(asked, fileSize_);
    if (_llseek(file, static_cast<LONG>(position), SEEK_FROM_START) != static_cast<LONG>(position)) {
        sendCancel(handle_);
        return kFileFailed;
    }
    position_ = acknowledged_ = position;
    aheadAt_ = aheadEnd_ = 0;
    fileEnded_ = false;
    return sendBinary(Header::at(ZDATA, position)) ? 0 : kFailed;
}

const uint8_t* Sender::nextData(HFILE file, size_t count, size_t& got) {
    if (aheadEnd_ - aheadAt_ < count && !fileEnded_) {
        std::memmove(readAhead_, readAhead_ + aheadAt_, aheadEnd_ - aheadAt_);
        aheadEnd_ -= aheadAt_;
        aheadAt_ = 0;
        const auto room = static_cast<UINT>(kReadAhead - aheadEnd_);
        const UINT read = _lread(file, readAhead_ + aheadEnd_, room);
        if (read == kReadFailed) return nullptr;
        aheadEnd_ += read;
        fileEnded_ = read < room;
    }
    got = std::min(count, aheadEnd_ - aheadAt_);
    const uint8_t* data = readAhead_ + aheadAt_;
    aheadAt_ += got;
    return data;
}

void Sender::shorten() {
    subpacketLength_ = std::max(std::min(kShortestSubpacket, longestSubpacket_), subpacketLength_ / 2);
    sentClean_ = 0;
}

void Sender::lengthen() {
    if (++sentClean_ < kCleanBeforeLonger || subpacketLength_ >= longestSubpacket_) return;
    subpacketLength_ = std::min(longestSubpacket_, subpacketLength_ * 2);
    sentClean_ = 0;
}

// The file's data from `position` to ZEOF and the receiver's ZRINIT that takes it.
int16_t Sender::stream(HFILE file, uint32_t position) {
    lastRepositioned_ = position;
    if (const int16_t failed = moveTo(file, position)) return failed;
    const auto fromAnswer = [&](const Header& header) -> int16_t {
        if (repeatsAnswer(header)) return 0;
        if (header.type == ZRPOS) {
            // Errors count in a row: a ZRPOS further on than the last shows progress.
            if (header.position() > lastRepositioned_) transferState().retryCount = 0;
            lastRepositioned_ = header.position();
            countError();
            if (transferState().retryCount >= kTries) return kFailed;
            // What else came before the stream starts again answers the stream that was:
            // a second ZRPOS for it would start the new one again, and so on without end.
            line_.discardWaiting();
            shorten();
            return moveTo(file, header.position());
        }
        if (header.type == ZACK) acknowledged_ = std::max(acknowledged_, header.position());
        return 0;
    };
    for (;;) {
        if (const int16_t stop = stopped()) return stop;
        size_t got = 0;
        const uint8_t* data = nextData(file, subpacketLength_, got);
        if (data == nullptr) {
            sendCancel(handle_);
            return kFileFailed;
        }
        const bool last = got < subpacketLength_;
        const bool full = receiverBuffer_ != 0 && position_ + got - acknowledged_ + subpacketLength_ > receiverBuffer_;
        const uint8_t end = last ? ZCRCE : full ? ZCRCW : ZCRCG;
        out_.subpacket(data, got, end, crc32_);
        if (last) out_.binaryHeader(Header::at(ZEOF, static_cast<uint32_t>(position_ + got)), crc32_);
        position_ += static_cast<uint32_t>(got);
        showPosition(position_);
        lengthen();
        if (end == ZCRCG && subpacketLength_ == longestSubpacket_ && out_.bytes().size() < kWriteBatch) continue;
        if (!flush()) return kFailed;
        if (end == ZCRCG) {
            // The receiver speaks up only to mend: a ZRPOS or its cancel.
            if (!line_.headerComing()) continue;
            const HeaderRead read = line_.header(kWait, kGarbageLimit);
            if (read.status == Read::Cancelled) return kCancelledThere;
            if (read.status != Read::Ok) continue;
            if (const int16_t failed = fromAnswer(read.header)) return failed;
            continue;
        }
        // A stop: the ZACK of the full buffer, or the ZRINIT that takes the file.
        const uint32_t stoppedAt = position_;
        for (int others = 0;; ++others) {
            if (const int16_t stop = stopped()) return stop;
            const HeaderRead read = line_.header(kWait, kGarbageLimit);
            if (read.status == Read::Cancelled) return kCancelledThere;
            if (others >= kTries) return kFailed;
            const Header& header = read.header;
            if (read.status != Read::Ok) {
                countError();
                if (last) {
                    if (!sendBinary(Header::at(ZEOF, stoppedAt))) return kFailed;
                    continue;
                }
                // The stop or its ZACK was lost: on from what was acknowledged, which costs
                // no data the receiver has.
                if (const int16_t failed = moveTo(file, acknowledged_)) return failed;
                break;
            }
            if (repeatsAnswer(header)) continue;
            if (header.type == ZSKIP) return static_cast<int16_t>(Sent::Skipped);
            if (last && header.type == ZRINIT) return static_cast<int16_t>(Sent::Done);
            if (header.type == ZRPOS) {
                if (const int16_t failed = fromAnswer(header)) return failed;
                break;
            }
            if (!last && header.type == ZACK && header.position() == stoppedAt) {
                acknowledged_ = stoppedAt;
                if (!sendBinary(Header::at(ZDATA, position_))) return kFailed;
                break;
            }
        }
    }
}

// The ZFILE subpacket: the name, NUL, the size, time and mode as YMODEM's block 0 gives
// them, NUL.
std::vector<uint8_t> describe(const std::string& path, LONG size) {
    const xmodem::BatchHeader header = xmodem::BatchHeader::forFile(path, size);
    std::vector<uint8_t> block(static_cast<size_t>(header.blockSize()));
    header.fill(block.data());
    const size_t name = strnlen(reinterpret_cast<const char*>(block.data()), block.size()) + 1;
    const size_t fields = strnlen(reinterpret_cast<const char*>(block.data()) + name, block.size() - name) + 1;
    block.resize(std::min(block.size(), name + fields));
    return block;
}

int16_t Sender::sendFile(const std::string& path) {
    const HFILE file = _lopen(path.c_str(), OF_READ);
    if (file == HFILE_ERROR) {
        sendCancel(handle_);
        return kFileFailed;
    }
    SetDlgItemText(transferState().transferDialog, xmodem::kFileItem, path.c_str());
    fileSize_ = static_cast<uint32_t>(std::max<LONG>(0, _llseek(file, 0, SEEK_FROM_END)));
    _llseek(file, 0, SEEK_FROM_START);
    const std::vector<uint8_t> described = describe(path, static_cast<LONG>(fileSize_));
    const uint8_t conversion = options_.resume ? ZCRESUM : ZCBIN;
    offers_ = answers_ = 0;
    const auto offer = [&] {
        ++offers_;
        return sendWithData(Header::withFlags(ZFILE, conversion), described.data(), described.size(), ZCRCW);
    };
    int16_t result = offer() ? 0 : kFailed;
    HeaderRead read;
    bool held = false;  // `read` holds a header still to be taken
    for (int others = 0; result == 0; ++others) {
        if (!held) result = answer(read, offer);
        held = false;
        if (result != 0) break;
        const Header& header = read.header;
        if (header.type == ZSKIP && staleSkips_ > 0) {
            --staleSkips_;  // the receiver's answer to an earlier file's repeated offer
        } else if (header.type == ZRPOS) {
            staleSkips_ = 0;
            answers_ = 1;
            answeredAt_ = header.position();
            result = stream(file, header.position());
            if (result == static_cast<int16_t>(Sent::Skipped)) result = 0;
            if (result >= 0) break;
        } else if (header.type == ZSKIP) {
            staleSkips_ = offers_ - 1;
            break;
        } else if (others + 1 >= kTries) {
            result = kFailed;
        } else if (header.type == ZRINIT) {
            // A ZRINIT sent before the offer reached the receiver crossed it, and the answer
            // comes right behind; only a receiver that says nothing more did not get it.
            read = line_.header(kCrossing, kGarbageLimit);
            if (read.status == Read::Cancelled) result = kCancelledThere;
            held = read.status == Read::Ok;
            if (!held && result == 0) result = offer() ? 0 : kFailed;
        } else if (header.type == ZNAK) {
            result = offer() ? 0 : kFailed;  // the offer did not arrive whole
        }
    }
    _lclose(file);
    return result < 0 ? result : 0;
}

int16_t Sender::finish() {
    // ZRINITs still waiting answer ZEOFs of streams started again; the ZFIN's own answer
    // comes behind them, and a receiver that waited past them would have gone.
    line_.discardWaiting();
    const auto end = [this] { return sendHex(Header::at(ZFIN, 0)); };
    if (!end()) return kFailed;
    for (int others = 0; others < kTries; ++others) {
        HeaderRead read;
        const int16_t stop = answer(read, end);
        // Every file was taken: a receiver that has gone leaves the session done.
        if (stop == kFailed) return kDone;
        if (stop != 0) return stop;
        if (read.header.type == ZFIN) {
            static constexpr uint8_t kOverAndOut[] = {'O', 'O'};
            out_.raw(kOverAndOut, sizeof kOverAndOut);
            flush();
            return kDone;
        }
        // A late ZRINIT answers an earlier ZEOF: the ZFIN is still on its way, and a time-out
        // sends it again.
        if (read.header.type == ZRINIT) continue;
        if (!end()) return kFailed;
    }
    return kDone;
}

int16_t Sender::run(const std::vector<std::string>& paths) {
    if (const int16_t failed = start()) return failed;
    if (out_.escapesAll() && options_.escapeAll) {
        if (const int16_t failed = sendInit()) return failed;
    }
    for (const std::string& path : paths) {
        transferState().retryCount = 0;
        if (const int16_t failed = sendFile(path)) return failed;
    }
    return finish();
}

}  // namespace

int16_t sendFiles(HWND owner, int16_t handle, const std::vector<std::string>& paths,
                  const xmodem::EngineOptions& options) {
    // Every file is there to be read before the session starts, as for YMODEM.
    for (const std::string& path : paths) {
        const HFILE file = _lopen(path.c_str(), OF_READ);
        if (file == HFILE_ERROR) return kFileFailed;
        _lclose(file);
    }
    const char* shown = paths.empty() ? "" : paths.front().c_str();
    if (xmodem::beginTransfer(owner, xmodem::transferCaption(options, true).c_str(), shown) == 0) return SERIAL_TRANSFER_NOT_STARTED;
    transferState().retryCount = 0;
    Sender sender(handle, options);
    const int16_t result = sender.run(paths);
    xmodem::endTransfer();
    return result;
}

}  // namespace brisk::zmodem
