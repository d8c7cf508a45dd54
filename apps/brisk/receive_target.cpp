#include "receive_target.h"

#include <fcntl.h>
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

// A folder, held open so that every name is looked up and changed in it, whatever its path
// comes to name meanwhile.
class Folder {
public:
    explicit Folder(const std::string& path)
        : fd_(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~Folder() {
        if (fd_ >= 0) close(fd_);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    bool opened() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // What `name` itself is (a link is not followed); false when nothing is there.
    bool look(const std::string& name, struct stat& info) const {
        return fstatat(fd_, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
    }

private:
    int fd_;
};

}  // namespace

std::optional<std::string> overwriteRefusal(const std::string& target, const OverwriteRule& rule) {
    if (target.empty() || target.back() == '/') return target + " names no file";
    struct stat info {};
    if (lstat(target.c_str(), &info) != 0) return std::nullopt;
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
    // mkstemp creates the file (O_EXCL): nothing planted under its name is followed.
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        error = "cannot write a file in " + folder + ": " + reason();
        return nullptr;
    }
    fchmod(fd, newFileMode());
    close(fd);
    return std::unique_ptr<ReceiveTarget>(new ReceiveTarget(target, name.data(), rule, true));
}

std::unique_ptr<ReceiveTarget> ReceiveTarget::adopt(const std::string& target,
                                                    const std::string& temporary,
                                                    const OverwriteRule& rule) {
    return std::unique_ptr<ReceiveTarget>(new ReceiveTarget(target, temporary, rule, false));
}

ReceiveTarget::ReceiveTarget(std::string target, std::string temporary, OverwriteRule rule,
                             bool named)
    : target_(std::move(target)), temporary_(std::move(temporary)), rule_(rule), named_(named) {}

ReceiveTarget::~ReceiveTarget() {
    if (!done_) unlink(temporary_.c_str());
}

bool ReceiveTarget::commit(std::string& error) {
    const Folder into(folderOf(target_));
    const Folder from(folderOf(temporary_));
    if (!into.opened() || !from.opened()) {
        error = "cannot name the received file " + target_ + ": " + reason();
        return false;
    }
    const std::string name = baseOf(target_);
    const std::string temporaryName = baseOf(temporary_);
    struct stat old {};
    const bool replacing = into.look(name, old);
    const std::string kept = "; what arrived is in " + temporary_;
    if (replacing && S_ISLNK(old.st_mode) && !(named_ && rule_.force)) {
        // A link a batch meets is never replaced: only the named target may be, on request.
        error = target_ + " is a symbolic link, which a received file does not replace" + kept;
        done_ = true;
        return false;
    }
    if (replacing && S_ISDIR(old.st_mode)) {
        error = target_ + " is a folder" + kept;
        done_ = true;
        return false;
    }
    if (replacing && !rule_.force) {
        // A file of a batch, or one that appeared while the file was on its way.
        error = target_ + " exists; --force replaces it" + kept;
        done_ = true;
        return false;
    }
    // The permissions: those of the regular file replaced, else the user's default; with
    // --preserve-mode a file of a batch keeps what its sender gave it. Never setuid, setgid
    // or sticky, and nothing read through a link.
    if (named_ || !rule_.preserveMode) {
        const mode_t mode = replacing && S_ISREG(old.st_mode) ? old.st_mode & 0777 : newFileMode();
        fchmodat(from.fd(), temporaryName.c_str(), mode, 0);
    }
    if (renameat(from.fd(), temporaryName.c_str(), into.fd(), name.c_str()) != 0) {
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
    const Folder into(folderOf(target_));
    const Folder from(folderOf(temporary_));
    struct stat there {};
    if (into.opened() && into.look(baseOf(part), there) && S_ISLNK(there.st_mode)) {
        unlink(temporary_.c_str());
        return "the part received is not kept: " + part + " is a symbolic link";
    }
    if (!into.opened() || !from.opened() ||
        renameat(from.fd(), baseOf(temporary_).c_str(), into.fd(), baseOf(part).c_str()) != 0) {
        unlink(temporary_.c_str());
        return "the part received could not be kept in " + part + ": " + reason();
    }
    return "the part received is kept in " + part;
}

}  // namespace brisk::app
