#include "receive_run.h"

#include <brisklane/transfer.h>

#include <memory>
#include <vector>

#include "batch_target.h"

namespace brisk::app {

namespace {

// What the library tells of the file a batch failed on: a refused name, a short file.
void tellBatchFile(int16_t result, const std::function<void(const std::string&)>& tell) {
    SerialTransferFile file{};
    if (SERIALTRANSFERLASTFILE(&file) != 1 || file.name[0] == '\0') return;
    const std::string name = file.name;
    if (result == SERIAL_TRANSFER_NAME_REFUSED) {
        const bool controls = controlsShown(name) != name;
        tell("refused the sender's file name \"" + name + "\"" +
             (controls ? " (--map-names writes its control bytes as '_')" : ""));
    } else if (result == SERIAL_TRANSFER_SHORT_FILE) {
        tell(name + ": " + std::to_string(file.received) + " bytes arrived of the " +
             std::to_string(file.declared) + " its sender declared");
    }
}

// The temporary folder is new: only a name sent twice in one batch can meet a file.
int16_t receiveBatch(ConsoleDesktop& desktop, const ProtocolChoice& choice, int16_t handle,
                     const std::string& folder, const OverwriteRule& rule, bool mapNames,
                     const std::function<void(const std::string&)>& tell) {
    uint16_t flags = 0;
    if (rule.preserveMode) flags |= SERIAL_TRANSFER_PRESERVE_MODE;
    if (mapNames) flags |= SERIAL_TRANSFER_MAP_NAMES;
    if (choice.resume) {
        // Resuming needs the file where it broke off: straight into the folder, where what a
        // broken-off receive got stays for the next resume.
        if (rule.force) flags |= SERIAL_TRANSFER_REPLACE;
        const int16_t result = receiveInto(choice, handle, folder, flags);
        tellBatchFile(result, tell);
        return result;
    }
    std::string error;
    const std::unique_ptr<BatchTarget> batch = BatchTarget::prepare(folder, rule, error);
    if (!batch) {
        tell(error);
        return -3;
    }
    desktop.showFileAs(batch->temporaryFolder() + "/", folder + "/");
    int16_t result = receiveInto(choice, handle, batch->temporaryFolder(), flags);
    tellBatchFile(result, tell);
    std::vector<std::string> errors;
    if (result == SERIAL_TRANSFER_OK && !batch->commit(errors)) result = SERIAL_TRANSFER_FILE_ERROR;
    for (const std::string& line : errors) tell(line);
    if (result != SERIAL_TRANSFER_OK && errors.empty()) {
        for (const std::string& line : batch->discard()) tell(line);
    }
    return result;
}

// The library writes into a temporary file beside the target, which takes the target's
// name only when the file has arrived whole.
int16_t receiveFile(ConsoleDesktop& desktop, const ProtocolChoice& choice, int16_t handle,
                    const std::string& file, const OverwriteRule& rule,
                    const std::function<void(const std::string&)>& tell) {
    std::string error;
    const std::unique_ptr<ReceiveTarget> target = ReceiveTarget::prepare(file, rule, error);
    if (!target) {
        tell(error);
        return -3;
    }
    desktop.showFileAs(target->temporaryPath(), file);
    int16_t result = receiveInto(choice, handle, target->temporaryPath());
    if (result == SERIAL_TRANSFER_OK && !target->commit(error)) {
        tell(error);
        result = SERIAL_TRANSFER_FILE_ERROR;
    }
    if (result != SERIAL_TRANSFER_OK) {
        const std::string told = target->discard();
        if (!told.empty()) tell(told);
    }
    return result;
}

}  // namespace

int16_t receiveByRule(ConsoleDesktop& desktop, const ProtocolChoice& choice, int16_t handle,
                      const std::string& target, const OverwriteRule& rule, bool mapNames,
                      const std::function<void(const std::string&)>& tell) {
    if (choice.batch()) return receiveBatch(desktop, choice, handle, target, rule, mapNames, tell);
    return receiveFile(desktop, choice, handle, target, rule, tell);
}

}  // namespace brisk::app
