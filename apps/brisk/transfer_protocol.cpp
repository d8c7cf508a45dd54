#include "transfer_protocol.h"

#include <brisklane/serial.h>
#include <brisklane/transfer.h>

#include <map>

namespace brisk::app {

namespace {

const std::map<std::string, int16_t> kProtocols{{"xmodem", SERIAL_PROTOCOL_XMODEM},
                                                {"xmodem-1k", SERIAL_PROTOCOL_XMODEM_1K},
                                                {"ymodem", SERIAL_PROTOCOL_YMODEM},
                                                {"kermit", SERIAL_PROTOCOL_KERMIT}};

// Paced XMODEM is exactly what an API client gets from the exported calls.
bool classic(const ProtocolChoice& choice) { return choice.paced && choice.protocol == "xmodem"; }

SerialTransferOptions optionsFor(const ProtocolChoice& choice) {
    SerialTransferOptions options;
    SERIALTRANSFERDEFAULTS(&options);
    options.protocol = kProtocols.at(choice.protocol);
    options.answerWait = choice.paced ? SERIAL_WAIT_PACED : SERIAL_WAIT_PROMPT;
    return options;
}

}  // namespace

void addProtocolOptions(CLI::App& command, ProtocolChoice& choice) {
    command.add_option("--protocol", choice.protocol,
                       "xmodem (128-byte blocks), xmodem-1k (1024-byte blocks), ymodem "
                       "(a batch of files with their names and exact sizes) or kermit (a batch "
                       "in binary mode, long packets, sliding windows, file times)")
        ->check(CLI::IsMember({"xmodem", "xmodem-1k", "ymodem", "kermit"}))
        ->capture_default_str();
    command.add_flag("--paced", choice.paced,
                     "look for each answer every 50 ms, as the library's exported XMODEM calls "
                     "do (with xmodem: those calls themselves); without it an answer is taken "
                     "the moment it arrives");
}

int16_t sendFiles(const ProtocolChoice& choice, int16_t handle, const std::vector<std::string>& files) {
    if (classic(choice)) return SERIALXMODEMTRANSMIT(handle, files.front().c_str());
    std::vector<const char*> paths;
    for (const std::string& file : files) paths.push_back(file.c_str());
    const SerialTransferOptions options = optionsFor(choice);
    return SERIALTRANSFERSEND(handle, paths.data(), static_cast<int16_t>(paths.size()), &options);
}

int16_t receiveInto(const ProtocolChoice& choice, int16_t handle, const std::string& path) {
    if (classic(choice)) return SERIALXMODEMRECEIVE(handle, path.c_str());
    const SerialTransferOptions options = optionsFor(choice);
    return SERIALTRANSFERRECEIVE(handle, path.c_str(), &options);
}

}  // namespace brisk::app
