// Where a received YMODEM batch goes. The library writes the batch into a fresh hidden
// folder inside DIR (so on DIR's file system); when the batch has succeeded, each file is
// moved into DIR by rename under the single-file rule of receive_target.h: an existing file
// of DIR is refused unless --force, and replaced only by a whole file. A failed batch leaves
// DIR as it was: what arrived is removed, or kept beside as NAME.part under --keep-partial.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "receive_target.h"

namespace brisk::app {

class BatchTarget {
public:
    // Creates the temporary folder; nullptr with `error` set when DIR takes none.
    static std::unique_ptr<BatchTarget> prepare(const std::string& folder,
                                                const OverwriteRule& rule, std::string& error);
    ~BatchTarget();  // a folder neither committed nor discarded is removed with its files
    BatchTarget(const BatchTarget&) = delete;
    BatchTarget& operator=(const BatchTarget&) = delete;

    // The folder the library receives the batch into.
    const std::string& temporaryFolder() const { return temporary_; }

    // The batch succeeded: every file takes its name in DIR. false with `errors` set when a
    // file was refused or could not be moved; such a file stays in the temporary folder.
    bool commit(std::vector<std::string>& errors);
    // The batch failed: what to tell the user, a line a file kept as NAME.part.
    std::vector<std::string> discard();

private:
    BatchTarget(std::string folder, std::string temporary, OverwriteRule rule);
    // Each file the library wrote, as a target in DIR with its temporary file.
    std::vector<std::unique_ptr<ReceiveTarget>> arrived() const;
    void removeFolderIfEmpty();

    std::string folder_;
    std::string temporary_;
    OverwriteRule rule_;
    bool done_ = false;
};

}  // namespace brisk::app
