#include "exit_status.h"

#include <brisklane/comm.h>
#include <brisklane/transfer.h>

namespace brisk::app {

int exitForResult(int16_t result) { return result == 1 ? kExitOk : kExitResultBase - result; }

std::string transferMeaning(Direction direction, int16_t result) {
    const bool transmit = direction == Direction::Transmit;
    switch (result) {
        case SERIAL_TRANSFER_OK:
            return transmit ? "file sent" : "file received";
        case SERIAL_TRANSFER_OUT_OF_SEQUENCE:
            return "block out of sequence";
        case SERIAL_TRANSFER_NOT_STARTED:
            return "library not started, or no progress dialog";
        case SERIAL_TRANSFER_RUNNING:
            return "another transfer is running";
        case SERIAL_TRANSFER_FILE_ERROR:
            return transmit ? "the file could not be opened for reading"
                            : "the file could not be created or written";
        case SERIAL_TRANSFER_CANCELLED:
            return "cancelled";
        case SERIAL_TRANSFER_PEER_CANCELLED:
            return transmit ? "the receiver cancelled" : "the sender cancelled";
        case SERIAL_TRANSFER_TIMED_OUT:
            return transmit ? "time-out or too many errors: no start from the receiver, or "
                              "every try of a block refused"
                            : "time-out or too many errors: no start from the sender, or "
                              "every try of a block failed";
        case SERIAL_TRANSFER_BAD_OPTIONS:
            return "the transfer options were refused";
        case SERIAL_TRANSFER_NAME_REFUSED:
            return "the sender's file name was refused: it would leave the folder, or it holds "
                   "control bytes";
        case SERIAL_TRANSFER_NO_END:
            return "the receiver never acknowledged the end of the file";
        case SERIAL_TRANSFER_SHORT_FILE:
            return "a file ended short of the size its sender declared";
        default:
            return "unknown result";
    }
}

std::string dialMeaning(int16_t result) {
    switch (result) {
        case 1:
            return "connected";
        case 0:
            return "no connection: no modem, another answer, time-out or stopped by the user";
        case -1:
            return "library not started, a dial running, or no dialog";
        default:
            return "unknown result";
    }
}

std::string openMeaning(int16_t code) {
    switch (code) {
        case IE_BADID:
            return "no such port, or its line could not be set";
        case IE_OPEN:
            return "the port is already open";
        case IE_NOPEN:
            return "the port is not open";
        case IE_MEMORY:
            return "no memory for the queues";
        case IE_DEFAULT:
            return "the settings cannot be applied";
        case IE_HARDWARE:
            return "the device is missing or not available";
        case IE_NOACCESS:
            return "permission to open the device refused";
        case IE_BAUDRATE:
            return "the device does not support the rate";
        default:
            return "the port could not be opened";
    }
}

std::string lostLineNote(const std::string& device, int16_t handle) {
    const std::string cause = CommErrorText(handle + 1);
    return device + ": the line was lost" + (cause.empty() ? "" : " (" + cause + ")");
}

std::string resultLine(int16_t result, const std::string& meaning) {
    return "result " + std::to_string(result) + ": " + meaning;
}

}  // namespace brisk::app
