#include "support/zmodem_peer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace brisk::test {

using namespace zmodem_wire;

ZmodemPeer::ZmodemPeer(ZmodemPeerOptions options) : options_(std::move(options)), sender_(false) {}

ZmodemPeer::ZmodemPeer(std::vector<ZmodemFile> files, ZmodemPeerOptions options)
    : options_(std::move(options)), sender_(true), files_(std::move(files)) {}

void ZmodemPeer::attached(sim::PeerLink& link) {
    link_ = &link;
    if (options_.startsAfterMs) {
        startAt_ = link.now() + uint64_t{*options_.startsAfterMs} * 1000;
        return;
    }
    start();
}

void ZmodemPeer::start() {
    if (sender_) {
        const std::vector<uint8_t> start = {'r', 'z', '\r'};
        transmit(start);
        hexHeader(kRqinit, 0);
    } else if (options_.startsAfterMs) {
        readyForFile();
    }
}

std::optional<uint64_t> ZmodemPeer::nextWake() const {
    if (startAt_) return startAt_;
    if (!later_.empty()) return later_.front().due;
    return std::nullopt;
}

void ZmodemPeer::tick(uint64_t micros) {
    if (startAt_ && micros >= *startAt_) {
        startAt_.reset();
        start();
        const std::vector<uint8_t> waiting = std::move(waiting_);
        for (const uint8_t byte : waiting) handle(byte);
    }
    while (!later_.empty() && micros >= later_.front().due) {
        transmit(later_.front().bytes);
        later_.erase(later_.begin());
    }
}

// ---- the wire --------------------------------------------------------------------------

bool ZmodemPeer::escapesAll() const {
    return sender_ ? options_.escapeAll || receiverEscapes_ : escapeAll_ || options_.askEscapeAll;
}

void ZmodemPeer::transmit(const std::vector<uint8_t>& bytes) {
    if (link_ != nullptr && !bytes.empty()) link_->send(bytes.data(), bytes.size());
}

void ZmodemPeer::hexHeader(uint8_t type, uint32_t value) { transmit(zmodem_wire::hexHeader(type, value)); }

std::vector<uint8_t> ZmodemPeer::binaryHeader(uint8_t type, uint32_t value) const {
    return zmodem_wire::binaryHeader(type, value, receiverCrc32_, escapesAll());
}

std::vector<uint8_t> ZmodemPeer::subpacket(const std::vector<uint8_t>& data, uint8_t end, bool damaged) const {
    return zmodem_wire::subpacket(data, end, receiverCrc32_, escapesAll(), damaged);
}

void ZmodemPeer::cancel() {
    if (link_ != nullptr) link_->discardPending();
    transmit(std::vector<uint8_t>(8, kZdle));
    end_ = ZmodemPeerEnd::Cancelled;
}

// ---- the parser ------------------------------------------------------------------------

void ZmodemPeer::byteReceived(uint8_t byte, uint64_t) {
    heard_.push_back(byte);
    if (startAt_) {
        waiting_.push_back(byte);
        return;
    }
    handle(byte);
}

void ZmodemPeer::handle(uint8_t byte) {
    if (end_ != ZmodemPeerEnd::Running) {
        if (finSent_ && byte == 'O' && ++os_ == 2) overAndOut_ = true;
        return;
    }
    cans_ = byte == kZdle ? cans_ + 1 : 0;
    if (cans_ >= 5) {
        end_ = ZmodemPeerEnd::CancelledByEngine;
        return;
    }
    parse(byte);
}

void ZmodemPeer::parse(uint8_t byte) {
    switch (in_) {
    case In::Idle:
        if (byte == kPad) in_ = In::Pad;
        return;
    case In::Pad:
        in_ = byte == kPad ? In::Pad : byte == kZdle ? In::PadZdle : In::Idle;
        return;
    case In::PadZdle:
        body_.clear();
        escaped_ = false;
        format_ = static_cast<char>(byte);
        in_ = byte == 'B' ? In::Hex : (byte == 'A' || byte == 'C') ? In::Binary : In::Idle;
        return;
    case In::Hex: {
        body_.push_back(byte);
        if (body_.size() < 14) return;
        std::vector<uint8_t> decoded;
        for (size_t i = 0; i < 14; i += 2) {
            const char pair[3] = {static_cast<char>(body_[i]), static_cast<char>(body_[i + 1]), 0};
            decoded.push_back(static_cast<uint8_t>(std::strtoul(pair, nullptr, 16)));
        }
        headerDone(decoded, 'B');
        return;
    }
    default:
        break;
    }
    // Binary header, data and check: ZDLE escapes undone; plain XON/XOFF are the line's.
    if (!escaped_ && flowControl(byte)) return;
    if (!escaped_ && byte == kZdle) {
        escaped_ = true;
        return;
    }
    bool frameEnd = false;
    if (escaped_) {
        escaped_ = false;
        if (byte >= kEndE && byte <= kEndW) {
            frameEnd = true;
        } else if (byte == 'l') {
            byte = 0x7F;
        } else if (byte == 'm') {
            byte = 0xFF;
        } else {
            byte ^= 0x40;
        }
    }
    if (in_ == In::Binary) {
        if (frameEnd) {
            in_ = In::Idle;
            ++badChecks_;
            return;
        }
        body_.push_back(byte);
        if (body_.size() == (format_ == 'C' ? 9u : 7u)) headerDone(body_, format_);
        return;
    }
    if (in_ == In::Data) {
        if (frameEnd) {
            dataEnd_ = byte;
            body_.clear();
            in_ = In::Check;
            return;
        }
        data_.push_back(byte);
        if (data_.size() > 8192) {
            ++badChecks_;
            data_.clear();
            in_ = In::Idle;
        }
        return;
    }
    // The check.
    body_.push_back(byte);
    if (body_.size() < checkLength_) return;
    std::vector<uint8_t> covered = data_;
    covered.push_back(dataEnd_);
    const bool ok = checkOf(covered, dataCrc32_) == body_;
    in_ = (dataEnd_ == kEndG || dataEnd_ == kEndQ) ? In::Data : In::Idle;
    subpacketDone(ok);
    data_.clear();
}

void ZmodemPeer::headerDone(const std::vector<uint8_t>& body, char format) {
    in_ = In::Idle;
    const std::vector<uint8_t> covered(body.begin(), body.begin() + 5);
    const std::vector<uint8_t> check = checkOf(covered, format == 'C');
    const bool ok = std::equal(check.begin(), check.end(), body.begin() + 5);
    if (!ok) {
        ++badChecks_;
        return;
    }
    const uint32_t value = body[1] | body[2] << 8 | body[3] << 16 | static_cast<uint32_t>(body[4]) << 24;
    headers_.push_back({body[0], value, body[4], format});
    lastType_ = body[0];
    lastFlags0_ = body[4];
    if (!sender_ && (lastType_ == kFile || lastType_ == kData || lastType_ == kSinit)) {
        in_ = In::Data;
        data_.clear();
        dataCrc32_ = format == 'C';
        checkLength_ = dataCrc32_ ? 4 : 2;
    }
    if (sender_) {
        onHeaderAsSender(lastType_, value);
    } else {
        onHeaderAsReceiver(lastType_, value, lastFlags0_);
    }
}

void ZmodemPeer::subpacketDone(bool ok) {
    if (!ok) ++badChecks_;
    if (!sender_) onSubpacketAsReceiver(ok);
}

// ---- the receiving end -----------------------------------------------------------------

void ZmodemPeer::readyForFile() {
    uint8_t flags = 0x01 | 0x02;  // full duplex, receives while it writes
    if (options_.crc32) flags |= 0x20;
    if (options_.askEscapeAll) flags |= 0x40;
    hexHeader(kRinit, options_.bufferSize | static_cast<uint32_t>(flags) << 24);
}

void ZmodemPeer::answerOffer(uint8_t type, uint32_t value) {
    if (options_.answerOfferAfterMs == 0 || link_ == nullptr) {
        hexHeader(type, value);
        return;
    }
    later_.push_back({link_->now() + uint64_t{options_.answerOfferAfterMs} * 1000, zmodem_wire::hexHeader(type, value)});
}

void ZmodemPeer::reposition() {
    ++repositions_;
    dataWanted_ = true;
    sinceAck_ = 0;
    in_ = In::Idle;
    hexHeader(kRpos, position_);
}

void ZmodemPeer::onHeaderAsReceiver(uint8_t type, uint32_t value, uint8_t) {
    switch (type) {
    case kRqinit:
        readyForFile();
        return;
    case kData:
        if (!inFile_ || value != position_) {
            reposition();
            return;
        }
        dataWanted_ = false;
        return;
    case kEof:
        if (inFile_ && value == position_) {
            inFile_ = false;
            readyForFile();
        }
        return;
    case kFin:
        finSent_ = true;
        end_ = ZmodemPeerEnd::Completed;
        hexHeader(kFin, 0);
        return;
    default:
        return;
    }
}

void ZmodemPeer::onSubpacketAsReceiver(bool ok) {
    if (lastType_ == kFile) {
        if (!ok) {
            hexHeader(kNak, 0);
            return;
        }
        ZmodemFile file;
        const auto nul = std::find(data_.begin(), data_.end(), 0);
        file.name.assign(data_.begin(), nul);
        if (nul != data_.end()) {
            const std::string fields(nul + 1, std::find(nul + 1, data_.end(), 0));
            long long size = -1;
            unsigned long long modified = 0;
            const int got = std::sscanf(fields.c_str(), "%lld %llo", &size, &modified);
            if (got >= 1) file.declaredSize = size;
            if (got >= 2) file.modified = static_cast<int64_t>(modified);
        }
        if (options_.skip.count(file.name) != 0) {
            answerOffer(kSkip, 0);
            return;
        }
        if (!inFile_ || received_.back().name != file.name) {
            for (const ZmodemFile& held : options_.held) {
                if (held.name == file.name) file.data = held.data;
            }
            received_.push_back(file);
            inFile_ = true;
            position_ = static_cast<uint32_t>(file.data.size());
        }
        dataWanted_ = true;
        sinceAck_ = 0;
        answerOffer(kRpos, position_);
        return;
    }
    if (lastType_ == kSinit) {
        if (ok && (lastFlags0_ & 0x40) != 0) escapeAll_ = true;
        hexHeader(ok ? kAck : kNak, 0);
        return;
    }
    if (lastType_ != kData || dataWanted_ || !inFile_) return;
    const bool hitsDamage = options_.damageAt && !damaged_ && *options_.damageAt >= position_ &&
                            *options_.damageAt < position_ + data_.size();
    const bool tooLong = options_.damageLongerThan && data_.size() > *options_.damageLongerThan;
    if (!ok || hitsDamage || tooLong) {
        if (hitsDamage) damaged_ = true;
        reposition();
        return;
    }
    ZmodemFile& file = received_.back();
    file.data.insert(file.data.end(), data_.begin(), data_.end());
    position_ += static_cast<uint32_t>(data_.size());
    sinceAck_ += data_.size();
    mostUnacknowledged_ = std::max(mostUnacknowledged_, sinceAck_);
    if (options_.cancelAfter && position_ >= *options_.cancelAfter) {
        cancel();
        return;
    }
    if (dataEnd_ == kEndW || dataEnd_ == kEndQ) {
        if (options_.loseFirstAck && !ackLost_) {
            ackLost_ = true;
            return;
        }
        sinceAck_ = 0;
        hexHeader(kAck, position_);
    }
}

// ---- the sending end -------------------------------------------------------------------

void ZmodemPeer::offerNext() {
    streaming_ = false;
    if (nextFile_ >= files_.size()) {
        hexHeader(kFin, 0);
        return;
    }
    const ZmodemFile& file = files_[nextFile_];
    std::vector<uint8_t> info(file.name.begin(), file.name.end());
    info.push_back(0);
    char fields[64];
    const int n = std::snprintf(fields, sizeof fields, "%zu %llo 100644 0 %zu %zu", file.data.size(),
                                static_cast<unsigned long long>(file.modified), files_.size() - nextFile_,
                                file.data.size());
    info.insert(info.end(), fields, fields + n);
    info.push_back(0);
    std::vector<uint8_t> out = binaryHeader(kFile, static_cast<uint32_t>(options_.askResume ? 3 : 1) << 24);
    const std::vector<uint8_t> packet = subpacket(info, kEndW, false);
    out.insert(out.end(), packet.begin(), packet.end());
    transmit(out);
}

void ZmodemPeer::streamFrom(uint32_t position) {
    // What is left of a stream started before is dropped; an offer just made is not.
    if (link_ != nullptr && streaming_) link_->discardPending();
    streaming_ = true;
    awaitingEnd_ = false;
    const std::vector<uint8_t>& data = files_[nextFile_].data;
    std::vector<uint8_t> out = binaryHeader(kData, position);
    uint32_t at = position;
    uint32_t sinceStop = 0;
    for (;;) {
        const size_t length = std::min(options_.subpacketLength, data.size() - at);
        const bool last = at + length == data.size();
        const bool stop = !last && options_.stopEvery != 0 && sinceStop + length >= options_.stopEvery;
        const bool damaged = options_.sendDamagedAt && !sentDamage_ && *options_.sendDamagedAt >= at &&
                             *options_.sendDamagedAt < at + length;
        if (damaged) sentDamage_ = true;
        const std::vector<uint8_t> piece(data.begin() + at, data.begin() + at + length);
        const std::vector<uint8_t> packet = subpacket(piece, last ? kEndE : stop ? kEndW : kEndG, damaged);
        out.insert(out.end(), packet.begin(), packet.end());
        at += static_cast<uint32_t>(length);
        sinceStop += static_cast<uint32_t>(length);
        if (options_.cancelAfter && at >= *options_.cancelAfter) {
            transmit(out);
            transmit(std::vector<uint8_t>(8, kZdle));
            end_ = ZmodemPeerEnd::Cancelled;
            return;
        }
        if (last) {
            const std::vector<uint8_t> eof = binaryHeader(kEof, at);
            out.insert(out.end(), eof.begin(), eof.end());
            awaitingEnd_ = true;
            break;
        }
        if (stop) break;
    }
    streamed_ = at;
    transmit(out);
}

void ZmodemPeer::onHeaderAsSender(uint8_t type, uint32_t value) {
    switch (type) {
    case kRinit:
        receiverCrc32_ = ((value >> 24) & 0x20) != 0;
        receiverEscapes_ = ((value >> 24) & 0x40) != 0;
        if (finished_) return;
        if (!started_ && options_.escapeAll) {
            started_ = sinitPending_ = true;
            std::vector<uint8_t> out = binaryHeader(kSinit, static_cast<uint32_t>(0x40) << 24);
            const std::vector<uint8_t> packet = subpacket({0}, kEndW, false);
            out.insert(out.end(), packet.begin(), packet.end());
            transmit(out);
            return;
        }
        started_ = true;
        // After a file's ZEOF a ZRINIT takes it; otherwise the offer is made (again).
        if (awaitingEnd_) {
            awaitingEnd_ = false;
            ++nextFile_;
        }
        offerNext();
        return;
    case kAck:
        if (sinitPending_) {
            sinitPending_ = false;
            offerNext();
            return;
        }
        if (!awaitingEnd_ && value == streamed_) streamFrom(value);
        return;
    case kRpos:
        if (nextFile_ < files_.size()) streamFrom(value);
        return;
    case kSkip:
        awaitingEnd_ = false;
        ++nextFile_;
        offerNext();
        return;
    case kNak:
        offerNext();
        return;
    case kFin:
        finished_ = true;
        transmit({'O', 'O'});
        end_ = ZmodemPeerEnd::Completed;
        return;
    default:
        return;
    }
}

}  // namespace brisk::test
