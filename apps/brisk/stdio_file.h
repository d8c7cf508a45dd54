// Standard input sent as a file, and a file received onto standard output, as lrzsz's
// "-" has them: the bytes pass through a file of their own in a fresh temporary folder
// (named as the sender should name it), removed when the object goes.
#pragma once

#include <memory>
#include <string>

namespace brisk::app {

class StdioFile {
public:
    // A folder for the file `name`; nullptr with `error` set when none can be made.
    static std::unique_ptr<StdioFile> create(const std::string& name, std::string& error);
    ~StdioFile();
    StdioFile(const StdioFile&) = delete;
    StdioFile& operator=(const StdioFile&) = delete;

    const std::string& path() const { return path_; }
    // Standard input, to its end, into the file; false with `error` set.
    bool fillFromStdin(std::string& error);
    // The file onto standard output; false with `error` set.
    bool copyToStdout(std::string& error);

private:
    StdioFile(std::string folder, std::string path) : folder_(std::move(folder)), path_(std::move(path)) {}

    std::string folder_;
    std::string path_;
};

}  // namespace brisk::app
