// A dialog of the library as the console shows it in text: the progress dialog of a
// transfer ("XMODEM") or the countdown of a dial ("DIALING_DIALOG"), read from the dialog's
// window and its controls whenever they change.
#pragma once

#include <brisklane/platform.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace brisk::console {

class DialogView {
public:
    enum class Kind { Transfer, Dial, Other };
    static Kind kindOf(const std::string& templateName);

    DialogView(HWND dialog, Kind kind, uint64_t nowMicros);

    HWND dialog() const { return dialog_; }
    Kind kind() const { return kind_; }
    // Reads caption, visibility and control texts again; texts of controls that are gone
    // keep their last value, so that a dialog being destroyed still shows what it showed.
    void refresh();
    // A control of the dialog has a new text (the platform tells of each change): only that
    // item is read again.
    void controlChanged(int16_t id, const std::string& text);
    // The dialog has been on the screen and is now hidden or destroyed.
    bool closed() const;
    // Worth a line: on the screen with its texts filled in.
    bool ready() const;
    // The status text as of `nowMicros`.
    std::string text(uint64_t nowMicros) const;
    // Plain output: whether a line is due now (a change worth a line; progress at most once
    // a second; on closing, whatever was not yet shown).
    bool plainLineDue(uint64_t nowMicros, bool closing) const;
    void plainLineShown(uint64_t nowMicros);
    // A status line drawn in place: whether it is due now (something changed since it was
    // drawn, or a transfer's rate is a quarter of a second old).
    bool statusDue(uint64_t nowMicros) const;
    void statusDrawn(uint64_t nowMicros);
    // The direction, judged by the caption's ending: " Transmit" sends, " Receive" takes.
    bool transmitting() const;
    // The file the library was given.
    std::string path() const;
    // Whether the shown name must be worked out again: the path changed, or the names given
    // for paths did (`namesRevision` counts those), since the last showFileAs.
    bool nameStale(uint64_t namesRevision) const;
    // The file is shown under this name instead of the path the library was given, worked
    // out with the names of `namesRevision`.
    void showFileAs(const std::string& shown, uint64_t namesRevision);

private:
    const std::string& item(int16_t id) const;
    // Keeps a control's text, and the block count as a number.
    void store(int16_t id, const std::string& text);
    // After items were read: the file's size in blocks follows them.
    void itemsChanged();
    // After the retries item was read: the transfer's total follows it.
    void countRetries();
    std::string file() const;
    bool methodAgreed() const;
    long blocksDone() const;
    std::string transferText(uint64_t nowMicros) const;
    std::string dialText() const;
    // What a plain line must show whenever it changes: all but the block count.
    std::string essentials() const;

    HWND dialog_;
    Kind kind_;
    uint64_t openedAt_;
    std::string caption_;
    bool visible_ = false;
    bool everVisible_ = false;
    bool exists_ = true;
    std::map<int16_t, std::string> items_;
    long block_ = 0;  // the block item's number
    std::optional<long> totalBlocks_;  // transmit: the file's size in blocks
    std::string sizedFile_;            // the file totalBlocks_ was counted for
    std::string fileShown_;
    uint64_t pathRevision_ = 0;       // counts the reads that may have changed the path
    uint64_t namedPathRevision_ = 0;  // the path's and the names' revisions fileShown_ is of
    uint64_t namedNamesRevision_ = 0;
    long lastRetries_ = 0;   // the library's count as last read
    long retriesTotal_ = 0;  // every retry of the transfer
    std::string shownEssentials_;
    std::string shownBlock_;
    uint64_t shownAt_ = 0;
    bool everShown_ = false;
    // Counts the changes read, so that a view unchanged since it was shown costs nothing.
    uint64_t revision_ = 0;
    uint64_t shownRevision_ = 0;
    // Counts the changes that may have changed essentials(), so that a view whose block
    // count alone moved is not compared again.
    uint64_t essentialsRevision_ = 0;
    uint64_t shownEssentialsRevision_ = 0;
    uint64_t drawnRevision_ = 0;
    uint64_t drawnAt_ = 0;
    bool drawnOnce_ = false;
};

}  // namespace brisk::console
