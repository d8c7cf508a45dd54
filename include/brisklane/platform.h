// Brisklane platform: the windowing, messaging, dialog, DDE, memory, time, file and
// I/O-port services that the serial library and its clients share.
//
// The names, numbers and widths are those of the classic 16-bit Windows API, declared here
// by us for what the library and its clients need. One process is one "system": every window
// of the process is in one table, atoms and global memory are process-wide, and all of it
// belongs to the one thread that uses it (there are no locks).
//
// Summary
//   windows      RegisterClass CreateWindow DestroyWindow FindWindow IsWindow ShowWindow
//                UpdateWindow IsWindowVisible GetWindowRect GetClientRect SetWindowPos
//                MoveWindow SetWindowText GetWindowText GetWindowTextLength GetParent
//                GetDlgCtrlID EnableWindow IsWindowEnabled GetSystemMetrics
//   messages     SendMessage PostMessage PeekMessage GetMessage TranslateMessage
//                DispatchMessage PostQuitMessage DefWindowProc IsDialogMessage
//   timers       SetTimer KillTimer
//   dialogs      DialogBox CreateDialog EndDialog GetDlgItem SetDlgItemText SetDlgItemInt
//                GetDlgItemText GetDlgItemInt DefDlgProc (internal)
//   input, gdi   SetFocus GetFocus SetCapture ReleaseCapture GetCapture LoadCursor SetCursor
//                LoadIcon GetStockObject GetDC ReleaseDC GetTextExtent
//   boxes        MessageBox
//   atoms        GlobalAddAtom GlobalDeleteAtom GlobalFindAtom GlobalGetAtomName
//   memory       GlobalAlloc GlobalLock GlobalUnlock GlobalFree GlobalSize
//   time, idle   GetTickCount SystemIdle SystemIdleUntil
//   files        _lopen _lcreat _lread _lwrite _llseek _lclose
//   I/O ports    _inp _outp
//   modules      RegisterModule (a library registers its load entry, WEP and resources)
//
// Failure results follow the classic API: 0 for a handle that could not be made, -1
// (HFILE_ERROR) for the file functions. What a test can inject or inspect is in
// <brisklane/platform_control.h>.
#pragma once

#include <cstdint>

// ---------------------------------------------------------------------------------------
// Types and widths
// ---------------------------------------------------------------------------------------
using BOOL = int16_t;
using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = uint16_t;
using LONG = int32_t;
using WPARAM = uint16_t;
using LPARAM = int32_t;
using LRESULT = int32_t;

using HWND = uint16_t;       // 0 is none; HWND_BROADCAST addresses every top-level window
using HINSTANCE = uint16_t;  // module instance
using HGLOBAL = uint16_t;    // global memory block
using ATOM = uint16_t;       // 0xC000..0xFFFF, reference counted
using HDC = uint16_t;
using HICON = uint16_t;
using HCURSOR = uint16_t;
using HBRUSH = uint16_t;
using HMENU = uint16_t;
using HGDIOBJ = uint16_t;
using HFILE = int16_t;       // HFILE_ERROR on failure

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;
constexpr HWND HWND_BROADCAST = 0xFFFF;
constexpr HFILE HFILE_ERROR = -1;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using DLGPROC = BOOL (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT, DWORD);

struct POINT {
    int16_t x;
    int16_t y;
};

struct RECT {
    int16_t left;
    int16_t top;
    int16_t right;
    int16_t bottom;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

struct WNDCLASS {
    UINT style;
    WNDPROC lpfnWndProc;
    int16_t cbClsExtra;
    int16_t cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    const char* lpszMenuName;
    const char* lpszClassName;
};

constexpr WORD LOWORD(DWORD v) { return static_cast<WORD>(v & 0xFFFF); }
constexpr WORD HIWORD(DWORD v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
constexpr LPARAM MAKELPARAM(WORD low, WORD high) {
    return static_cast<LPARAM>(static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16));
}
// A resource name given as a small integer, as MAKEINTRESOURCE does.
inline const char* MAKEINTRESOURCE(WORD id) {
    return reinterpret_cast<const char*>(static_cast<uintptr_t>(id));
}

// ---------------------------------------------------------------------------------------
// Message numbers
// ---------------------------------------------------------------------------------------
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_VKEYTOITEM = 0x002E;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_SYSCHAR = 0x0106;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_DDE_INITIATE = 0x03E0;
constexpr UINT WM_DDE_TERMINATE = 0x03E1;
constexpr UINT WM_DDE_ADVISE = 0x03E2;
constexpr UINT WM_DDE_UNADVISE = 0x03E3;
constexpr UINT WM_DDE_ACK = 0x03E4;
constexpr UINT WM_DDE_DATA = 0x03E5;
constexpr UINT WM_DDE_REQUEST = 0x03E6;
constexpr UINT WM_DDE_POKE = 0x03E7;
constexpr UINT WM_DDE_EXECUTE = 0x03E8;
constexpr UINT WM_USER = 0x0400;

// SC_ values of WM_SYSCOMMAND
constexpr WPARAM SC_MOVE = 0xF010;  // lParam: the new position of the window (x, y)
constexpr WPARAM SC_CLOSE = 0xF060;

// ---------------------------------------------------------------------------------------
// Window styles, show commands, positioning, metrics
// ---------------------------------------------------------------------------------------
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;

constexpr int16_t CW_USEDEFAULT = static_cast<int16_t>(0x8000);

constexpr int16_t SW_HIDE = 0;
constexpr int16_t SW_SHOWNORMAL = 1;
constexpr int16_t SW_SHOW = 5;

constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;

constexpr int16_t SM_CXSCREEN = 0;
constexpr int16_t SM_CYSCREEN = 1;

// Dialog styles
constexpr DWORD DS_SETFONT = 0x0040;
constexpr DWORD DS_MODALFRAME = 0x0080;
constexpr DWORD DS_NOIDLEMSG = 0x0100;

// Static control styles
constexpr DWORD SS_LEFT = 0x0000;
constexpr DWORD SS_CENTER = 0x0001;
constexpr DWORD SS_RIGHT = 0x0002;
constexpr DWORD SS_ICON = 0x0003;
constexpr DWORD SS_GRAYFRAME = 0x0008;

// Button styles and notifications
constexpr DWORD BS_PUSHBUTTON = 0x0000;
constexpr DWORD BS_DEFPUSHBUTTON = 0x0001;
constexpr WORD BN_CLICKED = 0;

// List box styles, messages, notifications and results
constexpr DWORD LBS_NOTIFY = 0x0001;
constexpr DWORD LBS_SORT = 0x0002;
constexpr DWORD LBS_NOINTEGRALHEIGHT = 0x0100;
constexpr DWORD LBS_WANTKEYBOARDINPUT = 0x0400;
constexpr DWORD LBS_HASSTRINGS = 0x0040;
constexpr UINT LB_ADDSTRING = WM_USER + 1;
constexpr UINT LB_RESETCONTENT = WM_USER + 5;
constexpr UINT LB_GETTEXT = WM_USER + 10;
constexpr UINT LB_GETTEXTLEN = WM_USER + 11;
constexpr UINT LB_GETCOUNT = WM_USER + 12;
constexpr UINT LB_SETHORIZONTALEXTENT = WM_USER + 21;
constexpr UINT LB_GETHORIZONTALEXTENT = WM_USER + 20;
constexpr WORD LBN_SELCHANGE = 1;
constexpr WORD LBN_DBLCLK = 2;
constexpr LRESULT LB_ERR = -1;
constexpr LRESULT LB_ERRSPACE = -2;
// Lines a list box holds; LB_ADDSTRING past this fails with LB_ERRSPACE and keeps nothing.
constexpr int32_t LB_MAXLINES = 32767;
// LB_ADDSTRING (lParam FarPointer of the text) gives the new line's index, appended unless
// LBS_SORT (then in order, ignoring case). LB_GETTEXT (wParam the line, lParam FarPointer
// of a buffer of LB_GETTEXTLEN + 1 bytes) gives the length, LB_ERR for no such line.
// A click selects a line (LBN_SELCHANGE with LBS_NOTIFY), a double-click sends LBN_DBLCLK
// with LBS_NOTIFY, as WM_COMMAND (wParam the id, lParam MAKELPARAM(list, code)) to the
// parent. With LBS_WANTKEYBOARDINPUT a WM_KEYDOWN first sends WM_VKEYTOITEM (wParam the key,
// lParam MAKELPARAM(list, caret line)) to the parent, whose answer decides: -2 the parent
// did everything, -1 the list does what the key does (VK_UP, VK_DOWN, VK_HOME, VK_END move
// the caret and the selection), 0 or more the caret goes to that line first.

// Dialog command ids and message-box answers
constexpr int16_t IDOK = 1;
constexpr int16_t IDCANCEL = 2;
constexpr int16_t IDABORT = 3;
constexpr int16_t IDRETRY = 4;
constexpr int16_t IDIGNORE = 5;
constexpr int16_t IDYES = 6;
constexpr int16_t IDNO = 7;

// Message-box styles
constexpr UINT MB_OK = 0x0000;
constexpr UINT MB_OKCANCEL = 0x0001;
constexpr UINT MB_YESNO = 0x0004;
constexpr UINT MB_TYPEMASK = 0x000F;
constexpr UINT MB_ICONHAND = 0x0010;
constexpr UINT MB_ICONQUESTION = 0x0020;
constexpr UINT MB_ICONEXCLAMATION = 0x0030;
constexpr UINT MB_ICONASTERISK = 0x0040;
constexpr UINT MB_ICONMASK = 0x00F0;

// Virtual keys
constexpr WPARAM VK_BACK = 0x08;
constexpr WPARAM VK_TAB = 0x09;
constexpr WPARAM VK_RETURN = 0x0D;
constexpr WPARAM VK_ESCAPE = 0x1B;
constexpr WPARAM VK_SPACE = 0x20;
constexpr WPARAM VK_END = 0x23;
constexpr WPARAM VK_HOME = 0x24;
constexpr WPARAM VK_UP = 0x26;
constexpr WPARAM VK_DOWN = 0x28;
constexpr WPARAM VK_F1 = 0x70;
constexpr WPARAM VK_F4 = 0x73;
constexpr WPARAM VK_F14 = 0x7D;

// Cursors, stock objects
inline const char* const IDC_ARROW = MAKEINTRESOURCE(32512);
inline const char* const IDC_WAIT = MAKEINTRESOURCE(32514);
inline const char* const IDI_APPLICATION = MAKEINTRESOURCE(32512);
constexpr int16_t WHITE_BRUSH = 0;
constexpr int16_t LTGRAY_BRUSH = 1;
constexpr int16_t GRAY_BRUSH = 2;
constexpr int16_t SYSTEM_FONT = 13;

// PeekMessage
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

// Global memory flags
constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GMEM_DDESHARE = 0x2000;

// File functions
constexpr int16_t OF_READ = 0x0000;
constexpr int16_t OF_WRITE = 0x0001;
constexpr int16_t OF_READWRITE = 0x0002;
constexpr int16_t FILE_ATTR_NORMAL = 0;
constexpr int16_t SEEK_FROM_START = 0;
constexpr int16_t SEEK_FROM_CURRENT = 1;
constexpr int16_t SEEK_FROM_END = 2;

// ---------------------------------------------------------------------------------------
// Windows
// ---------------------------------------------------------------------------------------
// RegisterClass: the class atom, or 0 when a class of that name exists or the class table
// refuses it. Class names compare without regard to case. "button", "static" and
// "listbox" are predefined.
ATOM RegisterClass(const WNDCLASS* wc);
BOOL UnregisterClass(const char* className, HINSTANCE instance);

// CreateWindow: sends WM_CREATE before it returns (lParam FarPointer(createParam), 0 when
// there is none); a WM_CREATE result of -1 destroys the window and gives 0. WS_VISIBLE shows
// the window after WM_CREATE (a top-level window is then activated). A child (WS_CHILD)
// takes `menuOrId` as its control id; for a top-level window `parent` is its owner.
// CW_USEDEFAULT as x puts a top-level window at 0,0, as width gives it three quarters of
// the screen. 0 when the class is unknown, the parent is not a window, or creation is made
// to fail.
HWND CreateWindow(const char* className, const char* title, DWORD style, int16_t x,
                  int16_t y, int16_t width, int16_t height, HWND parent, HMENU menuOrId,
                  HINSTANCE instance, void* createParam);
// Destroys the windows it owns first, then sends WM_DESTROY to the window, destroys its
// children (each gets WM_DESTROY in turn), sends WM_NCDESTROY; then its handle is invalid.
// Its timers, its posted messages and its input die with it; the focus, activation and
// capture it held move on (activation to its owner, else the topmost visible window).
BOOL DestroyWindow(HWND window);
// Finds a top-level window by class (title nullptr: any title) across the whole process.
HWND FindWindow(const char* className, const char* title);
BOOL IsWindow(HWND window);
BOOL ShowWindow(HWND window, int16_t command);  // previous visibility
void UpdateWindow(HWND window);
BOOL IsWindowVisible(HWND window);
void GetWindowRect(HWND window, RECT* rect);  // screen coordinates
void GetClientRect(HWND window, RECT* rect);
BOOL SetWindowPos(HWND window, HWND insertAfter, int16_t x, int16_t y, int16_t cx,
                  int16_t cy, UINT flags);
void MoveWindow(HWND window, int16_t x, int16_t y, int16_t width, int16_t height,
                BOOL repaint);
void SetWindowText(HWND window, const char* text);
int16_t GetWindowText(HWND window, char* buffer, int16_t size);
int16_t GetWindowTextLength(HWND window);
HWND GetParent(HWND window);
int16_t GetDlgCtrlID(HWND window);
BOOL EnableWindow(HWND window, BOOL enable);  // previous disabled state
BOOL IsWindowEnabled(HWND window);
int16_t GetSystemMetrics(int16_t index);

// ---------------------------------------------------------------------------------------
// Messages
// ---------------------------------------------------------------------------------------
// Calls the receiver's procedure before it returns. To HWND_BROADCAST it reaches every
// top-level window in turn (in creation order, hidden ones too; not child windows), so that
// answers the receivers send back are handled before it returns; then it returns 0. To a
// window that does not exist: 0.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Queues; 0 (FALSE) for a window that does not exist. A message posted to a window that is
// destroyed before it is taken is dropped. To HWND_BROADCAST: one to every top-level window.
BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Posted messages first (FIFO), then WM_QUIT when PostQuitMessage asked for it, then
// input, then one WM_TIMER for a due timer (a timer that came due several times yields one).
// `window` 0: any window of the thread, else that window and its children (WM_QUIT then
// never); filterMin and filterMax 0: every message, else only those from min to max.
BOOL PeekMessage(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT remove);
// Waits (SystemIdle while the queue is empty) for a message; FALSE when it is WM_QUIT.
BOOL GetMessage(MSG* msg, HWND window, UINT filterMin, UINT filterMax);
// Posts WM_CHAR (WM_SYSCHAR with Alt) for a key that makes a character (letters as lower
// case, digits, Space, Enter, Escape, Tab, Backspace); TRUE when it did.
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
void PostQuitMessage(int16_t exitCode);
// Default handling: WM_SYSKEYDOWN with VK_F4 (Alt+F4) sends WM_SYSCOMMAND SC_CLOSE to the
// top-level window, whose default handling sends WM_CLOSE, whose default handling destroys
// the window; SC_MOVE moves the window. WM_SETTEXT, WM_GETTEXT, WM_GETTEXTLENGTH keep the
// window text; an activated window takes the focus; WM_VKEYTOITEM gives -1; the rest 0.
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Dialog keyboard handling for a modeless dialog: Enter presses the push button that has
// the focus, else the default push button (IDOK when there is none); Escape sends
// IDCANCEL; Tab moves the focus to the next WS_TABSTOP control. Every message for the
// dialog or its controls is handled (dispatched) here: TRUE; FALSE for other messages.
BOOL IsDialogMessage(HWND dialog, MSG* msg);

// Far pointers. A 16-bit program passed a text or a buffer in lParam as a 32-bit far
// pointer (WM_SETTEXT, WM_GETTEXT, WM_CREATE, LB_ADDSTRING, LB_GETTEXT). An address of this
// process does not fit in 32 bits, so FarPointer stands for it with a 32-bit token and the
// receiver turns the token back with FarPointerAddress. The platform keeps the 4096 most
// recent tokens, enough for every message in flight.
LPARAM FarPointer(const void* address);      // 0 for nullptr
void* FarPointerAddress(LPARAM farPointer);  // nullptr for 0 or a token no longer kept

// ---------------------------------------------------------------------------------------
// Timers
// ---------------------------------------------------------------------------------------
// WM_TIMER (wParam the id, lParam 0) is generated when the timer is due and the queue holds
// nothing else; missed ticks are not queued up, and the ticks keep their cadence (due every
// `milliseconds` from SetTimer, however late one was taken). Setting an existing id
// restarts it. With a TIMERPROC, DispatchMessage of the tick calls it instead of the window
// procedure. Returns the id, or 0 when the window does not exist.
UINT SetTimer(HWND window, UINT id, UINT milliseconds, TIMERPROC proc);
BOOL KillTimer(HWND window, UINT id);

// ---------------------------------------------------------------------------------------
// Dialogs (templates are registered by a module, see RegisterDialogTemplate)
// ---------------------------------------------------------------------------------------
// Both build the dialog from the template and send WM_INITDIALOG (wParam the first
// WS_TABSTOP control) inside the call: when the procedure returns TRUE the focus goes to that
// control, when FALSE it stays where the procedure put it. A template with WS_VISIBLE is
// shown after WM_INITDIALOG. A dialog procedure that returns FALSE leaves the message to
// default dialog handling (WM_CLOSE posts WM_COMMAND IDCANCEL).
// Modal: the owner is disabled while the dialog, shown with or without WS_VISIBLE, runs its
// own message loop with dialog keyboard handling (timers and other windows keep running);
// returns the EndDialog value
// once the dialog is destroyed, 0 when the dialog was destroyed without EndDialog, -1 when
// it cannot be made. A WM_QUIT taken by the loop is posted again when it ends.
int16_t DialogBox(HINSTANCE instance, const char* templateName, HWND owner, DLGPROC proc);
// Modeless: returns the dialog, 0 when it cannot be made. WM_INITDIALOG runs inside.
HWND CreateDialog(HINSTANCE instance, const char* templateName, HWND owner, DLGPROC proc);
// Ends a modal dialog's loop with `result` and hides the dialog (a modeless one stays until
// DestroyWindow).
void EndDialog(HWND dialog, int16_t result);
HWND GetDlgItem(HWND dialog, int16_t id);
void SetDlgItemText(HWND dialog, int16_t id, const char* text);
void SetDlgItemInt(HWND dialog, int16_t id, UINT value, BOOL isSigned);
int16_t GetDlgItemText(HWND dialog, int16_t id, char* buffer, int16_t size);
UINT GetDlgItemInt(HWND dialog, int16_t id, BOOL* translated, BOOL isSigned);

// ---------------------------------------------------------------------------------------
// Input, cursor, icons, drawing metrics
// ---------------------------------------------------------------------------------------
HWND SetFocus(HWND window);  // previous focus
HWND GetFocus();
HWND SetCapture(HWND window);  // previous capture
void ReleaseCapture();
HWND GetCapture();
HCURSOR LoadCursor(HINSTANCE instance, const char* name);  // instance 0: system cursors
HCURSOR SetCursor(HCURSOR cursor);                          // previous cursor
HICON LoadIcon(HINSTANCE instance, const char* name);
HGDIOBJ GetStockObject(int16_t object);
HDC GetDC(HWND window);
int16_t ReleaseDC(HWND window, HDC dc);
// The System font has a fixed metric: every character is 8 pixels wide and 16 high.
// Low word the width, high word the height.
DWORD GetTextExtent(HDC dc, const char* text, int16_t count);

// ---------------------------------------------------------------------------------------
// Message boxes
// ---------------------------------------------------------------------------------------
// Modal: the owner's top-level window is disabled and messages are pumped (timers keep
// running) while the desktop holds the box up; the answer comes from the desktop (a script
// in tests, the user on a console). A null caption is shown as "Error". A WM_QUIT taken
// while the box is up is posted again when it closes.
int16_t MessageBox(HWND owner, const char* text, const char* caption, UINT style);

// ---------------------------------------------------------------------------------------
// Atoms and global memory
// ---------------------------------------------------------------------------------------
ATOM GlobalAddAtom(const char* name);  // 0 on failure; adding an existing name counts up
ATOM GlobalDeleteAtom(ATOM atom);      // 0 when done; the atom itself when it was not found
ATOM GlobalFindAtom(const char* name);
UINT GlobalGetAtomName(ATOM atom, char* buffer, int16_t size);
HGLOBAL GlobalAlloc(UINT flags, DWORD bytes);  // 0 on failure
void* GlobalLock(HGLOBAL block);               // nullptr for a handle that is not a block
BOOL GlobalUnlock(HGLOBAL block);
HGLOBAL GlobalFree(HGLOBAL block);  // 0 when freed; the handle when it was not a block
DWORD GlobalSize(HGLOBAL block);

// ---------------------------------------------------------------------------------------
// Time and idle
// ---------------------------------------------------------------------------------------
// Milliseconds since the system started, 32 bits, wrapping. Under the virtual clock every
// reading advances time by a small quantum, so that a loop that only reads the clock ends.
// A loop that reads nothing but the clock does not spin: after a few readings of the same
// tick in a row the next one sleeps until the tick changes.
DWORD GetTickCount();
// Tell the system the task is idle. It sleeps in the kernel until a timer falls due, a
// simulated line has an event or a device has data or room, whichever comes first; the real
// clock at most 10 ms, the virtual clock at most 1 ms. What woke it is taken at once.
void SystemIdle();
// The same for a wait that ends when the tick count reaches `deadline`: it never sleeps
// past that tick, and under the virtual clock it jumps straight to the earlier of the two.
// A deadline already reached makes it return at once.
void SystemIdleUntil(DWORD deadline);

// ---------------------------------------------------------------------------------------
// Files (HFILE_ERROR on failure; _lread short at the end of the file)
// ---------------------------------------------------------------------------------------
HFILE _lopen(const char* path, int16_t mode);
HFILE _lcreat(const char* path, int16_t attributes);  // an existing file is emptied
UINT _lread(HFILE file, void* buffer, UINT count);    // 0xFFFF on failure
UINT _lwrite(HFILE file, const void* buffer, UINT count);  // 0xFFFF on failure
LONG _llseek(HFILE file, LONG offset, int16_t origin);     // new position, -1 on failure
HFILE _lclose(HFILE file);                                 // 0, or HFILE_ERROR

// ---------------------------------------------------------------------------------------
// I/O ports: one 8-bit access at a 16-bit address. Where the access is refused a read
// gives 0xFF and a write does nothing.
// ---------------------------------------------------------------------------------------
BYTE _inp(WORD address);
void _outp(WORD address, BYTE value);

// ---------------------------------------------------------------------------------------
// Modules and resources
// ---------------------------------------------------------------------------------------
using ModuleLoadProc = int16_t (*)(HINSTANCE instance);  // the load entry; returns 1
using ModuleUnloadProc = int16_t (*)(int16_t reason);    // WEP; returns 1
using ModuleResetProc = void (*)();  // puts the module's data back to its values at load

// A library registers itself when its code is mapped into the process. The platform gives it
// an instance handle, calls `reset` and then `load` with that handle, and calls `unload`
// when the platform shuts down or a test reloads modules. Returns the instance handle.
HINSTANCE RegisterModule(const char* name, ModuleLoadProc load, ModuleUnloadProc unload,
                         ModuleResetProc reset);
HINSTANCE GetModuleHandle(const char* name);

// One control of a dialog template; positions and sizes in dialog units (a dialog unit is
// a quarter of the System font's character width horizontally, an eighth of its height
// vertically: with the System font's fixed 8 x 16 pixel cell, one unit is 2 pixels either
// way). Control positions are relative to the dialog; the dialog's own position is
// relative to its owner's client area (the screen when it has none).
struct DialogControl {
    const char* className;  // "static", "button", "listbox"
    const char* text;       // for SS_ICON the icon's resource name
    int16_t id;             // -1 for controls the program never addresses
    DWORD style;            // WS_CHILD and WS_VISIBLE included as the template gives them
    int16_t x, y, width, height;
};

struct DialogTemplate {
    const char* caption;
    DWORD style;
    int16_t x, y, width, height;
    const char* fontName;
    int16_t fontPoints;
    const DialogControl* controls;
    int16_t controlCount;
};

// An icon: a small picture as rows of characters (' ' transparent, any other a colour key).
struct IconResource {
    int16_t width, height;
    const char* const* rows;
};

// Registers a named resource of a module. The template must outlive the module.
BOOL RegisterDialogTemplate(HINSTANCE instance, const char* name, const DialogTemplate* tmpl);
BOOL RegisterIcon(HINSTANCE instance, const char* name, const IconResource* icon);
