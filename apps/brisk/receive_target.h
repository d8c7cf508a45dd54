// Where a received file goes. It is written under a temporary name in the target's folder
// and takes the target's name only once the transfer has succeeded, so a failed or
// cancelled receive never destroys a file that was there, nor leaves half a file under the
// target's name. An existing target is replaced only when the user says so (--force).
//
// The same rule serves every receive of the front end: one file named on the command line,
// or each file of a batch that arrives with its own name. Names are looked up and changed
// in the folders' descriptors and a link is never followed: a symbolic link in the folder
// is replaced (the link itself) only when it is the named target and --force is given; a
// file of a batch never replaces one. A received file never gets setuid, setgid or sticky.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace brisk::app {

struct OverwriteRule {
    bool force = false;        // an existing target is replaced
    bool keepPartial = false;  // what a failed receive got is kept, as TARGET.part
    bool preserveMode = false; // a file of a batch keeps the mode its sender gave it
};

// Why `target` may not be received into under `rule` (it exists, or it is a folder), as the
// user should read it; nullopt when it may.
std::optional<std::string> overwriteRefusal(const std::string& target, const OverwriteRule& rule);

class ReceiveTarget {
public:
    // Applies the rule and creates the temporary file; nullptr with `error` set when the
    // target is refused or the folder takes no file.
    static std::unique_ptr<ReceiveTarget> prepare(const std::string& target,
                                                  const OverwriteRule& rule, std::string& error);
    // A file already written at `temporary` (a file of a batch), to go to `target`.
    static std::unique_ptr<ReceiveTarget> adopt(const std::string& target,
                                                const std::string& temporary,
                                                const OverwriteRule& rule);
    ~ReceiveTarget();  // a temporary file neither committed nor kept is removed
    ReceiveTarget(const ReceiveTarget&) = delete;
    ReceiveTarget& operator=(const ReceiveTarget&) = delete;

    const std::string& target() const { return target_; }
    // The path the transfer writes to.
    const std::string& temporaryPath() const { return temporary_; }

    // The transfer succeeded: the file takes the target's name (an existing target is
    // replaced only under --force, and its permissions stay; a new file gets the user's
    // default, or under --preserve-mode a file of a batch its sender's). false with `error`
    // set; a refused file stays at its temporary path.
    bool commit(std::string& error);
    // The transfer failed: the temporary file is removed, or kept as TARGET.part under
    // --keep-partial. What to tell the user ("" when there is nothing to tell).
    std::string discard();
    // The temporary file stays where it is, for the user to collect.
    void keep() { done_ = true; }

private:
    ReceiveTarget(std::string target, std::string temporary, OverwriteRule rule, bool named);

    std::string target_;
    std::string temporary_;
    OverwriteRule rule_;
    bool named_;  // the target the user named, not a file of a batch
    bool done_ = false;
};

}  // namespace brisk::app
