// What a backend provides behind the public platform functions. Text and
// memory drawing are shared (platform/text); a backend owns windows, input,
// time and the desktop services.
#pragma once

#include <string_view>

#include "platform/platform.h"

namespace plat {

class TBackend {
public:
    virtual ~TBackend() = default;

    virtual TBackendKind Kind() const = 0;
    virtual uint32_t TickCount() = 0;

    virtual TWindowId CreateWindow(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    virtual void DestroyWindow(TWindowId window) = 0;
    virtual void ShowWindow(TWindowId window) = 0;
    virtual void MinimiseWindow(TWindowId window) = 0;
    virtual void MoveWindow(TWindowId window, int32_t x, int32_t y) = 0;
    virtual void ResizeWindow(TWindowId window, int32_t width, int32_t height) = 0;
    virtual TRect WindowRect(TWindowId window) = 0;
    virtual void SetBorderless(TWindowId window, bool borderless) = 0;
    virtual void SetCaption(TWindowId window, std::string_view caption) = 0;
    virtual void SetIcon(TWindowId window, std::span<const TPixelView> icons) = 0;
    virtual TWindowId ActiveWindow() = 0;
    virtual void ActivateWindow(TWindowId window) = 0;
    virtual bool WindowExists(TWindowId window) = 0;

    virtual void InvalidateWindow(TWindowId window) = 0;
    virtual bool NeedsPaint(TWindowId window) = 0;
    virtual void ValidateWindow(TWindowId window) = 0;

    // Copies the image onto the client area at (x, y), clipped, and shows it.
    virtual void Present(TWindowId window, int32_t x, int32_t y, const TPixelView& source) = 0;
    // Reads the client pixels that (x, y) of the window and the image overlap.
    virtual void ReadWindow(TWindowId window, int32_t x, int32_t y, const TPixelView& into) = 0;

    virtual void SetCapture(TWindowId window) = 0;
    virtual void ReleaseCapture() = 0;
    virtual TWindowId CaptureWindow() = 0;

    virtual void SetCursor(TCursor cursor) = 0;
    virtual TPoint CursorPos() = 0;
    virtual TPoint ScreenSize() = 0;

    virtual void StartTimer(TWindowId window, uint32_t id, uint32_t ms) = 0;
    virtual void StopTimer(TWindowId window, uint32_t id) = 0;

    virtual TEvent WaitEvent() = 0;
    virtual bool PollEvent(TWindowId window, TEvent& event) = 0;
    virtual bool WaitWindowEvent(TWindowId window, uint32_t timeoutMs, TEvent& event) = 0;
    virtual void PostQuit() = 0;

    virtual std::optional<std::string> ReadSettingValue(std::string_view section, std::string_view name) = 0;
    virtual bool WriteSettingValue(std::string_view section, std::string_view name, std::string_view value) = 0;

    // Called only with links that passed the safety check.
    virtual bool OpenExternal(std::string_view link) = 0;
};

// The running backend; the headless one when nothing was started.
TBackend& CurrentBackend();
void UseBackend(TBackend* backend);

// Links that begin with "-" (an option to the opener) or hold control
// characters are never handed on.
bool IsSafeLink(std::string_view link);

// Copies the source into the target at (x, y), clipped to the target.
void CopyPixels(const TPixelView& target, int32_t x, int32_t y, const TPixelView& source);

// Desktop services outside any backend.
namespace posix {
uint32_t MonotonicMilliseconds();
bool SpawnOpener(std::string_view link);
}  // namespace posix

namespace sdl {
// The desktop backend, or nullptr when no display can be opened.
TBackend* StartDesktop();
}  // namespace sdl

namespace headless {
TBackend& Instance();
}

}  // namespace plat
