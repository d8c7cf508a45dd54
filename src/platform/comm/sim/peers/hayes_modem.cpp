#include <brisklane/sim_modem.hpp>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace brisk::sim {

namespace {

constexpr uint8_t kCarriageReturn = 13;
constexpr uint8_t kBackspace = 8;
// Characters a command line may hold after its "AT", as in the modems of the time.
constexpr size_t kCommandBuffer = 40;

bool isConnect(const std::string& result) { return result.rfind("CONNECT", 0) == 0; }

}  // namespace

// What the remote side of a call sees: its bytes go to the port while the call lasts.
class HayesModem::RemoteLink final : public PeerLink {
public:
    explicit RemoteLink(HayesModem& modem) : modem_(modem) {}

    void send(const uint8_t* bytes, size_t count, std::optional<uint64_t> atMicros) override {
        if (modem_.mode_ == Mode::OnLine) modem_.link_->send(bytes, count, atMicros);
    }
    size_t pendingToPort() const override { return modem_.link_->pendingToPort(); }
    void discardPending() override { modem_.link_->discardPending(); }
    bool dtr() const override { return modem_.link_->dtr(); }
    bool rts() const override { return modem_.link_->rts(); }
    uint64_t now() const override { return modem_.link_->now(); }
    uint32_t baud() const override { return modem_.link_->baud(); }

private:
    HayesModem& modem_;
};

HayesModem::HayesModem(HayesModemSettings settings)
    : settings_(std::move(settings)), echo_(settings_.echo) {}

HayesModem::~HayesModem() = default;

void HayesModem::setRemote(std::shared_ptr<Peer> remote) { remote_ = std::move(remote); }

void HayesModem::setDialResult(std::optional<std::string> result, uint32_t delayMs) {
    settings_.dialResult = std::move(result);
    settings_.dialDelayMs = delayMs;
}

void HayesModem::attached(PeerLink& link) { link_ = &link; }

void HayesModem::detached() {
    endCall(false);
    dialDue_.reset();
    mode_ = Mode::Command;
    inLine_ = false;
    link_ = nullptr;
}

void HayesModem::byteReceived(uint8_t byte, uint64_t micros) {
    switch (mode_) {
        case Mode::Command:
            commandByte(byte, micros);
            break;
        case Mode::Dialing:
            // Any character but NUL abandons the call, as a key pressed while dialing does.
            if (byte != 0) {
                dialDue_.reset();
                mode_ = Mode::Command;
                reply("NO CARRIER");
            }
            break;
        case Mode::OnLine:
            if (call_) call_->byteReceived(byte, micros);
            break;
    }
}

void HayesModem::dtrChanged(bool high, uint64_t /*micros*/) {
    if (high) return;
    inLine_ = false;
    sawA_ = false;
    if (mode_ == Mode::Dialing) {
        dialDue_.reset();
        mode_ = Mode::Command;
    } else if (mode_ == Mode::OnLine) {
        endCall(true);
        mode_ = Mode::Command;
        reply("NO CARRIER");
    }
}

std::optional<uint64_t> HayesModem::nextWake() const {
    std::optional<uint64_t> wake = dialDue_;
    if (mode_ == Mode::OnLine && call_) {
        if (auto remote = call_->nextWake()) wake = wake ? std::min(*wake, *remote) : *remote;
    }
    return wake;
}

void HayesModem::tick(uint64_t micros) {
    if (dialDue_ && micros >= *dialDue_) endDial();
    if (mode_ == Mode::OnLine && call_) {
        auto remote = call_->nextWake();
        if (remote && *remote <= micros) call_->tick(micros);
    }
}

void HayesModem::commandByte(uint8_t byte, uint64_t micros) {
    if (byte == 0) return;
    if (echo_) link_->send(&byte, 1);
    if (!inLine_) {
        if (sawA_ && (byte == 'T' || byte == 't')) {
            inLine_ = true;
            overflow_ = false;
            line_.clear();
            sawA_ = false;
        } else {
            sawA_ = byte == 'A' || byte == 'a';
        }
        return;
    }
    if (byte == kCarriageReturn) {
        inLine_ = false;
        runCommandLine(micros);
    } else if (byte == kBackspace) {
        if (!line_.empty()) line_.pop_back();
    } else if (byte >= ' ') {
        if (line_.size() < kCommandBuffer) {
            line_.push_back(static_cast<char>(byte));
        } else {
            overflow_ = true;
        }
    }
}

void HayesModem::runCommandLine(uint64_t micros) {
    if (overflow_) return reply("ERROR");
    size_t i = 0;
    auto argument = [&] {
        int value = 0;
        while (i < line_.size() && std::isdigit(static_cast<unsigned char>(line_[i]))) {
            value = value * 10 + (line_[i++] - '0');
            if (value > 255) value = 256;  // out of range for every command
        }
        return value;
    };
    while (i < line_.size()) {
        const char command =
            static_cast<char>(std::toupper(static_cast<unsigned char>(line_[i++])));
        if (command == ' ') continue;
        if (command == 'D') {
            if (i < line_.size() && std::strchr("TtPp", line_[i]) != nullptr) ++i;
            lastNumber_ = line_.substr(i);
            mode_ = Mode::Dialing;
            if (settings_.dialResult) {
                dialDue_ = micros + uint64_t{settings_.dialDelayMs} * 1000;
                dialResult_ = *settings_.dialResult;
            }
            return;  // the dial's result ends the line
        }
        const int value = argument();
        if (command == 'E' && value <= 1) {
            echo_ = value == 1;
        } else if (command == 'H' && value == 0) {
            // On hook already: nothing to do.
        } else if (command == 'Z' && value == 0) {
            echo_ = settings_.echo;
        } else {
            return reply("ERROR");
        }
    }
    reply("OK");
}

void HayesModem::reply(const std::string& text) {
    const std::string framed = "\r\n" + text + "\r\n";
    link_->send(reinterpret_cast<const uint8_t*>(framed.data()), framed.size());
}

void HayesModem::endDial() {
    dialDue_.reset();
    reply(dialResult_);
    if (isConnect(dialResult_)) {
        goOnLine();
    } else {
        mode_ = Mode::Command;
    }
}

void HayesModem::goOnLine() {
    mode_ = Mode::OnLine;
    call_ = remote_;
    if (!call_) return;
    remoteLink_ = std::make_unique<RemoteLink>(*this);
    call_->attached(*remoteLink_);
}

void HayesModem::endCall(bool loseInFlight) {
    if (!call_) return;
    // What the far side had still on its way is lost with the carrier.
    if (loseInFlight) link_->discardPending();
    call_->detached();
    call_.reset();
    remoteLink_.reset();
}

}  // namespace brisk::sim
