// What a backend fills, as SDL's video drivers each fill one table: native
// operations only, optional ones with defaults. The front end (platform.cpp)
// keeps what every backend would otherwise repeat: which windows exist,
// capture, the active window, pending paints, the event queue, timer
// coalescing, device contexts and the last error. A backend tells the front
// end what the system did through the functions in plat::front below.
#pragma once

#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace plat {

// A pixel buffer's memory and the backend's own handle for it (a DIB
// section and its memory context where the system draws text through one).
struct TBufferMemory {
    TPixelView View;
    uintptr_t Native = 0;
};

// Fonts, measuring and drawing text into the backend's pixel buffers.
class TTextLayer {
public:
    virtual ~TTextLayer() = default;
    virtual TFontId CreateFont(const TFontSpec& spec) = 0;
    virtual void DeleteFont(TFontId font) = 0;
    // Font 0 and unknown fonts stand for a stock font.
    virtual TFontMetrics Metrics(TFontId font) = 0;
    virtual int32_t Width(TFontId font, std::string_view text) = 0;
    // Top-left corner of the text cell at (x, y), colour red in the low byte;
    // only glyph pixels change, clipped to the buffer. Returns the part of
    // the buffer that may have changed (empty: none).
    virtual TRect Draw(const TBufferMemory& target, TFontId font, int32_t x, int32_t y, std::string_view text,
                       uint32_t colour) = 0;
};

// The per-user store with the semantics of plat::ReadSettingValue.
class TSettingsStore {
public:
    virtual ~TSettingsStore() = default;
    virtual std::optional<std::string> Read(std::string_view section, std::string_view name) = 0;
    virtual bool Write(std::string_view section, std::string_view name, std::string_view value) = 0;
};

// Printing with the semantics of plat::ChoosePrinter and the job calls; the
// defaults are a system without printers.
class TPrintService {
public:
    virtual ~TPrintService() = default;
    virtual TPrintAnswer Choose(const TPrintRequest&) { return TPrintAnswer{.Choice = TPrintChoice::NoPrinter, .Range = {}, .Printer = 0}; }
    virtual TPoint Resolution(TPrinterId) { return {}; }
    virtual bool StartJob(TPrinterId, std::string_view) { return false; }
    virtual bool StartPage(TPrinterId) { return false; }
    virtual bool PrintImage(TPrinterId, int32_t, int32_t, const TPixelView&) { return false; }
    virtual bool EndPage(TPrinterId) { return false; }
    virtual bool EndJob(TPrinterId) { return false; }
    virtual void Release(TPrinterId) {}
};

// One repeating timer of one window.
struct TTimerKey {
    TWindowId Window = 0;
    uint32_t Id = 0;
    auto operator<=>(const TTimerKey&) const = default;
};

// A wait without a time limit.
inline constexpr uint32_t WaitForever = UINT32_MAX;

class TBackend {
public:
    virtual ~TBackend() = default;

    virtual TBackendKind Kind() const = 0;
    virtual uint32_t TickCount() = 0;

    // ---- Windows. Ids are the backend's own: never 0, never reused while
    // the process runs. The front end calls these only for windows it knows.

    // Hidden and framed; 0 after front::Fail when the system refuses.
    virtual TWindowId CreateWindow(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    virtual void DestroyWindow(TWindowId window) = 0;
    // Shows, raises and gives the input focus; whether the window appears
    // (it was hidden or minimised).
    virtual bool ShowWindow(TWindowId window) = 0;
    virtual void MinimiseWindow(TWindowId window) = 0;
    virtual void MoveWindow(TWindowId window, int32_t x, int32_t y) = 0;
    // Keeps the position and raises without activating (the rule of
    // plat::ResizeWindow); reports a changed size of a shown window with
    // front::Exposed.
    virtual void ResizeWindow(TWindowId window, int32_t width, int32_t height) = 0;
    virtual TRect WindowRect(TWindowId window) = 0;
    virtual void SetBorderless(TWindowId window, bool borderless) = 0;
    virtual void SetCaption(TWindowId, std::string_view) {}
    virtual void SetIcon(TWindowId, std::span<const TPixelView>) {}
    // Raises the window and gives it the input focus.
    virtual void ActivateWindow(TWindowId window) = 0;
    // Copies the image onto the client area at (x, y), clipped, and shows it.
    virtual void Present(TWindowId window, int32_t x, int32_t y, const TPixelView& source) = 0;

    // ---- Mouse
    virtual void CaptureMouse(TWindowId) {}  // 0 releases
    virtual void SetCursor(TCursor) {}
    virtual TPoint CursorPos() = 0;
    virtual TPoint ScreenSize() = 0;

    // ---- Time: a native repeating tick per key, each reported with
    // front::TimerTicked (the front end keeps at most one queued).
    virtual void StartTimer(TTimerKey key, uint32_t ms) = 0;
    virtual void StopTimer(TTimerKey key) = 0;

    // ---- Events: what the system reports goes to the front end's queue.
    // Moves whatever is pending there; never waits.
    virtual void PumpEvents() = 0;
    // Waits until something arrives (at most timeoutMs, or WaitForever) and
    // moves it there; whether anything came.
    virtual bool AwaitEvents(uint32_t timeoutMs) = 0;
    // Called when a poll for one window found nothing.
    virtual void PollFoundNothing() {}

    // ---- Services
    // Called only with links that passed the safety check.
    virtual bool OpenExternal(std::string_view) { return false; }
    virtual void ReturnFreeMemory() {}
    virtual TTextLayer& Text();
    // Zeroed memory of width x height pixels (never none, even for 0 x 0),
    // aligned for vector code, rows either way in memory (the view's
    // stride); the default is plain memory, bottom-up.
    virtual TBufferMemory AllocateBuffer(int32_t width, int32_t height);
    virtual void ReleaseBuffer(const TBufferMemory& memory);
    virtual TSettingsStore& Settings() = 0;
    virtual TPrintService& Printing();
};

// ---- What the front end offers the backends

namespace front {

// An input event for the program, in the order the system gave it.
void Post(const TEvent& event);
// The window needs painting (shown, uncovered, resized).
void Exposed(TWindowId window);
// The window became the active one; its predecessor learns it lost it.
void Focused(TWindowId window);
// The window lost activation to a window not ours; capture it held ends.
void Unfocused(TWindowId window);
void TimerTicked(TTimerKey key);
// Records why a call failed, for plat::LastError.
void Fail(std::string why);

bool WindowExists(TWindowId window);
TWindowId ActiveWindow();
// Makes the backend the running one, with none of the windows, timers and
// queued events of the one before.
void Use(TBackend& backend);
TWindowId CaptureWindow();
TPrintDialog PrintDialog();
size_t QueuedEvents();

}  // namespace front

// ---- Chosen by the build: each is defined by the one folder that the build
// compiles for the target system.

// The desktop backend (sdl/ on Linux), or nullptr after front::Fail when
// there is no desktop to open (or the program was built without one).
TBackend* OpenDesktopBackend();
// The system's text layer (text/: FreeType and fontconfig on Linux).
TTextLayer& SystemTextLayer();
// The system's per-user store (posix/: one file under the XDG config folder).
TSettingsStore& SystemSettings();
// The same kind of store kept in a folder of the caller's choosing.
std::unique_ptr<TSettingsStore> FolderSettings(const std::string& folder);
// The system's print service (cups/ on Linux: CUPS, loaded when first used).
TPrintService& SystemPrinting();

// The headless backend, always built: as it is, and with its world reset to
// the defaults of plat::headless::Reset.
TBackend& HeadlessBackend();
TBackend& StartHeadlessBackend();

}  // namespace plat
