// The oracle's own reading of the wire: see kermit_peer.h. Nothing here comes from the
// library's Kermit code.
#include "kermit_peer.h"

#include <algorithm>

namespace brisk::test {

namespace {

constexpr uint8_t kMark = 1;
constexpr uint64_t kMicrosPerMs = 1000;

uint8_t ch(int n) { return static_cast<uint8_t>(n + 32); }
int un(uint8_t c) { return static_cast<int>(c) - 32; }

std::vector<uint8_t> checkChars(const std::vector<uint8_t>& covered, int type) {
    unsigned total = 0;
    for (const uint8_t c : covered) total += c;
    if (type == 1) return {ch(static_cast<int>((total + ((total & 0300) >> 6)) & 077))};
    if (type == 2)
        return {ch(static_cast<int>((total >> 6) & 077)), ch(static_cast<int>(total & 077))};
    // CRC-CCITT as Kermit sends it: reflected, four bits at a time.
    unsigned crc = 0;
    for (const uint8_t c : covered) {
        unsigned q = (crc ^ c) & 017;
        crc = (crc >> 4) ^ (q * 010201);
        q = (crc ^ (c >> 4)) & 017;
        crc = (crc >> 4) ^ (q * 010201);
    }
    return {ch(static_cast<int>((crc >> 12) & 017)), ch(static_cast<int>((crc >> 6) & 077)),
            ch(static_cast<int>(crc & 077))};
}

}  // namespace

std::vector<uint8_t> KermitWire::packet(int seq, char type, const std::vector<uint8_t>& data,
                                        int check, size_t shortLimit) {
    std::vector<uint8_t> covered;
    const size_t shortLen = 2 + data.size() + static_cast<size_t>(check);
    if (shortLen <= shortLimit) {
        covered = {ch(static_cast<int>(shortLen)), ch(seq), static_cast<uint8_t>(type)};
    } else {
        const size_t lenx = data.size() + static_cast<size_t>(check);
        covered = {ch(0), ch(seq), static_cast<uint8_t>(type), ch(static_cast<int>(lenx / 95)),
                   ch(static_cast<int>(lenx % 95))};
        covered.push_back(checkChars(covered, 1)[0]);
    }
    covered.insert(covered.end(), data.begin(), data.end());
    std::vector<uint8_t> out;
    out.reserve(covered.size() + 5);
    out.push_back(kMark);
    for (const uint8_t c : covered) out.push_back(c);
    for (const uint8_t c : checkChars(covered, check)) out.push_back(c);
    out.push_back('\r');
    return out;
}

std::vector<uint8_t> KermitWire::params(const KermitParams& p) {
    const int capas = (p.longMax > 0 ? 2 : 0) | (p.window > 1 ? 4 : 0) | (p.attributes ? 8 : 0);
    return {ch(p.maxl),
            ch(p.timeout),
            ch(0),
            '@',
            ch('\r'),
            '#',
            static_cast<uint8_t>(p.qbin),
            static_cast<uint8_t>('0' + p.check),
            ' ',
            ch(capas),
            ch(p.window),
            ch(p.longMax / 95),
            ch(p.longMax % 95)};
}

KermitParams KermitWire::parseParams(const std::vector<uint8_t>& d) {
    KermitParams p;
    p.maxl = d.size() > 0 ? un(d[0]) : 80;
    p.timeout = d.size() > 1 ? un(d[1]) : 5;
    p.qbin = d.size() > 6 ? static_cast<char>(d[6]) : 'N';
    p.check = d.size() > 7 ? d[7] - '0' : 1;
    size_t at = 9;
    int capas = 0;
    if (d.size() > at) {
        capas = un(d[at]);
        while (d.size() > at && (un(d[at]) & 1) != 0) ++at;
        ++at;
    }
    p.attributes = (capas & 8) != 0;
    p.window = (capas & 4) != 0 && d.size() > at ? un(d[at]) : 1;
    p.longMax =
        (capas & 2) != 0 ? (d.size() > at + 2 ? un(d[at + 1]) * 95 + un(d[at + 2]) : 500) : 0;
    return p;
}

std::vector<uint8_t> KermitWire::encode(const std::vector<uint8_t>& bytes, char qbin) {
    std::vector<uint8_t> out;
    for (uint8_t b : bytes) {
        if (qbin != 0 && (b & 0x80) != 0) {
            out.push_back(static_cast<uint8_t>(qbin));
            b &= 0x7F;
        }
        const uint8_t seven = b & 0x7F;
        if (seven < 32 || seven == 127) {
            out.push_back('#');
            out.push_back(static_cast<uint8_t>(b ^ 0x40));
        } else if (seven == '#' || (qbin != 0 && seven == static_cast<uint8_t>(qbin))) {
            out.push_back('#');
            out.push_back(b);
        } else {
            out.push_back(b);
        }
    }
    return out;
}

std::vector<uint8_t> KermitWire::decode(const std::vector<uint8_t>& field, char qbin) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < field.size(); ++i) {
        uint8_t high = 0;
        if (qbin != 0 && field[i] == static_cast<uint8_t>(qbin) && i + 1 < field.size()) {
            high = 0x80;
            ++i;
        }
        uint8_t b = field[i];
        if (b == '#' && i + 1 < field.size()) {
            b = field[++i];
            const uint8_t seven = b & 0x7F;
            if (seven == 63 || (seven >= 64 && seven <= 95)) b ^= 0x40;
        }
        out.push_back(static_cast<uint8_t>(b | high));
    }
    return out;
}

std::optional<KermitHeard> KermitWire::feed(uint8_t byte, int check, std::vector<uint8_t>& data) {
    if (byte == kMark) {
        body_.clear();
        inPacket_ = true;
        return std::nullopt;
    }
    if (!inPacket_) return std::nullopt;
    body_.push_back(byte);
    const int len = un(body_[0]);
    size_t total = 0;
    if (len == 0) {
        if (body_.size() < 6) return std::nullopt;
        total = 6 + static_cast<size_t>(un(body_[3]) * 95 + un(body_[4]));
    } else {
        total = 1 + static_cast<size_t>(len);
    }
    if (body_.size() < total) return std::nullopt;
    inPacket_ = false;
    KermitHeard heard;
    if (body_.size() < 3) return heard;  // too short for its number and type: not sound
    heard.longForm = len == 0;
    heard.lenField = len == 0 ? un(body_[3]) * 95 + un(body_[4]) : len;
    heard.seq = un(body_[1]);
    heard.type = static_cast<char>(body_[2]);
    const size_t start = len == 0 ? 6 : 3;
    // A length below the packet's own fields (a control character in a length field) leaves
    // no room for the check: not sound.
    if (total < start + static_cast<size_t>(check)) return heard;
    const size_t checkAt = total - static_cast<size_t>(check);
    const std::vector<uint8_t> covered(body_.begin(),
                                       body_.begin() + static_cast<std::ptrdiff_t>(checkAt));
    const std::vector<uint8_t> given(body_.begin() + static_cast<std::ptrdiff_t>(checkAt),
                                     body_.end());
    bool headerOk = true;
    if (len == 0)
        headerOk =
            checkChars(std::vector<uint8_t>(body_.begin(), body_.begin() + 5), 1)[0] == body_[5];
    heard.sound = headerOk && checkChars(covered, check) == given;
    data.assign(body_.begin() + static_cast<std::ptrdiff_t>(start),
                body_.begin() + static_cast<std::ptrdiff_t>(checkAt));
    heard.dataLength = data.size();
    return heard;
}

void KermitPeerBase::say(int seq, char type, const std::vector<uint8_t>& data, int check) {
    say(KermitWire::packet(seq, type, data, check));
}

void KermitPeerBase::say(const std::vector<uint8_t>& bytes) {
    if (link_ != nullptr) link_->send(bytes.data(), bytes.size());
}

void KermitPeerBase::agree(const KermitParams& mine, const KermitParams& theirs) {
    check_ = mine.check == theirs.check ? mine.check : 1;
    window_ = mine.window > 1 && theirs.window > 1 ? std::min(mine.window, theirs.window) : 1;
    longAgreed_ = mine.longMax > 0 && theirs.longMax > 0;
    sendLimit_ = longAgreed_ ? theirs.longMax : theirs.maxl;
    attributesAgreed_ = mine.attributes && theirs.attributes;
    const auto named = [](char c) { return (c >= 33 && c <= 62) || (c >= 96 && c <= 126); };
    qbin_ = 0;
    if (named(mine.qbin) && (theirs.qbin == 'Y' || theirs.qbin == mine.qbin)) qbin_ = mine.qbin;
    if (named(theirs.qbin) && mine.qbin == 'Y') qbin_ = theirs.qbin;
}

// ----- receiver ------------------------------------------------------------------------

void KermitReceiverPeer::byteReceived(uint8_t byte, uint64_t /*micros*/) {
    if (outcome_ != KermitOutcome::Running) return;
    std::vector<uint8_t> data;
    const std::optional<KermitHeard> heard = wire_.feed(byte, initDone_ ? check_ : 1, data);
    if (!heard) return;
    heard_.push_back(*heard);
    handle(*heard, data);
}

void KermitReceiverPeer::handle(const KermitHeard& heard, const std::vector<uint8_t>& data) {
    if (!heard.sound) {
        say(expected_, 'N', {}, initDone_ ? check_ : 1);
        return;
    }
    if (heard.type == 'E') {
        outcome_ = KermitOutcome::ErrorReceived;
        return;
    }
    if (heard.type == 'S') {
        agree(params_, KermitWire::parseParams(data));
        say(heard.seq, 'Y', KermitWire::params(params_), 1);
        initDone_ = true;
        expected_ = (heard.seq + 1) % 64;
        return;
    }
    const bool first = heard.type == 'D' && seen_.insert(heard.seq).second;
    if (first && switches_.errorOnFirstData) {
        say(heard.seq, 'E', KermitWire::encode({'n', 'o'}, 0), check_);
        outcome_ = KermitOutcome::GaveUp;
        return;
    }
    if (first && switches_.ignoreFirst.count(heard.seq) != 0) return;
    if (first && switches_.nakFirst.count(heard.seq) != 0) {
        say(heard.seq, 'N', {}, check_);
        return;
    }
    const int ahead = (heard.seq - expected_ + 64) % 64;
    if (ahead >= window_) {
        say(heard.seq, 'Y', {}, check_);  // one delivered already: acknowledged again
        return;
    }
    if (!held_[static_cast<size_t>(heard.seq)]) {
        held_[static_cast<size_t>(heard.seq)] = data;
        heldType_[static_cast<size_t>(heard.seq)] = heard.type;
        for (int gap = expected_; gap != heard.seq; gap = (gap + 1) % 64) {
            if (!held_[static_cast<size_t>(gap)]) say(gap, 'N', {}, check_);
        }
    }
    if (!(first && switches_.loseFirstAck.count(heard.seq) != 0)) say(heard.seq, 'Y', {}, check_);
    deliver();
}

void KermitReceiverPeer::deliver() {
    while (held_[static_cast<size_t>(expected_)]) {
        const std::vector<uint8_t> data = *held_[static_cast<size_t>(expected_)];
        const char type = heldType_[static_cast<size_t>(expected_)];
        held_[static_cast<size_t>(expected_)].reset();
        expected_ = (expected_ + 1) % 64;
        switch (type) {
        case 'F': {
            const std::vector<uint8_t> name = KermitWire::decode(data, qbin_);
            files_.push_back({std::string(name.begin(), name.end()), {}, {}});
            break;
        }
        case 'A':
            if (!files_.empty()) files_.back().attributes.assign(data.begin(), data.end());
            break;
        case 'D': {
            if (files_.empty()) break;
            const std::vector<uint8_t> bytes = KermitWire::decode(data, qbin_);
            files_.back().data.insert(files_.back().data.end(), bytes.begin(), bytes.end());
            break;
        }
        case 'B':
            outcome_ = KermitOutcome::Completed;
            return;
        default:
            break;
        }
    }
}

// ----- sender --------------------------------------------------------------------------

void KermitSenderPeer::attached(sim::PeerLink& link) {
    KermitPeerBase::attached(link);
    say(0, 'S', KermitWire::params(params_), 1);
    deadline_ = link.now() + static_cast<uint64_t>(params_.timeout) * 1000 * kMicrosPerMs;
}

void KermitSenderPeer::build() {
    // What one packet's data may hold: the far end's limit less the header and the check.
    const int limit = longAgreed_ ? sendLimit_ : std::max(sendLimit_, switches_.shortLimit);
    const int room = limit - (longAgreed_ && limit > 94 ? 5 : 2) - check_;
    int seq = 1;
    const auto add = [&](char type, std::vector<uint8_t> data) {
        out_.push_back({seq, type, std::move(data)});
        seq = (seq + 1) % 64;
    };
    for (const KermitFile& file : files_) {
        add('F',
            KermitWire::encode(std::vector<uint8_t>(file.name.begin(), file.name.end()), qbin_));
        if (attributesAgreed_) {
            const std::string text =
                switches_.attributes.empty()
                    ? "1" +
                          std::string(1, static_cast<char>(ch(static_cast<int>(
                                             std::to_string(file.data.size()).size())))) +
                          std::to_string(file.data.size())
                    : switches_.attributes;
            add('A', std::vector<uint8_t>(text.begin(), text.end()));
        }
        std::vector<uint8_t> field;
        for (const uint8_t b : file.data) {
            const std::vector<uint8_t> one = KermitWire::encode({b}, qbin_);
            if (static_cast<int>(field.size() + one.size()) > room) {
                add('D', field);
                field.clear();
            }
            field.insert(field.end(), one.begin(), one.end());
        }
        if (!field.empty()) add('D', field);
        add('Z', {});
    }
    add('B', {});
}

void KermitSenderPeer::transmit(size_t index) {
    const Out& out = out_[index];
    if (spent_.insert(static_cast<int>(index) + 1).second) {
        if (switches_.withholdFirst.count(static_cast<int>(index) + 1) != 0) return;
        if (switches_.corruptFirst.count(static_cast<int>(index) + 1) != 0) {
            std::vector<uint8_t> bytes = KermitWire::packet(out.seq, out.type, out.data, check_);
            bytes[bytes.size() - 2] ^= 0x01;  // the last check character
            say(bytes);
            return;
        }
    }
    say(KermitWire::packet(out.seq, out.type, out.data, check_,
                           static_cast<size_t>(switches_.shortLimit)));
}

void KermitSenderPeer::pump(uint64_t micros) {
    while (next_ < out_.size() && next_ - base_ < static_cast<size_t>(window_)) {
        const bool data = out_[next_].type == 'D';
        // Only D packets share the window; the others go when all before are acknowledged.
        if (next_ != base_ && !(data && out_[next_ - 1].type == 'D')) break;
        transmit(next_++);
    }
    deadline_ = micros + static_cast<uint64_t>(params_.timeout) * 1000 * kMicrosPerMs;
}

void KermitSenderPeer::byteReceived(uint8_t byte, uint64_t micros) {
    if (outcome_ != KermitOutcome::Running) return;
    std::vector<uint8_t> data;
    const std::optional<KermitHeard> heard = wire_.feed(byte, initDone_ ? check_ : 1, data);
    if (!heard) return;
    heard_.push_back(*heard);
    if (!heard->sound) return;
    if (heard->type == 'E') {
        const std::vector<uint8_t> text = KermitWire::decode(data, qbin_);
        errorText_.assign(text.begin(), text.end());
        outcome_ = KermitOutcome::ErrorReceived;
        return;
    }
    if (!initDone_) {
        if (heard->type != 'Y' || heard->seq != 0) return;
        agree(params_, KermitWire::parseParams(data));
        initDone_ = true;
        build();
        pump(micros);
        return;
    }
    for (size_t i = base_; i < next_; ++i) {
        if (out_[i].seq != heard->seq) continue;
        if (heard->type == 'Y') out_[i].acked = true;
        if (heard->type == 'N') transmit(i);
    }
    while (base_ < next_ && out_[base_].acked) ++base_;
    if (base_ == out_.size()) {
        outcome_ = KermitOutcome::Completed;
        return;
    }
    pump(micros);
}

std::optional<uint64_t> KermitSenderPeer::nextWake() const {
    if (outcome_ != KermitOutcome::Running) return std::nullopt;
    return deadline_;
}

void KermitSenderPeer::tick(uint64_t micros) {
    if (outcome_ != KermitOutcome::Running || micros < deadline_) return;
    if (!initDone_) {
        say(0, 'S', KermitWire::params(params_), 1);
    } else if (base_ < next_) {
        transmit(base_);
    }
    deadline_ = micros + static_cast<uint64_t>(params_.timeout) * 1000 * kMicrosPerMs;
}

}  // namespace brisk::test
