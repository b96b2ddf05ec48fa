// The one boundary to the operating system. Everything above platform/ reaches
// windows, input, time, text, the attached book and the desktop through here;
// a backend (desktop on SDL2, or headless in memory) is chosen once at start.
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
// falls back to nothing: if it cannot start, the call returns false.
// LEAFKIT_HEADLESS=1 in the environment makes the desktop choice headless.
bool Start(TBackendKind kind);
TBackendKind Backend();

// ---- Time

// Milliseconds since the system started; wraps at 32 bits. Headless: the
// virtual clock.
uint32_t TickCount();

// ---- Pixel buffers and text

// A 32-bit image: rows bottom-up without padding (row y of the picture starts at
// Pixels + (Height - 1 - y) * Width * 4), each pixel blue, green, red, fourth byte.
struct TPixelView {
    uint8_t* Pixels = nullptr;
    int32_t Width = 0;
    int32_t Height = 0;
};

using TFontId = uint32_t;  // 0: no font
using TWindowId = uint32_t;  // 0: no window

struct TFontSpec {
    std::string Face;    // matched through fontconfig ("Arial" -> Liberation Sans)
    int32_t Height = 0;  // negative: character height (em) in pixels; positive: cell height
    int32_t Weight = 400;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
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

// A place text and pixels are drawn to: a pixel buffer, or a window.
// It keeps a selected font and a text colour; text never fills a background.
struct TDeviceContext {
    TPixelView Pixels;       // for memory contexts
    TWindowId Window = 0;    // for window contexts
    TFontId Font = 0;
    uint32_t TextColour = 0;  // Windows colour value: red in the low byte
};

TDeviceContext MemoryContext(const TPixelView& pixels);
TDeviceContext WindowContext(TWindowId window);
// Selects a font into the context and returns the one it replaces.
TFontId SelectFont(TDeviceContext& dc, TFontId font);
// Draws text with the top-left corner of its cell at (x, y) in the context's
// font and colour, clipped to the buffer; only glyph pixels change.
void DrawText(TDeviceContext& dc, int32_t x, int32_t y, std::string_view text);
// Copies a whole image to (x, y) of the context: into its buffer (clipped), or
// onto the window's client area.
void CopyToContext(TDeviceContext& dc, int32_t x, int32_t y, const TPixelView& source);

// ---- Windows

struct TPoint {
    int32_t X = 0;
    int32_t Y = 0;
};

struct TRect {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;  // screen coordinates, right/bottom exclusive
};

enum class TCursor { Arrow, Hand };

TWindowId CreateWindow(int32_t x, int32_t y, int32_t width, int32_t height);  // hidden, framed
void DestroyWindow(TWindowId window);
void ShowWindow(TWindowId window);  // visible, raised, active; a paint follows
void MinimiseWindow(TWindowId window);
void MoveWindow(TWindowId window, int32_t x, int32_t y);         // keeps the size
void ResizeWindow(TWindowId window, int32_t width, int32_t height);  // keeps the position, raises without activating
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

// Hands a link to the desktop's opener as one argument of a detached process,
// never through a shell. Links that begin with "-" or hold control characters
// are refused. Returns whether the opener was started.
bool OpenExternal(std::string_view link);

// Per-user settings: text values in sections, a section being a path of keys
// separated by backslashes; section and value names compare without regard to
// case. A read gives nothing for a missing or unreadable value and creates
// nothing; a write creates missing sections and says whether it was stored.
// Headless: an empty store in memory at every Reset.
std::optional<std::string> ReadSettingValue(std::string_view section, std::string_view name);
bool WriteSettingValue(std::string_view section, std::string_view name, std::string_view value);

// Folder for per-user settings ($XDG_CONFIG_HOME/leafkit or ~/.config/leafkit).
std::string SettingsDirectory();

}  // namespace plat
