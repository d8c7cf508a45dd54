#include "receive_target.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace brisk::app {

namespace {

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string reason() { return std::strerror(errno); }

// The mode a new file gets from the user's umask.
mode_t newFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

std::optional<std::string> overwriteRefusal(const std::string& target, const OverwriteRule& rule) {
    if (target.empty() || target.back() == '/') return target + " names no file";
    struct stat info {};
    if (stat(target.c_str(), &info) != 0) return std::nullopt;
    if (S_ISDIR(info.st_mode)) return target + " is a folder";
    if (!rule.force) return target + " exists; --force replaces it";
    return std::nullopt;
}

std::unique_ptr<ReceiveTarget> ReceiveTarget::prepare(const std::string& target,
                                                      const OverwriteRule& rule,
                                                      std::string& error) {
    if (const std::optional<std::string> refusal = overwriteRefusal(target, rule)) {
        error = *refusal;
        return nullptr;
    }
    const std::string folder = folderOf(target);
    std::string pattern = folder + "/." + baseOf(target) + ".brisk-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        error = "cannot write a file in " + folder + ": " + reason();
        return nullptr;
    }
    fchmod(fd, newFileMode());
    close(fd);
    return std::unique_ptr<ReceiveTarget>(new ReceiveTarget(target, name.data(), rule));
}

ReceiveTarget::ReceiveTarget(std::string target, std::string temporary, OverwriteRule rule)
    : target_(std::move(target)), temporary_(std::move(temporary)), rule_(rule) {}

ReceiveTarget::~ReceiveTarget() {
    if (!done_) unlink(temporary_.c_str());
}

bool ReceiveTarget::commit(std::string& error) {
    struct stat old {};
    const bool replacing = stat(target_.c_str(), &old) == 0;
    if (replacing && !rule_.force) {
        // It appeared while the file was on its way.
        error = target_ + " appeared during the transfer; what arrived is in " + temporary_;
        done_ = true;
        return false;
    }
    if (replacing) chmod(temporary_.c_str(), old.st_mode & 07777);
    if (rename(temporary_.c_str(), target_.c_str()) != 0) {
        error = "cannot name the received file " + target_ + ": " + reason();
        return false;
    }
    done_ = true;
    return true;
}

std::string ReceiveTarget::discard() {
    if (done_) return {};
    done_ = true;
    if (!rule_.keepPartial) {
        unlink(temporary_.c_str());
        return {};
    }
    const std::string part = target_ + ".part";
    if (rename(temporary_.c_str(), part.c_str()) != 0) {
        unlink(temporary_.c_str());
        return "the part received could not be kept in " + part + ": " + reason();
    }
    return "the part received is kept in " + part;
}

}  // namespace brisk::app
