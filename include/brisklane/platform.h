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
#ifndef BRISKLANE_PLATFORM_H
#define BRISKLANE_PLATFORM_H

#include <brisklane/export.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// ---------------------------------------------------------------------------------------
// Types and widths
// ---------------------------------------------------------------------------------------
// BOOL is 16 bits wide, as in the classic API. X11's <X11/Xmd.h> declares a BOOL of its own
// (8 bits), so these headers spell the type BRISK_BOOL and declare the short name only when
// Xmd.h has not been included before them; a client that includes Xmd.h after them defines
// BRISK_NO_WIN16_BOOL first. The other widths agree with every system header that declares
// the same name (Xmd.h's BYTE is an unsigned char too).
typedef int16_t BRISK_BOOL;
#if !defined(XMD_H) && !defined(BRISK_NO_WIN16_BOOL)
typedef BRISK_BOOL BOOL;
#endif
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef uint16_t UINT;
typedef int32_t LONG;
typedef uint16_t WPARAM;
typedef int32_t LPARAM;
typedef int32_t LRESULT;

typedef uint16_t HWND;       // 0 is none; HWND_BROADCAST addresses every top-level window
typedef uint16_t HINSTANCE;  // module instance
typedef uint16_t HGLOBAL;  // global memory block
typedef uint16_t ATOM;  // 0xC000..0xFFFF, reference counted
typedef uint16_t HDC;
typedef uint16_t HICON;
typedef uint16_t HCURSOR;
typedef uint16_t HBRUSH;
typedef uint16_t HMENU;
typedef uint16_t HGDIOBJ;
typedef int16_t HFILE;  // HFILE_ERROR on failure

#ifndef TRUE
#define TRUE ((BRISK_BOOL)1)
#endif
#ifndef FALSE
#define FALSE ((BRISK_BOOL)0)
#endif
#define HWND_BROADCAST ((HWND)0xFFFF)
#define HFILE_ERROR ((HFILE)(-1))

typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef BRISK_BOOL (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void (*TIMERPROC)(HWND, UINT, UINT, DWORD);

typedef struct POINT {
    int16_t x;
    int16_t y;
} POINT;

typedef struct RECT {
    int16_t left;
    int16_t top;
    int16_t right;
    int16_t bottom;
} RECT;

typedef struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
} MSG;

typedef struct WNDCLASS {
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
} WNDCLASS;

#define LOWORD(v) ((WORD)((DWORD)(v) & 0xFFFFu))
#define HIWORD(v) ((WORD)(((DWORD)(v) >> 16) & 0xFFFFu))
#define MAKELPARAM(low, high) ((LPARAM)((DWORD)(WORD)(low) | ((DWORD)(WORD)(high) << 16)))
// A resource name given as a small integer, as MAKEINTRESOURCE does.
#define MAKEINTRESOURCE(id) ((const char*)(uintptr_t)(WORD)(id))

// ---------------------------------------------------------------------------------------
// Message numbers
// ---------------------------------------------------------------------------------------
#define WM_NULL ((UINT)0x0000)
#define WM_CREATE ((UINT)0x0001)
#define WM_DESTROY ((UINT)0x0002)
#define WM_MOVE ((UINT)0x0003)
#define WM_SIZE ((UINT)0x0005)
#define WM_ACTIVATE ((UINT)0x0006)
#define WM_SETFOCUS ((UINT)0x0007)
#define WM_KILLFOCUS ((UINT)0x0008)
#define WM_ENABLE ((UINT)0x000A)
#define WM_SETTEXT ((UINT)0x000C)
#define WM_GETTEXT ((UINT)0x000D)
#define WM_GETTEXTLENGTH ((UINT)0x000E)
#define WM_PAINT ((UINT)0x000F)
#define WM_CLOSE ((UINT)0x0010)
#define WM_QUIT ((UINT)0x0012)
#define WM_SHOWWINDOW ((UINT)0x0018)
#define WM_SETCURSOR ((UINT)0x0020)
#define WM_VKEYTOITEM ((UINT)0x002E)
#define WM_NCDESTROY ((UINT)0x0082)
#define WM_KEYDOWN ((UINT)0x0100)
#define WM_KEYUP ((UINT)0x0101)
#define WM_CHAR ((UINT)0x0102)
#define WM_SYSKEYDOWN ((UINT)0x0104)
#define WM_SYSKEYUP ((UINT)0x0105)
#define WM_SYSCHAR ((UINT)0x0106)
#define WM_INITDIALOG ((UINT)0x0110)
#define WM_COMMAND ((UINT)0x0111)
#define WM_SYSCOMMAND ((UINT)0x0112)
#define WM_TIMER ((UINT)0x0113)
#define WM_HSCROLL ((UINT)0x0114)
#define WM_VSCROLL ((UINT)0x0115)
#define WM_MOUSEMOVE ((UINT)0x0200)
#define WM_LBUTTONDOWN ((UINT)0x0201)
#define WM_LBUTTONUP ((UINT)0x0202)
#define WM_LBUTTONDBLCLK ((UINT)0x0203)
#define WM_RBUTTONDOWN ((UINT)0x0204)
#define WM_RBUTTONUP ((UINT)0x0205)
#define WM_MOUSEWHEEL ((UINT)0x020A)
#define WM_DDE_INITIATE ((UINT)0x03E0)
#define WM_DDE_TERMINATE ((UINT)0x03E1)
#define WM_DDE_ADVISE ((UINT)0x03E2)
#define WM_DDE_UNADVISE ((UINT)0x03E3)
#define WM_DDE_ACK ((UINT)0x03E4)
#define WM_DDE_DATA ((UINT)0x03E5)
#define WM_DDE_REQUEST ((UINT)0x03E6)
#define WM_DDE_POKE ((UINT)0x03E7)
#define WM_DDE_EXECUTE ((UINT)0x03E8)
#define WM_USER ((UINT)0x0400)

// Scroll requests: WM_VSCROLL and WM_HSCROLL to the window whose scroll bar it is, wParam
// the request, lParam MAKELPARAM(position, 0) (the position only for the two thumb requests).
// SB_LINEUP and SB_PAGEUP are also the left moves of a horizontal bar, SB_LINEDOWN and
// SB_PAGEDOWN the right ones.
#define SB_LINEUP ((WPARAM)0)
#define SB_LINELEFT ((WPARAM)0)
#define SB_LINEDOWN ((WPARAM)1)
#define SB_LINERIGHT ((WPARAM)1)
#define SB_PAGEUP ((WPARAM)2)
#define SB_PAGELEFT ((WPARAM)2)
#define SB_PAGEDOWN ((WPARAM)3)
#define SB_PAGERIGHT ((WPARAM)3)
#define SB_THUMBPOSITION ((WPARAM)4)  // the thumb let go at the position
#define SB_THUMBTRACK ((WPARAM)5)     // the thumb dragged to the position
#define SB_TOP ((WPARAM)6)
#define SB_LEFT ((WPARAM)6)
#define SB_BOTTOM ((WPARAM)7)
#define SB_RIGHT ((WPARAM)7)
#define SB_ENDSCROLL ((WPARAM)8)
// WM_MOUSEWHEEL: to the window under the pointer (a child's default handling passes it to its
// parent), wParam the distance turned as a signed number, WHEEL_DELTA a notch, positive away
// from the user (up); lParam the point in the window's client area.
#define WHEEL_DELTA ((int16_t)120)

// SC_ values of WM_SYSCOMMAND
#define SC_MOVE ((WPARAM)0xF010)  // lParam: the new position of the window (x, y)
#define SC_CLOSE ((WPARAM)0xF060)

// ---------------------------------------------------------------------------------------
// Window styles, show commands, positioning, metrics
// ---------------------------------------------------------------------------------------
#define WS_OVERLAPPED ((DWORD)0x00000000)
#define WS_POPUP ((DWORD)0x80000000)
#define WS_CHILD ((DWORD)0x40000000)
#define WS_VISIBLE ((DWORD)0x10000000)
#define WS_DISABLED ((DWORD)0x08000000)
#define WS_CAPTION ((DWORD)0x00C00000)
#define WS_BORDER ((DWORD)0x00800000)
#define WS_DLGFRAME ((DWORD)0x00400000)
#define WS_VSCROLL ((DWORD)0x00200000)
#define WS_HSCROLL ((DWORD)0x00100000)
#define WS_SYSMENU ((DWORD)0x00080000)
#define WS_THICKFRAME ((DWORD)0x00040000)
#define WS_GROUP ((DWORD)0x00020000)
#define WS_TABSTOP ((DWORD)0x00010000)
#define WS_MINIMIZEBOX ((DWORD)0x00020000)
#define WS_MAXIMIZEBOX ((DWORD)0x00010000)

#define CW_USEDEFAULT ((int16_t)0x8000)

#define SW_HIDE ((int16_t)0)
#define SW_SHOWNORMAL ((int16_t)1)
#define SW_SHOW ((int16_t)5)

#define SWP_NOSIZE ((UINT)0x0001)
#define SWP_NOMOVE ((UINT)0x0002)
#define SWP_NOZORDER ((UINT)0x0004)
#define SWP_NOACTIVATE ((UINT)0x0010)
#define SWP_SHOWWINDOW ((UINT)0x0040)
#define SWP_HIDEWINDOW ((UINT)0x0080)

#define SM_CXSCREEN ((int16_t)0)
#define SM_CYSCREEN ((int16_t)1)

// Dialog styles
#define DS_SETFONT ((DWORD)0x0040)
#define DS_MODALFRAME ((DWORD)0x0080)
#define DS_NOIDLEMSG ((DWORD)0x0100)

// Static control styles
#define SS_LEFT ((DWORD)0x0000)
#define SS_CENTER ((DWORD)0x0001)
#define SS_RIGHT ((DWORD)0x0002)
#define SS_ICON ((DWORD)0x0003)
#define SS_GRAYFRAME ((DWORD)0x0008)

// Button styles and notifications
#define BS_PUSHBUTTON ((DWORD)0x0000)
#define BS_DEFPUSHBUTTON ((DWORD)0x0001)
#define BN_CLICKED ((WORD)0)

// List box styles, messages, notifications and results
#define LBS_NOTIFY ((DWORD)0x0001)
#define LBS_SORT ((DWORD)0x0002)
#define LBS_NOINTEGRALHEIGHT ((DWORD)0x0100)
#define LBS_WANTKEYBOARDINPUT ((DWORD)0x0400)
#define LBS_HASSTRINGS ((DWORD)0x0040)
#define LB_ADDSTRING ((UINT)(WM_USER + 1))
#define LB_RESETCONTENT ((UINT)(WM_USER + 5))
#define LB_GETTEXT ((UINT)(WM_USER + 10))
#define LB_GETTEXTLEN ((UINT)(WM_USER + 11))
#define LB_GETCOUNT ((UINT)(WM_USER + 12))
#define LB_SETHORIZONTALEXTENT ((UINT)(WM_USER + 21))
#define LB_GETHORIZONTALEXTENT ((UINT)(WM_USER + 20))
#define LB_GETTOPINDEX ((UINT)(WM_USER + 15))
#define LB_SETTOPINDEX ((UINT)(WM_USER + 24))
#define LBN_SELCHANGE ((WORD)1)
#define LBN_DBLCLK ((WORD)2)
#define LB_ERR ((LRESULT)(-1))
#define LB_ERRSPACE ((LRESULT)(-2))
// Lines a list box holds; LB_ADDSTRING past this fails with LB_ERRSPACE and keeps nothing.
#define LB_MAXLINES ((int32_t)32767)
// LB_ADDSTRING (lParam FarPointer of the text) gives the new line's index, appended unless
// LBS_SORT (then in order, ignoring case). LB_GETTEXT (wParam the line, lParam FarPointer
// of a buffer of LB_GETTEXTLEN + 1 bytes) gives the length, LB_ERR for no such line.
// A click selects a line (LBN_SELCHANGE with LBS_NOTIFY), a double-click sends LBN_DBLCLK
// with LBS_NOTIFY, as WM_COMMAND (wParam the id, lParam MAKELPARAM(list, code)) to the
// parent. With LBS_WANTKEYBOARDINPUT a WM_KEYDOWN first sends WM_VKEYTOITEM (wParam the key,
// lParam MAKELPARAM(list, caret line)) to the parent, whose answer decides: -2 the parent
// did everything, -1 the list does what the key does (VK_UP, VK_DOWN, VK_HOME, VK_END move
// the caret and the selection), 0 or more the caret goes to that line first. VK_PRIOR and
// VK_NEXT move them a page, VK_LEFT and VK_RIGHT scroll sideways.
// Scrolling: LB_GETTOPINDEX gives the first line in view, LB_SETTOPINDEX (wParam the line)
// scrolls to it (LB_ERR for no such line). WM_VSCROLL moves the view a line, a page (the
// lines in view), to the thumb's position, to the top or the bottom; WM_HSCROLL moves it
// sideways in pixels, 8 a line, the width in view a page, across the extent that
// LB_SETHORIZONTALEXTENT set (no further than the extent's end at the right edge); the
// wheel scrolls 3 lines a notch. The list's scroll bars (WS_VSCROLL, shown when the lines do
// not all fit; WS_HSCROLL, shown when the extent is wider than the list) answer the mouse
// themselves: an arrow scrolls a line and again while held, the bar beside the thumb a
// page, the thumb follows a drag; a click there never selects a line nor makes a double-click.
// Without LBS_NOINTEGRALHEIGHT the list's height is cut to a whole number of lines (with its
// border and horizontal bar), and follows that rule when it is resized or its bar comes.

// Dialog command ids and message-box answers
#define IDOK ((int16_t)1)
#define IDCANCEL ((int16_t)2)
#define IDABORT ((int16_t)3)
#define IDRETRY ((int16_t)4)
#define IDIGNORE ((int16_t)5)
#define IDYES ((int16_t)6)
#define IDNO ((int16_t)7)

// Message-box styles
#define MB_OK ((UINT)0x0000)
#define MB_OKCANCEL ((UINT)0x0001)
#define MB_YESNO ((UINT)0x0004)
#define MB_TYPEMASK ((UINT)0x000F)
#define MB_ICONHAND ((UINT)0x0010)
#define MB_ICONQUESTION ((UINT)0x0020)
#define MB_ICONEXCLAMATION ((UINT)0x0030)
#define MB_ICONASTERISK ((UINT)0x0040)
#define MB_ICONMASK ((UINT)0x00F0)

// Virtual keys
#define VK_BACK ((WPARAM)0x08)
#define VK_TAB ((WPARAM)0x09)
#define VK_RETURN ((WPARAM)0x0D)
#define VK_ESCAPE ((WPARAM)0x1B)
#define VK_SPACE ((WPARAM)0x20)
#define VK_PRIOR ((WPARAM)0x21)  // Page Up
#define VK_NEXT ((WPARAM)0x22)   // Page Down
#define VK_END ((WPARAM)0x23)
#define VK_HOME ((WPARAM)0x24)
#define VK_LEFT ((WPARAM)0x25)
#define VK_UP ((WPARAM)0x26)
#define VK_RIGHT ((WPARAM)0x27)
#define VK_DOWN ((WPARAM)0x28)
#define VK_F1 ((WPARAM)0x70)
#define VK_F4 ((WPARAM)0x73)
#define VK_F14 ((WPARAM)0x7D)

// Cursors, stock objects
#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_WAIT MAKEINTRESOURCE(32514)
#define IDI_APPLICATION MAKEINTRESOURCE(32512)
#define WHITE_BRUSH ((int16_t)0)
#define LTGRAY_BRUSH ((int16_t)1)
#define GRAY_BRUSH ((int16_t)2)
#define SYSTEM_FONT ((int16_t)13)

// PeekMessage
#define PM_NOREMOVE ((UINT)0x0000)
#define PM_REMOVE ((UINT)0x0001)

// Global memory flags
#define GMEM_FIXED ((UINT)0x0000)
#define GMEM_MOVEABLE ((UINT)0x0002)
#define GMEM_ZEROINIT ((UINT)0x0040)
#define GMEM_DDESHARE ((UINT)0x2000)

// File functions
#define OF_READ ((int16_t)0x0000)
#define OF_WRITE ((int16_t)0x0001)
#define OF_READWRITE ((int16_t)0x0002)
#define FILE_ATTR_NORMAL ((int16_t)0)
#define SEEK_FROM_START ((int16_t)0)
#define SEEK_FROM_CURRENT ((int16_t)1)
#define SEEK_FROM_END ((int16_t)2)

// ---------------------------------------------------------------------------------------
// Windows
// ---------------------------------------------------------------------------------------
// RegisterClass: the class atom, or 0 when a class of that name exists or the class table
// refuses it. Class names compare without regard to case. "button", "static" and
// "listbox" are predefined.
BRISK_API ATOM RegisterClass(const WNDCLASS* wc) BRISK_SYMBOL(RegisterClass);
BRISK_API BRISK_BOOL UnregisterClass(const char* className, HINSTANCE instance)
    BRISK_SYMBOL(UnregisterClass);

// CreateWindow: sends WM_CREATE before it returns (lParam FarPointer(createParam), 0 when
// there is none); a WM_CREATE result of -1 destroys the window and gives 0. WS_VISIBLE shows
// the window after WM_CREATE (a top-level window is then activated). A child (WS_CHILD)
// takes `menuOrId` as its control id; for a top-level window `parent` is its owner.
// CW_USEDEFAULT as x puts a top-level window at 0,0, as width gives it three quarters of
// the screen. 0 when the class is unknown, the parent is not a window, or creation is made
// to fail.
BRISK_API HWND CreateWindow(const char* className, const char* title, DWORD style, int16_t x,
                            int16_t y, int16_t width, int16_t height, HWND parent, HMENU menuOrId,
                            HINSTANCE instance, void* createParam) BRISK_SYMBOL(CreateWindow);
// Destroys the windows it owns first, then sends WM_DESTROY to the window, destroys its
// children (each gets WM_DESTROY in turn), sends WM_NCDESTROY; then its handle is invalid.
// Its timers, its posted messages and its input die with it; the focus, activation and
// capture it held move on (activation to its owner, else the topmost visible window).
BRISK_API BRISK_BOOL DestroyWindow(HWND window) BRISK_SYMBOL(DestroyWindow);
// Finds a top-level window by class (title NULL: any title) across the whole process.
BRISK_API HWND FindWindow(const char* className, const char* title) BRISK_SYMBOL(FindWindow);
BRISK_API BRISK_BOOL IsWindow(HWND window) BRISK_SYMBOL(IsWindow);
BRISK_API BRISK_BOOL ShowWindow(HWND window, int16_t command)
    BRISK_SYMBOL(ShowWindow);  // previous visibility
BRISK_API void UpdateWindow(HWND window) BRISK_SYMBOL(UpdateWindow);
BRISK_API BRISK_BOOL IsWindowVisible(HWND window) BRISK_SYMBOL(IsWindowVisible);
BRISK_API void GetWindowRect(HWND window, RECT* rect)
    BRISK_SYMBOL(GetWindowRect);  // screen coordinates
BRISK_API void GetClientRect(HWND window, RECT* rect) BRISK_SYMBOL(GetClientRect);
BRISK_API BRISK_BOOL SetWindowPos(HWND window, HWND insertAfter, int16_t x, int16_t y, int16_t cx,
                                  int16_t cy, UINT flags) BRISK_SYMBOL(SetWindowPos);
BRISK_API void MoveWindow(HWND window, int16_t x, int16_t y, int16_t width, int16_t height,
                          BRISK_BOOL repaint) BRISK_SYMBOL(MoveWindow);
BRISK_API void SetWindowText(HWND window, const char* text) BRISK_SYMBOL(SetWindowText);
BRISK_API int16_t GetWindowText(HWND window, char* buffer, int16_t size)
    BRISK_SYMBOL(GetWindowText);
BRISK_API int16_t GetWindowTextLength(HWND window) BRISK_SYMBOL(GetWindowTextLength);
BRISK_API HWND GetParent(HWND window) BRISK_SYMBOL(GetParent);
BRISK_API int16_t GetDlgCtrlID(HWND window) BRISK_SYMBOL(GetDlgCtrlID);
BRISK_API BRISK_BOOL EnableWindow(HWND window, BRISK_BOOL enable)
    BRISK_SYMBOL(EnableWindow);  // previous disabled state
BRISK_API BRISK_BOOL IsWindowEnabled(HWND window) BRISK_SYMBOL(IsWindowEnabled);
BRISK_API int16_t GetSystemMetrics(int16_t index) BRISK_SYMBOL(GetSystemMetrics);

// ---------------------------------------------------------------------------------------
// Messages
// ---------------------------------------------------------------------------------------
// Calls the receiver's procedure before it returns. To HWND_BROADCAST it reaches every
// top-level window in turn (in creation order, hidden ones too; not child windows), so that
// answers the receivers send back are handled before it returns; then it returns 0. To a
// window that does not exist: 0.
BRISK_API LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    BRISK_SYMBOL(SendMessage);
// Queues; 0 (FALSE) for a window that does not exist. A message posted to a window that is
// destroyed before it is taken is dropped. To HWND_BROADCAST: one to every top-level window.
BRISK_API BRISK_BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    BRISK_SYMBOL(PostMessage);
// Posted messages first (FIFO), then WM_QUIT when PostQuitMessage asked for it, then
// input, then one WM_TIMER for a due timer (a timer that came due several times yields one).
// `window` 0: any window of the thread, else that window and its children (WM_QUIT then
// never); filterMin and filterMax 0: every message, else only those from min to max.
BRISK_API BRISK_BOOL PeekMessage(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT remove)
    BRISK_SYMBOL(PeekMessage);
// Waits for a message; FALSE when it is WM_QUIT. While the queue is empty it idles as
// SystemIdle does, except that with a desktop that polls nothing (the headless one, the
// console) it sleeps until a timer falls due, a line has an event or a device is ready.
BRISK_API BRISK_BOOL GetMessage(MSG* msg, HWND window, UINT filterMin, UINT filterMax)
    BRISK_SYMBOL(GetMessage);
// Posts WM_CHAR (WM_SYSCHAR with Alt) for a key that makes a character (letters as lower
// case, digits, Space, Enter, Escape, Tab, Backspace); TRUE when it did.
BRISK_API BRISK_BOOL TranslateMessage(const MSG* msg) BRISK_SYMBOL(TranslateMessage);
BRISK_API LRESULT DispatchMessage(const MSG* msg) BRISK_SYMBOL(DispatchMessage);
BRISK_API void PostQuitMessage(int16_t exitCode) BRISK_SYMBOL(PostQuitMessage);
// Default handling: WM_SYSKEYDOWN with VK_F4 (Alt+F4) sends WM_SYSCOMMAND SC_CLOSE to the
// top-level window, whose default handling sends WM_CLOSE, whose default handling destroys
// the window; SC_MOVE moves the window. WM_SETTEXT, WM_GETTEXT, WM_GETTEXTLENGTH keep the
// window text; an activated window takes the focus; WM_VKEYTOITEM gives -1; the rest 0.
BRISK_API LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    BRISK_SYMBOL(DefWindowProc);
// Dialog keyboard handling for a modeless dialog: Enter presses the push button that has
// the focus, else the default push button (IDOK when there is none); Escape sends
// IDCANCEL; Tab moves the focus to the next WS_TABSTOP control. Every message for the
// dialog or its controls is handled (dispatched) here: TRUE; FALSE for other messages.
BRISK_API BRISK_BOOL IsDialogMessage(HWND dialog, MSG* msg) BRISK_SYMBOL(IsDialogMessage);

// Far pointers. A 16-bit program passed a text or a buffer in lParam as a 32-bit far
// pointer (WM_SETTEXT, WM_GETTEXT, WM_CREATE, LB_ADDSTRING, LB_GETTEXT). An address of this
// process does not fit in 32 bits, so FarPointer stands for it with a 32-bit token and the
// receiver turns the token back with FarPointerAddress. The platform keeps the 4096 most
// recent tokens, enough for every message in flight.
BRISK_API LPARAM FarPointer(const void* address) BRISK_SYMBOL(FarPointer);  // 0 for NULL
BRISK_API void* FarPointerAddress(LPARAM farPointer)
    BRISK_SYMBOL(FarPointerAddress);  // NULL for 0 or a token no longer kept

// ---------------------------------------------------------------------------------------
// Timers
// ---------------------------------------------------------------------------------------
// WM_TIMER (wParam the id, lParam 0) is generated when the timer is due and the queue holds
// nothing else; missed ticks are not queued up, and the ticks keep their cadence (due every
// `milliseconds` from SetTimer, however late one was taken). Setting an existing id
// restarts it. With a TIMERPROC, DispatchMessage of the tick calls it instead of the window
// procedure. Returns the id, or 0 when the window does not exist.
BRISK_API UINT SetTimer(HWND window, UINT id, UINT milliseconds, TIMERPROC proc)
    BRISK_SYMBOL(SetTimer);
BRISK_API BRISK_BOOL KillTimer(HWND window, UINT id) BRISK_SYMBOL(KillTimer);
// Lets a timer expire only while `wanted` returns nonzero (NULL: always, as SetTimer
// leaves it). While it returns 0 the timer neither expires nor wakes the system; when it
// returns nonzero again the timer is next due at the first point of its cadence at or after
// that moment, so a tick is never earlier or later than it would have been. `wanted` is
// asked at every pass of the clock: it must be cheap and call nothing that waits. A change
// of answer the system tells the clock of (a port's receive queue or line errors, see
// CommPending) is seen in the same pass; any other is seen at the next pass, so it must not
// be one whose tick cannot wait for that. FALSE when the timer does not exist; setting the
// timer again clears the condition.
BRISK_API BRISK_BOOL SetTimerCondition(HWND window, UINT id, BRISK_BOOL (*wanted)(void))
    BRISK_SYMBOL(SetTimerCondition);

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
BRISK_API int16_t DialogBox(HINSTANCE instance, const char* templateName, HWND owner, DLGPROC proc)
    BRISK_SYMBOL(DialogBox);
// Modeless: returns the dialog, 0 when it cannot be made. WM_INITDIALOG runs inside.
BRISK_API HWND CreateDialog(HINSTANCE instance, const char* templateName, HWND owner, DLGPROC proc)
    BRISK_SYMBOL(CreateDialog);
// Ends a modal dialog's loop with `result` and hides the dialog (a modeless one stays until
// DestroyWindow).
BRISK_API void EndDialog(HWND dialog, int16_t result) BRISK_SYMBOL(EndDialog);
BRISK_API HWND GetDlgItem(HWND dialog, int16_t id) BRISK_SYMBOL(GetDlgItem);
BRISK_API void SetDlgItemText(HWND dialog, int16_t id, const char* text)
    BRISK_SYMBOL(SetDlgItemText);
BRISK_API void SetDlgItemInt(HWND dialog, int16_t id, UINT value, BRISK_BOOL isSigned)
    BRISK_SYMBOL(SetDlgItemInt);
BRISK_API int16_t GetDlgItemText(HWND dialog, int16_t id, char* buffer, int16_t size)
    BRISK_SYMBOL(GetDlgItemText);
BRISK_API UINT GetDlgItemInt(HWND dialog, int16_t id, BRISK_BOOL* translated, BRISK_BOOL isSigned)
    BRISK_SYMBOL(GetDlgItemInt);

// ---------------------------------------------------------------------------------------
// Input, cursor, icons, drawing metrics
// ---------------------------------------------------------------------------------------
BRISK_API HWND SetFocus(HWND window) BRISK_SYMBOL(SetFocus);  // previous focus
BRISK_API HWND GetFocus(void) BRISK_SYMBOL(GetFocus);
BRISK_API HWND SetCapture(HWND window) BRISK_SYMBOL(SetCapture);  // previous capture
BRISK_API void ReleaseCapture(void) BRISK_SYMBOL(ReleaseCapture);
BRISK_API HWND GetCapture(void) BRISK_SYMBOL(GetCapture);
BRISK_API HCURSOR LoadCursor(HINSTANCE instance, const char* name)
    BRISK_SYMBOL(LoadCursor);                                         // instance 0: system cursors
BRISK_API HCURSOR SetCursor(HCURSOR cursor) BRISK_SYMBOL(SetCursor);  // previous cursor
BRISK_API HICON LoadIcon(HINSTANCE instance, const char* name) BRISK_SYMBOL(LoadIcon);
BRISK_API HGDIOBJ GetStockObject(int16_t object) BRISK_SYMBOL(GetStockObject);
BRISK_API HDC GetDC(HWND window) BRISK_SYMBOL(GetDC);
BRISK_API int16_t ReleaseDC(HWND window, HDC dc) BRISK_SYMBOL(ReleaseDC);
// The System font has a fixed metric: every character is 8 pixels wide and 16 high.
// Low word the width, high word the height.
BRISK_API DWORD GetTextExtent(HDC dc, const char* text, int16_t count) BRISK_SYMBOL(GetTextExtent);

// ---------------------------------------------------------------------------------------
// Message boxes
// ---------------------------------------------------------------------------------------
// Modal: the owner's top-level window is disabled and messages are pumped (timers keep
// running) while the desktop holds the box up; the answer comes from the desktop (a script
// in tests, the user on a console). A null caption is shown as "Error". A WM_QUIT taken
// while the box is up is posted again when it closes.
BRISK_API int16_t MessageBox(HWND owner, const char* text, const char* caption, UINT style)
    BRISK_SYMBOL(MessageBox);

// ---------------------------------------------------------------------------------------
// Atoms and global memory
// ---------------------------------------------------------------------------------------
BRISK_API ATOM GlobalAddAtom(const char* name)
    BRISK_SYMBOL(GlobalAddAtom);  // 0 on failure; adding an existing name counts up
BRISK_API ATOM GlobalDeleteAtom(ATOM atom)
    BRISK_SYMBOL(GlobalDeleteAtom);  // 0 when done; the atom itself when it was not found
BRISK_API ATOM GlobalFindAtom(const char* name) BRISK_SYMBOL(GlobalFindAtom);
BRISK_API UINT GlobalGetAtomName(ATOM atom, char* buffer, int16_t size)
    BRISK_SYMBOL(GlobalGetAtomName);
BRISK_API HGLOBAL GlobalAlloc(UINT flags, DWORD bytes) BRISK_SYMBOL(GlobalAlloc);  // 0 on failure
BRISK_API void* GlobalLock(HGLOBAL block)
    BRISK_SYMBOL(GlobalLock);  // NULL for a handle that is not a block
BRISK_API BRISK_BOOL GlobalUnlock(HGLOBAL block) BRISK_SYMBOL(GlobalUnlock);
BRISK_API HGLOBAL GlobalFree(HGLOBAL block)
    BRISK_SYMBOL(GlobalFree);  // 0 when freed; the handle when it was not a block
BRISK_API DWORD GlobalSize(HGLOBAL block) BRISK_SYMBOL(GlobalSize);

// ---------------------------------------------------------------------------------------
// Time and idle
// ---------------------------------------------------------------------------------------
// Milliseconds since the system started, 32 bits, wrapping. Under the virtual clock every
// reading advances time by a small quantum, so that a loop that only reads the clock ends.
// A loop that reads nothing but the clock does not spin: after a few readings of the same
// tick in a row the next one sleeps until the tick changes.
BRISK_API DWORD GetTickCount(void) BRISK_SYMBOL(GetTickCount);
// Tell the system the task is idle. It sleeps in the kernel until a timer falls due, a
// simulated line has an event or a device has data or room, whichever comes first; the real
// clock at most 10 ms, the virtual clock at most 1 ms. What woke it is taken at once.
BRISK_API void SystemIdle(void) BRISK_SYMBOL(SystemIdle);
// The same for a wait that ends when the tick count reaches `deadline`: it never sleeps
// past that tick, and under the virtual clock it jumps straight to the earlier of the two.
// A deadline already reached makes it return at once.
BRISK_API void SystemIdleUntil(DWORD deadline) BRISK_SYMBOL(SystemIdleUntil);

// ---------------------------------------------------------------------------------------
// Files (HFILE_ERROR on failure; _lread short at the end of the file)
// ---------------------------------------------------------------------------------------
BRISK_API HFILE _lopen(const char* path, int16_t mode) BRISK_SYMBOL(_lopen);
BRISK_API HFILE _lcreat(const char* path, int16_t attributes)
    BRISK_SYMBOL(_lcreat);  // an existing file is emptied
BRISK_API UINT _lread(HFILE file, void* buffer, UINT count)
    BRISK_SYMBOL(_lread);  // 0xFFFF on failure
BRISK_API UINT _lwrite(HFILE file, const void* buffer, UINT count)
    BRISK_SYMBOL(_lwrite);  // 0xFFFF on failure
BRISK_API LONG _llseek(HFILE file, LONG offset, int16_t origin)
    BRISK_SYMBOL(_llseek);                                  // new position, -1 on failure
BRISK_API HFILE _lclose(HFILE file) BRISK_SYMBOL(_lclose);  // 0, or HFILE_ERROR

// ---------------------------------------------------------------------------------------
// I/O ports: one 8-bit access at a 16-bit address. Where the access is refused a read
// gives 0xFF and a write does nothing.
// ---------------------------------------------------------------------------------------
BRISK_API BYTE _inp(WORD address) BRISK_SYMBOL(_inp);
BRISK_API void _outp(WORD address, BYTE value) BRISK_SYMBOL(_outp);

// ---------------------------------------------------------------------------------------
// Modules and resources
// ---------------------------------------------------------------------------------------
typedef int16_t (*ModuleLoadProc)(HINSTANCE instance);  // the load entry; returns 1
typedef int16_t (*ModuleUnloadProc)(int16_t reason);    // WEP; returns 1
typedef void (*ModuleResetProc)(void);  // puts the module's data back to its values at load

// A library registers itself when its code is mapped into the process. The platform gives it
// an instance handle, calls `reset` and then `load` with that handle, and calls `unload`
// when the platform shuts down or a test reloads modules. Returns the instance handle.
BRISK_API HINSTANCE RegisterModule(const char* name, ModuleLoadProc load, ModuleUnloadProc unload,
                                   ModuleResetProc reset) BRISK_SYMBOL(RegisterModule);
BRISK_API HINSTANCE GetModuleHandle(const char* name) BRISK_SYMBOL(GetModuleHandle);

// One control of a dialog template; positions and sizes in dialog units (a dialog unit is
// a quarter of the System font's character width horizontally, an eighth of its height
// vertically: with the System font's fixed 8 x 16 pixel cell, one unit is 2 pixels either
// way). Control positions are relative to the dialog; the dialog's own position is
// relative to its owner's client area (the screen when it has none).
typedef struct DialogControl {
    const char* className;  // "static", "button", "listbox"
    const char* text;       // for SS_ICON the icon's resource name
    int16_t id;             // -1 for controls the program never addresses
    DWORD style;            // WS_CHILD and WS_VISIBLE included as the template gives them
    int16_t x, y, width, height;
} DialogControl;

typedef struct DialogTemplate {
    const char* caption;
    DWORD style;
    int16_t x, y, width, height;
    const char* fontName;
    int16_t fontPoints;
    const DialogControl* controls;
    int16_t controlCount;
} DialogTemplate;

// An icon: a small picture as rows of characters (' ' transparent, any other a colour key).
typedef struct IconResource {
    int16_t width, height;
    const char* const* rows;
} IconResource;

// Registers a named resource of a module. The template must outlive the module.
BRISK_API BRISK_BOOL RegisterDialogTemplate(HINSTANCE instance, const char* name,
                                            const DialogTemplate* tmpl)
    BRISK_SYMBOL(RegisterDialogTemplate);
BRISK_API BRISK_BOOL RegisterIcon(HINSTANCE instance, const char* name, const IconResource* icon)
    BRISK_SYMBOL(RegisterIcon);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // BRISKLANE_PLATFORM_H
