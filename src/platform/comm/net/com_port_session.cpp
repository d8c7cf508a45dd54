#include "platform/comm/net/com_port_session.h"

#include <string>

namespace brisk::platform::net {

using namespace comport;

namespace {

constexpr uint8_t kAllLineErrors = kOverrun | kParityError | kFramingError | kBreakDetect;
constexpr uint8_t kAllModemLines = 0xFF;

uint8_t commandOf(Setting setting) {
    switch (setting) {
        case Setting::BaudRate:
            return kSetBaudRate;
        case Setting::DataSize:
            return kSetDataSize;
        case Setting::Parity:
            return kSetParity;
        case Setting::StopSize:
            return kSetStopSize;
        case Setting::Flow:
            return kSetControl;
    }
    return 0;
}

// The setting a server answer belongs to; SET-CONTROL answers carry the flow setting only
// for values 0 to 3 (the others report BREAK, DTR, RTS or inbound flow).
std::optional<Setting> settingOf(uint8_t command, uint32_t value) {
    switch (command) {
        case kSetBaudRate:
            return Setting::BaudRate;
        case kSetDataSize:
            return Setting::DataSize;
        case kSetParity:
            return Setting::Parity;
        case kSetStopSize:
            return Setting::StopSize;
        case kSetControl:
            if (value <= kFlowHardware) return Setting::Flow;
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

}  // namespace

ComPortLine comPortLine(const DCB& dcb) {
    ComPortLine line;
    line[Setting::BaudRate] = CommBaudRate(dcb.BaudRate);
    line[Setting::DataSize] = dcb.ByteSize;
    line[Setting::Parity] = static_cast<uint32_t>(dcb.Parity) + 1;
    // By the block's code (one, one and a half, two): COM-PORT-OPTION's 1, 3 and 2.
    static constexpr uint32_t kStopSizes[] = {1, 3, 2};
    line[Setting::StopSize] = kStopSizes[dcb.StopBits <= TWOSTOPBITS ? dcb.StopBits : 0];
    if (dcb.fOutxCtsFlow || dcb.fRtsflow) {
        line[Setting::Flow] = kFlowHardware;
    } else if (dcb.fOutX || dcb.fInX) {
        line[Setting::Flow] = kFlowXonXoff;
    } else {
        line[Setting::Flow] = kFlowNone;
    }
    return line;
}

std::string settingText(Setting setting, uint32_t value) {
    static constexpr const char* kParities[] = {"no", "odd", "even", "mark", "space"};
    static constexpr const char* kStopSizes[] = {"1 stop bit", "2 stop bits", "1.5 stop bits"};
    static constexpr const char* kFlows[] = {"no flow control", "XON/XOFF flow control",
                                             "RTS/CTS flow control"};
    const bool known = value >= 1 && value <= 5;
    switch (setting) {
        case Setting::BaudRate:
            return std::to_string(value) + " bits per second";
        case Setting::DataSize:
            return std::to_string(value) + " data bits";
        case Setting::Parity:
            if (known) return std::string(kParities[value - 1]) + " parity";
            break;
        case Setting::StopSize:
            if (known && value <= 3) return kStopSizes[value - 1];
            break;
        case Setting::Flow:
            if (known && value <= 3) return kFlows[value - 1];
            break;
    }
    return "setting " + std::to_string(static_cast<int>(setting)) + " value " +
           std::to_string(value);
}

UINT lineErrorsOf(uint8_t lineState) {
    UINT errors = 0;
    if (lineState & kOverrun) errors |= CE_OVERRUN;
    if (lineState & kParityError) errors |= CE_RXPARITY;
    if (lineState & kFramingError) errors |= CE_FRAME;
    if (lineState & kBreakDetect) errors |= CE_BREAK;
    return errors;
}

void ComPortSession::start() {
    options_.start(out_, comPort_);
    if (!comPort_) return;
    command(kSetLineStateMask, kAllLineErrors);
    command(kSetModemStateMask, kAllModemLines);
}

void ComPortSession::feed(const uint8_t* bytes, size_t count, ComPortSink& sink) {
    if (broken_) return;
    events_.clear();
    decoder_.feed(bytes, count, events_);
    for (const TelnetEvent& event : events_) {
        if (event.kind == TelnetEvent::Kind::Data) {
            sink.data(event.bytes.data(), event.bytes.size());
        } else if (event.kind == TelnetEvent::Kind::Subnegotiation) {
            if (comPort_ && event.option == telnet::kComPort) subnegotiation(event.bytes, sink);
        } else {
            options_.negotiate(event, out_);
        }
    }
    checkBounds();
}

void ComPortSession::checkBounds() {
    if (options_.requests() >= kMostRequests) {
        broken_ = "the server sent 10 000 option requests; giving up";
    } else if (decoder_.endless()) {
        broken_ = "the server sent a subnegotiation of more than " +
                  std::to_string(TelnetDecoder::kEndlessSubnegotiation) + " bytes; giving up";
    } else if (out_.size() > kMostWaiting) {
        broken_ = "the server has not taken " + std::to_string(kMostWaiting) +
                  " bytes of commands and answers; giving up";
    }
}

ComPortSession::Support ComPortSession::support() const {
    if (options_.local(telnet::kComPort) == TelnetOptions::State::On) return Support::Accepted;
    if (options_.refusedLocal(telnet::kComPort)) return Support::Refused;
    return Support::Asked;
}

void ComPortSession::request(Setting setting, uint32_t value) {
    answers_[static_cast<size_t>(setting)].reset();
    std::vector<uint8_t> payload{commandOf(setting)};
    if (setting == Setting::BaudRate) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            payload.push_back(static_cast<uint8_t>(value >> shift));
        }
    } else {
        payload.push_back(static_cast<uint8_t>(value));
    }
    appendSubnegotiation(out_, telnet::kComPort, payload);
    checkBounds();
}

std::optional<uint32_t> ComPortSession::answer(Setting setting) const {
    return answers_[static_cast<size_t>(setting)];
}

void ComPortSession::command(uint8_t command, uint8_t value) {
    appendSubnegotiation(out_, telnet::kComPort, {command, value});
    checkBounds();
}

void ComPortSession::subnegotiation(const std::vector<uint8_t>& payload, ComPortSink& sink) {
    if (payload.size() < 2 || payload[0] <= kServerOffset) return;
    const auto command = static_cast<uint8_t>(payload[0] - kServerOffset);
    uint32_t value = 0;
    for (size_t i = 1; i < payload.size() && i <= 4; ++i) value = value << 8 | payload[i];
    if (command == kNotifyLineState) {
        sink.lineState(payload[1]);
    } else if (command == kNotifyModemState) {
        sink.modemState(payload[1]);
    } else if (command == kSetBaudRate && payload.size() != 5) {
        return;  // a rate is four bytes
    } else if (const std::optional<Setting> setting = settingOf(command, value)) {
        answers_[static_cast<size_t>(*setting)] = value;
    }
}

}  // namespace brisk::platform::net
