#include "batch_target.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace brisk::app {

std::unique_ptr<BatchTarget> BatchTarget::prepare(const std::string& folder,
                                                  const OverwriteRule& rule, std::string& error) {
    std::string pattern = folder + "/.brisk-batch-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        error = "cannot write a file in " + folder + ": " + std::strerror(errno);
        return nullptr;
    }
    return std::unique_ptr<BatchTarget>(new BatchTarget(folder, pattern, rule));
}

BatchTarget::BatchTarget(std::string folder, std::string temporary, OverwriteRule rule)
    : folder_(std::move(folder)), temporary_(std::move(temporary)), rule_(rule) {}

BatchTarget::~BatchTarget() {
    if (done_) return;
    std::error_code ignored;
    std::filesystem::remove_all(temporary_, ignored);
}

// In name order, so that what the user is told does not depend on the folder's order.
std::vector<std::unique_ptr<ReceiveTarget>> BatchTarget::arrived() const {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(temporary_, ignored)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    std::vector<std::unique_ptr<ReceiveTarget>> targets;
    for (const std::string& name : names) {
        targets.push_back(
            ReceiveTarget::adopt(folder_ + "/" + name, temporary_ + "/" + name, rule_));
    }
    return targets;
}

bool BatchTarget::commit(std::vector<std::string>& errors) {
    done_ = true;
    for (const std::unique_ptr<ReceiveTarget>& target : arrived()) {
        std::string error;
        if (!target->commit(error)) {
            target->keep();
            errors.push_back(error);
        }
    }
    removeFolderIfEmpty();
    return errors.empty();
}

std::vector<std::string> BatchTarget::discard() {
    done_ = true;
    std::vector<std::string> told;
    for (const std::unique_ptr<ReceiveTarget>& target : arrived()) {
        if (std::string line = target->discard(); !line.empty()) told.push_back(std::move(line));
    }
    removeFolderIfEmpty();
    return told;
}

void BatchTarget::removeFolderIfEmpty() { rmdir(temporary_.c_str()); }

}  // namespace brisk::app
