// The one boundary to the operating system. Everything above platform/ reaches
// windows, input, time, text, pixel buffers, settings, printing, the attached
// book and the desktop through here; a backend (the build's desktop backend,
// or headless in memory) is chosen once at start.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace plat {

// ---- Backends

enum class TBackendKind { Desktop, Headless };

// Chooses the backend; call once before any other service. The desktop backend
// falls back to nothing: if it cannot start, the call returns false and
// LastError says why. LEAFKIT_HEADLESS=1 in the environment makes the desktop
// choice headless.
bool Start(TBackendKind kind);
TBackendKind Backend();

// Why the last platform call that failed did so (starting the desktop,
// creating a window, ...); empty while nothing has failed.
std::string LastError();

// ---- Time

// Milliseconds since the system started; wraps at 32 bits. Headless: the
// virtual clock.
uint32_t TickCount();

// ---- Pixel buffers and text

// A 32-bit image: row y of the picture starts at
// Pixels + (Height - 1 - y) * Stride, each pixel blue, green, red, fourth
// byte, so Pixels is the bottom row. Stride is the bytes from a row to the
// one above it: at least Width * 4 for rows bottom-up in memory, at most
// -Width * 4 for rows top-down in memory (a desktop's shared images, which
// the display server reads top row first); 0 means bottom-up rows without
// padding (Width * 4). Row addresses are worked out signed.
struct TPixelView {
    uint8_t* Pixels = nullptr;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Stride = 0;
};

using TFontId = uint32_t;     // 0: no font (the stock font where one is drawn with)
using TWindowId = uint32_t;   // 0: no window
using TPrinterId = uint32_t;  // 0: no printer

struct TFontSpec {
    std::string Face;    // "Arial"; the text layer finds the nearest face it has
    int32_t Height = 0;  // negative: character height (em) in pixels; positive: cell height
    int32_t Weight = 400;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
};

struct TPoint {
    int32_t X = 0;
    int32_t Y = 0;
};

// Screen coordinates for windows, picture coordinates for buffers; right and
// bottom exclusive.
struct TRect {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

struct TFontMetrics {
    int32_t Ascent = 0;
    int32_t Descent = 0;
    int32_t Height = 0;  // Ascent + Descent: the cell height
};

TFontId CreateFont(const TFontSpec& spec);
void DeleteFont(TFontId font);
TFontMetrics FontMetrics(TFontId font);
// Sum of the advances of the characters (single bytes, Windows-1252).
int32_t TextWidth(TFontId font, std::string_view text);

// A place text and pixels are drawn to: a device-backed pixel buffer, a
// window or a printer. It keeps a selected font and a text colour, which the
// backend sees as they change; text never fills a background. A context is a
// handle: copies name the same context.
struct TDeviceContext {
    uint32_t Id = 0;  // 0: none
    bool operator==(const TDeviceContext&) const = default;
};

// Pixels the backend allocates together with a context that draws into them
// (a DIB section in a memory context where the system's graphics need one).
struct TPixelBuffer {
    TPixelView View;  // no pixels when the buffer could not be had
    TDeviceContext Context;
};

// A buffer of width x height pixels, zeroed; sizes below 0 count as 0. Its
// stride is the backend's and may be negative.
TPixelBuffer CreatePixelBuffer(int32_t width, int32_t height);
// Releases the pixels and the context; the view is dangling afterwards.
void DeletePixelBuffer(const TPixelBuffer& buffer);

// The window's own context, kept for the window's life; released by
// ReleaseContext or with the window.
TDeviceContext WindowContext(TWindowId window);
void ReleaseContext(TDeviceContext dc);

// Selects a font into the context and returns the one it replaces.
TFontId SelectFont(TDeviceContext dc, TFontId font);
TFontId SelectedFont(TDeviceContext dc);
// The colour text is drawn in: a Windows colour value, red in the low byte.
void SetTextColour(TDeviceContext dc, uint32_t colour);
uint32_t TextColour(TDeviceContext dc);
// The pixels of a buffer's context; none for other contexts.
TPixelView ContextPixels(TDeviceContext dc);
// Draws text with the top-left corner of its cell at (x, y) in the context's
// font and colour, clipped to the buffer; only glyph pixels change. Text is
// drawn into buffers only: windows and printers receive finished images.
// Returns the part of the buffer that may have changed, in the buffer's
// picture coordinates (empty when nothing was drawn).
TRect DrawText(TDeviceContext dc, int32_t x, int32_t y, std::string_view text);
// Copies a whole image to (x, y) of the context: into its buffer (clipped),
// onto a window's client area, or onto a printer's page.
void CopyToContext(TDeviceContext dc, int32_t x, int32_t y, const TPixelView& source);

// ---- Windows

enum class TCursor { Arrow, Hand };

// A hidden, framed window; 0 when it cannot be made (LastError says why).
TWindowId CreateWindow(int32_t x, int32_t y, int32_t width, int32_t height);
void DestroyWindow(TWindowId window);
void ShowWindow(TWindowId window);  // visible, raised, active; a paint follows
void MinimiseWindow(TWindowId window);
void MoveWindow(TWindowId window, int32_t x, int32_t y);  // keeps the size
// Keeps the position; raises the window to the top of the stacking order
// without activating it (where the desktop lets a program raise itself).
void ResizeWindow(TWindowId window, int32_t width, int32_t height);
TRect WindowRect(TWindowId window);
void SetBorderless(TWindowId window, bool borderless);
void SetCaption(TWindowId window, std::string_view caption);
// The window's icon, given at several sizes (16 x 16 and 32 x 32 at least);
// the desktop shows the one that suits it. The fourth byte of a pixel is its
// opacity when any pixel has one, else every pixel is opaque.
void SetIcon(TWindowId window, std::span<const TPixelView> icons);
TWindowId ActiveWindow();
void ActivateWindow(TWindowId window);
bool WindowExists(TWindowId window);

// Paint requests: a window needs painting after it is shown or invalidated.
void InvalidateWindow(TWindowId window);
bool NeedsPaint(TWindowId window);
void ValidateWindow(TWindowId window);

void SetCapture(TWindowId window);
void ReleaseCapture();  // the window that had capture gets CaptureLost
TWindowId CaptureWindow();

void SetCursor(TCursor cursor);
TPoint CursorPos();  // screen coordinates
TPoint ScreenSize();

// A repeating timer: a Timer event about every `ms` milliseconds. Like a system
// timer, at most one tick per window and id waits in the queue at a time.
void StartTimer(TWindowId window, uint32_t id, uint32_t ms);
void StopTimer(TWindowId window, uint32_t id);

// ---- Events

// Key codes of the system's key table.
enum TKey : uint32_t {
    KeyBackspace = 8,
    KeyTab = 9,
    KeyClear = 12,  // keypad 5 without NumLock
    KeyEnter = 13,
    KeyShift = 16,
    KeyControl = 17,
    KeyAlt = 18,
    KeyPause = 19,
    KeyCapsLock = 20,
    KeyEscape = 27,
    KeySpace = 32,
    KeyPageUp = 33,
    KeyPageDown = 34,
    KeyEnd = 35,
    KeyHome = 36,
    KeyLeft = 37,
    KeyUp = 38,
    KeyRight = 39,
    KeyDown = 40,
    KeyInsert = 45,
    KeyDelete = 46,
    Key0 = 48,  // '0'..'9' are 48..57
    Key9 = 57,
    KeyA = 65,  // 'A'..'Z' are 65..90
    KeyN = 78,
    KeyV = 86,
    KeyY = 89,
    KeyZ = 90,
    KeyNumpad0 = 96,  // keypad digits with NumLock: 96..105
    KeyNumpad9 = 105,
    KeyMultiply = 106,
    KeyAdd = 107,
    KeySubtract = 109,
    KeyDecimal = 110,
    KeyDivide = 111,
    KeyF1 = 112,  // F1..F12 are 112..123
    KeyF4 = 115,
    KeyF12 = 123,
    KeySemicolon = 186,  // the punctuation keys of a US layout
    KeyEquals = 187,
    KeyComma = 188,
    KeyMinus = 189,
    KeyPeriod = 190,
    KeySlash = 191,
    KeyBackquote = 192,
    KeyLeftBracket = 219,
    KeyBackslash = 220,
    KeyRightBracket = 221,
    KeyQuote = 222,
};

enum class TEventKind : uint8_t {
    Paint,
    MouseMove,
    ButtonDown,
    ButtonUp,
    DoubleClick,  // the second press of a fast double click (instead of ButtonDown)
    KeyDown,      // also for auto-repeat
    KeyUp,
    Char,
    Timer,
    Activate,     // Active says whether the window became active
    CaptureLost,
    Close,        // the user or the desktop asks the window to close
    Quit,         // posted by PostQuit
};

struct TEvent {
    TEventKind Kind = TEventKind::Paint;
    TWindowId Window = 0;
    int32_t X = 0, Y = 0;  // client position of mouse events (may lie outside while captured)
    uint8_t Button = 0;    // 0 left, 1 right
    uint32_t Key = 0;      // TKey code
    uint8_t Char = 0;      // Windows-1252 character of Char events
    uint32_t TimerId = 0;
    bool Active = false;
};

// Waits for the next event of any window of the thread. Headless: when the
// queue is empty the next script step runs; with no script left it throws
// plat::TStall instead of hanging.
TEvent WaitEvent();
// Whether an event of any window waits to be taken (input the system has
// already received counts). Headless: whether the queue holds one; the script
// runs only when the program waits.
bool EventPending();
// Takes the next event of this window only, without waiting; false if none.
// Headless: a poll that finds nothing lets 1 ms of virtual time pass.
bool PollEvent(TWindowId window, TEvent& event);
// Takes the next event of this window only, waiting for it at most timeoutMs
// while the events of other windows stay queued; false when none came in
// time. Headless: with none queued the virtual clock moves on by the timeout
// and the script is left alone.
bool WaitWindowEvent(TWindowId window, uint32_t timeoutMs, TEvent& event);
void PostQuit();

// ---- Desktop services

// The book attached to this executable, mapped read-only for the life of the
// process; empty when none is attached.
std::span<const uint8_t> AttachedBook();

// Where a reader without an attached book looks last, after the book file in
// the folder it was started from: "c:\save\book.bin" on Windows; none (empty)
// on Linux.
std::string_view DevelopmentBookPath();

// Hands a link to the desktop's opener as one argument of a detached process,
// never through a shell. Links that begin with "-" or hold control characters
// are refused. Returns whether the opener was started.
bool OpenExternal(std::string_view link);

// Gives the system back the memory the program freed but still holds (the
// heap keeps freed blocks that lie below blocks in use); for a moment when
// much was just let go. Nothing on the headless platform, which keeps freed
// memory for the next buffers, nor on Windows.
void ReturnFreeMemory();

// ---- Settings

// Per-user text values that survive restarts, in sections: a section is a
// path of keys separated by backslashes (the empty path is the store's root);
// section and value names compare without regard to case, values are any
// bytes. A read gives nothing for a missing or unreadable value and creates
// nothing; a write creates missing sections and says whether it was stored.
// Linux: one file under $XDG_CONFIG_HOME/leafkit (or ~/.config/leafkit),
// replaced whole at every write. Headless: an empty store in memory at every
// Reset, unless a test points it at a folder.
std::optional<std::string> ReadSettingValue(std::string_view section, std::string_view name);
bool WriteSettingValue(std::string_view section, std::string_view name, std::string_view value);

// ---- Printing

struct TPageRange {
    int32_t From = 0, To = 0;
};

// What the printer choice starts with and may not go beyond.
struct TPrintRequest {
    TWindowId Owner = 0;
    TPageRange Start;  // the range offered at first
    int32_t MinPage = 0, MaxPage = 0;
};

enum class TPrintChoice : uint8_t {
    Confirmed,  // Range and Printer hold the choice
    Cancelled,  // the user declined
    NoPrinter,  // no printer is set up: nothing was offered
};

struct TPrintAnswer {
    TPrintChoice Choice = TPrintChoice::Cancelled;
    TPageRange Range;
    TPrinterId Printer = 0;  // released by ReleasePrinter
};

// Lets the user choose a printer and a page range (modal).
TPrintAnswer ChoosePrinter(const TPrintRequest& request);
// The printer's dots per inch across and down.
TPoint PrinterResolution(TPrinterId printer);
// The printer's context: images copied to it land on the current page at a
// point, (0, 0) being the top-left corner of the printable area.
TDeviceContext PrinterContext(TPrinterId printer);
// One job: StartPrintJob, then StartPrintPage, copies, EndPrintPage for each
// page, then EndPrintJob. Each returns false when the print system refused.
bool StartPrintJob(TPrinterId printer, std::string_view documentName);
bool StartPrintPage(TPrinterId printer);
bool EndPrintPage(TPrinterId printer);
bool EndPrintJob(TPrinterId printer);
void ReleasePrinter(TPrinterId printer);

// Where the desktop has no print dialog of its own, the backend offers its
// printers through a dialog the program draws itself: given the request and
// the printers' names it answers with a range and the index of the printer,
// or with a cancel.
struct TPrintDialogAnswer {
    bool Confirmed = false;
    TPageRange Range;
    size_t Printer = 0;
};
using TPrintDialog = TPrintDialogAnswer (*)(const TPrintRequest& request, std::span<const std::string> printers);
void SetPrintDialog(TPrintDialog dialog);

}  // namespace plat
