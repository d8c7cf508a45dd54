// A line typed on brisk term's status line: the answer to a prompt (a new line setting, a
// file name). Keys edit it as a shell's line does: Backspace (DEL or Ctrl-H) takes the last
// character back, Ctrl-U the whole line, Tab completes a path when `paths` is set, Enter
// gives the line, Esc (or Ctrl-C) gives up.
#pragma once

#include <optional>
#include <string>

namespace brisk::app {

class LineEntry {
public:
    enum class Outcome { Editing, Entered, Abandoned };

    LineEntry(std::string prompt, bool paths) : prompt_(std::move(prompt)), paths_(paths) {}

    Outcome key(char c);
    const std::string& text() const { return text_; }
    // The prompt and what is typed so far, as the status line shows it.
    std::string shown() const { return prompt_ + text_; }

private:
    void complete();

    std::string prompt_;
    bool paths_;
    std::string text_;
};

// The longest completion of `typed` as a path: a file or folder name that starts with its
// last part (a folder's gets a '/'); `typed` itself when none or several differ at once.
std::string completePath(const std::string& typed);

}  // namespace brisk::app
