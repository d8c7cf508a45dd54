// Brisklane platform control for C++: choosing the clock, desktop and devices; what a test
// or a front end can inject (input, answers to message boxes, failures) and inspect
// (windows, controls, boxes shown, atoms and memory outstanding). It adds to the C face in
// <brisklane/platform_control.h> what needs C++: desktops of a program's own (a Desktop
// subclass), the headless desktop's records, and inspection that returns containers.
//
// A program that never calls platformStart gets, at its first platform call, the real
// clock, the desktop BRISK_DESKTOP names (headless when it names none: "headless",
// "console" or "x11") and COM1..COM4 on POSIX tty devices (/dev/ttyS0..3, or
// BRISK_COM1..BRISK_COM4 from the environment).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <brisklane/platform_control.h>

namespace brisk {

enum class ClockKind { Real = BRISK_CLOCK_REAL, Virtual = BRISK_CLOCK_VIRTUAL };

class Desktop;

struct PlatformConfig {
    ClockKind clock = ClockKind::Real;
    uint32_t virtualStart = 0;  // first GetTickCount of the virtual clock
    int16_t screenWidth = 640;
    int16_t screenHeight = 480;
    // The desktop that shows windows and boxes; nullptr gives the headless desktop.
    std::shared_ptr<Desktop> desktop;
};

// Starts a fresh system: every window, timer, atom, block, file, device and script of an
// earlier one is gone, and every registered module is loaded again (reset, then load entry).
BRISK_API void platformStart(const PlatformConfig& config);
// Ends the system: unloads modules (WEP), closes devices and files.
BRISK_API void platformStop();
BRISK_API const PlatformConfig& platformConfig();

// Virtual clock only: let `ms` milliseconds of virtual time pass, running what falls due
// (simulated lines, timers become due; no message is dispatched).
BRISK_API void advanceVirtualTime(uint32_t ms);
// Virtual time in microseconds since the system started (for byte timings).
BRISK_API uint64_t platformMicros();

// ---------------------------------------------------------------------------------------
// Desktop: what a user sees and answers. The headless desktop records and answers from a
// script; a console desktop prints and asks; the X11 desktop (x11_desktop.hpp) draws the
// windows on an X display. The platform calls these hooks.
// ---------------------------------------------------------------------------------------
struct MessageBoxRecord {
    HWND owner;
    std::string text;
    std::string caption;
    UINT style;
    int16_t answer;
    uint32_t shownAt;  // GetTickCount when the box came up
};

class BRISK_API Desktop {
public:
    virtual ~Desktop();
    // A box came up. Return the answer now (std::nullopt: keep pumping and ask again after
    // each pass of the box's loop, until an answer comes).
    virtual std::optional<int16_t> messageBoxShown(const MessageBoxRecord& box) = 0;
    virtual std::optional<int16_t> messageBoxPoll(const MessageBoxRecord& box) = 0;
    // Change notifications, for a desktop that draws. Default: nothing.
    virtual void windowChanged(HWND /*window*/) {}
    virtual void listLineAdded(HWND /*list*/, const std::string& /*line*/) {}
    // Called at each idle of the system, so that a console desktop can read its terminal.
    virtual void idle() {}
    // A box that another desktop holds up (in a window of its own), told to a desktop beside
    // it that shows what happens as well: once when it comes up (`answer` nullopt), once
    // with the answer the user gave there. Default: nothing.
    virtual void messageBoxElsewhere(const MessageBoxRecord& /*box*/,
                                     std::optional<int16_t> /*answer*/) {}
    // Whether idle() must come at least every 10 ms (1 ms of the virtual clock) for the
    // desktop to see its input and draw: true for one that polls in idle(). A desktop with
    // nothing to poll answers false; the system's waits then sleep until a timer, a line
    // event or a ready descriptor ends them, and a wait for a message until one can come.
    virtual bool needsIdleSteps() const { return true; }
};

// The headless desktop in force (nullptr when another desktop is in use).
class HeadlessDesktop;
BRISK_API HeadlessDesktop* headless();

struct ScriptedAnswer {
    int16_t answer;
    uint32_t holdMs = 0;  // virtual time the box stays up, pumping, before it answers
};

class BRISK_API HeadlessDesktop : public Desktop {
public:
    // Answers given to boxes in order; when the script is empty a box is answered with
    // IDOK, or IDNO for MB_YESNO, at once. A box held up (holdMs) pumps messages until its
    // time has passed; boxes shown meanwhile take the next answers.
    void scriptAnswer(ScriptedAnswer answer);
    void scriptAnswers(std::initializer_list<ScriptedAnswer> answers);
    const std::vector<MessageBoxRecord>& boxes() const;
    void clearBoxes();

    std::optional<int16_t> messageBoxShown(const MessageBoxRecord& box) override;
    std::optional<int16_t> messageBoxPoll(const MessageBoxRecord& box) override;
    // Its boxes are answered from their loops' passes; it has nothing to poll.
    bool needsIdleSteps() const override { return false; }

private:
    // A box held up by its scripted answer; boxes can be up inside one another's loops.
    struct HeldBox {
        const MessageBoxRecord* box;  // the platform's record of the box while it is up
        size_t index;                 // its record in boxes_, kNoRecord after clearBoxes
        uint32_t since;               // tick count when it came up
        uint32_t holdMs;
        int16_t answer;
    };
    static constexpr size_t kNoRecord = static_cast<size_t>(-1);
    int16_t answer(size_t index, int16_t value);

    std::vector<ScriptedAnswer> script_;
    std::vector<MessageBoxRecord> boxes_;
    size_t nextAnswer_ = 0;
    std::vector<HeldBox> held_;
};

// ---------------------------------------------------------------------------------------
// Input injection, as a user would give it. Each puts the input into the queue of the
// thread (taken by PeekMessage after posted messages, before timers), addressed as the real
// system would address it when it is taken: a key to the focus then, a mouse action to the
// window under the pointer or to the window holding the capture. Input that reaches no
// window, or a disabled one (the owner of a modal dialog or message box), is dropped.
// ---------------------------------------------------------------------------------------
// A key pressed and let go (WM_KEYDOWN and WM_KEYUP, or WM_SYSKEYDOWN and WM_SYSKEYUP with
// Alt) to the window with the focus. With no focus, to the active top-level window.
BRISK_API void injectKey(WPARAM virtualKey, bool alt = false);
// A click on a push button (WM_LBUTTONDOWN, WM_LBUTTONUP at its centre): the button takes
// the focus and sends BN_CLICKED to its parent as WM_COMMAND (wParam the id).
BRISK_API void injectClick(HWND button);
// A double-click on a line of a list box, scrolled into view first (down, up, double-click,
// up): the line is selected and LBN_DBLCLK goes to the parent (needs LBS_NOTIFY). Nothing
// for a line the list does not have.
BRISK_API void injectListDoubleClick(HWND list, int16_t line);
// The right mouse button pressed and let go in the client area of a window at (x, y); a
// child window at that point takes it.
BRISK_API void injectRightButton(HWND window, int16_t x, int16_t y);
// A mouse message as the user makes it at (x, y) of a window's client area, to the child
// there or to the window holding the capture: WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK,
// WM_MOUSEMOVE (wParam the buttons held, 1 the left one), WM_MOUSEWHEEL (wParam the
// distance turned, WHEEL_DELTA a notch up).
BRISK_API void injectMouse(HWND window, UINT message, WPARAM wParam, int16_t x, int16_t y);
// The user drags a window to a new place: WM_SYSCOMMAND SC_MOVE, whose default handling
// moves (and activates) the window.
BRISK_API void injectMove(HWND window, int16_t x, int16_t y);
// A key pressed in a list box (WM_KEYDOWN, WM_KEYUP to the list): with
// LBS_WANTKEYBOARDINPUT, WM_VKEYTOITEM to its parent first.
BRISK_API void injectListKey(HWND list, WPARAM virtualKey);

// ---------------------------------------------------------------------------------------
// Inspection
// ---------------------------------------------------------------------------------------
struct WindowInfo {
    HWND handle;
    HWND parent;            // the parent of a child window, the owner of a top-level one
    std::string className;  // as registered; dialogs are of the class "#32770"
    std::string text;       // an SS_ICON static: the icon's name ("#<n>" for a number)
    DWORD style;
    int16_t id;
    RECT rect;  // screen coordinates
    bool visible;  // the window and all its parents are shown
    bool enabled;
    HICON icon;  // an SS_ICON static: the icon it shows (0 when its name names none)
    // What the window's class was registered with.
    HICON classIcon;
    HCURSOR classCursor;
    HBRUSH classBackground;
};

// Top-level windows in creation order; children in z-order (the tab order).
BRISK_API std::vector<HWND> topLevelWindows();
BRISK_API std::vector<HWND> childWindows(HWND parent);
BRISK_API std::optional<WindowInfo> windowInfo(HWND window);
BRISK_API std::vector<std::string> listLines(HWND list);
BRISK_API LRESULT listHorizontalExtent(HWND list);
// Where a list box stands: the selected line (-1 none), the caret's line, the first line in
// view and the pixels scrolled sideways; nullopt for no such window.
struct ListView {
    int32_t selection, caret, top, left;
};
BRISK_API std::optional<ListView> listView(HWND list);
BRISK_API HCURSOR currentCursor();
// "arrow", "ibeam", "wait", "cross", "uparrow"; "none" for 0; "" for no system cursor.
BRISK_API std::string cursorName(HCURSOR cursor);
// Timers in force: (window, id, period).
struct TimerInfo {
    HWND window;
    UINT id;
    UINT periodMs;
};
BRISK_API std::vector<TimerInfo> activeTimers();
// The dialog template a dialog was made from ("" for other windows).
BRISK_API std::string dialogTemplateName(HWND dialog);

struct AtomInfo {
    ATOM atom;
    std::string name;
    int16_t references;
};
BRISK_API std::vector<AtomInfo> outstandingAtoms();
struct BlockInfo {
    HGLOBAL handle;
    UINT flags;
    DWORD size;
    int16_t locks;
};
BRISK_API std::vector<BlockInfo> outstandingBlocks();

// ---------------------------------------------------------------------------------------
// Failure injection. Each switch makes the next `count` calls of that service fail (or,
// with count < 0, every call until reset). Cleared by platformStart.
// ---------------------------------------------------------------------------------------
enum class Fault {
    AddAtom = BRISK_FAULT_ADD_ATOM,
    GlobalAlloc = BRISK_FAULT_GLOBAL_ALLOC,
    GlobalLock = BRISK_FAULT_GLOBAL_LOCK,
    CreateWindow = BRISK_FAULT_CREATE_WINDOW,
    CreateDialog = BRISK_FAULT_CREATE_DIALOG,  // DialogBox and CreateDialog
    RegisterClass = BRISK_FAULT_REGISTER_CLASS,
    FileOpen = BRISK_FAULT_FILE_OPEN,      // _lopen
    FileCreate = BRISK_FAULT_FILE_CREATE,    // _lcreat
    FileRead = BRISK_FAULT_FILE_READ,
    FileWrite = BRISK_FAULT_FILE_WRITE,
    FileSeek = BRISK_FAULT_FILE_SEEK,
    FileClose = BRISK_FAULT_FILE_CLOSE,
};
BRISK_API void injectFault(Fault fault, int count = 1);
// Lets the first `skip` calls succeed, then fails `count` calls.
BRISK_API void injectFaultAfter(Fault fault, int skip, int count = 1);
BRISK_API void clearFaults();

// ---------------------------------------------------------------------------------------
// I/O space. Simulated (the default under the virtual clock): 64 K bytes, all 0xFF at the
// start. Real (the default under the real clock): the ports named by BRISK_IOPORTS or
// nameIoPorts go to the hardware (ioperm for each range, else /dev/port; refused: 0xFF),
// every other port is answered by the simulated space.
// ---------------------------------------------------------------------------------------
enum class IoSpaceKind { Simulated = BRISK_IO_SIMULATED, Real = BRISK_IO_REAL };
BRISK_API void setIoSpace(IoSpaceKind kind);
// Names more real ports ("0x3f8-0x3ff,0x2f8"); false with `error`, nothing named, for a
// text that is not such a list. Named until the platform starts again.
BRISK_API bool nameIoPorts(const std::string& ranges, std::string& error);
// The first time the real space answered an unnamed port from the simulated one (or
// BRISK_IOPORTS could not be read), a line saying so, for the monitor; "" after it is taken.
BRISK_API std::string takeIoSpaceNote();
BRISK_API void ioSpaceSet(WORD address, BYTE value);  // what the next _inp of the address reads
BRISK_API BYTE ioSpaceGet(WORD address);              // what the last _outp wrote there
struct IoAccess {
    bool write;
    WORD address;
    BYTE value;
};
BRISK_API const std::vector<IoAccess>& ioAccesses();

}  // namespace brisk
