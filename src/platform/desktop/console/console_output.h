// The console desktop's output: whole lines, and on a terminal one status line below them
// that is redrawn in place and kept at the bottom while other lines are printed. A question
// takes the status line's place while it is open: the status is kept, not drawn, until the
// answer.
#pragma once

#include <string>
#include <string_view>

namespace brisk::console {

class ConsoleOutput {
public:
    ConsoleOutput(int fd, bool statusInPlace);

    // A line of its own (the newline is added); a status line in place is drawn again below.
    void line(std::string_view text);
    // Shows `text` as the status line: in place on a terminal, else as a line of its own.
    void status(std::string_view text);
    // The status line stays as it is and the next output starts below it.
    void endStatus();
    // Asks `question` on the bottom line (on a terminal the cursor waits after it); the
    // status line comes back when `answered` has written the answer.
    void ask(std::string_view question);
    void answered(std::string_view answer);
    bool statusInPlace() const { return inPlace_; }

private:
    void write(std::string_view bytes);
    void clearStatus();
    void drawStatus();
    std::string fitted(std::string_view text) const;

    int fd_;
    bool inPlace_;
    std::string status_;    // the status line ("" for none)
    std::string question_;  // the question on the bottom line ("" for none)
};

}  // namespace brisk::console
