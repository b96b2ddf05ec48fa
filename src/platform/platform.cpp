// The public platform functions: backend choice and dispatch, text through the
// shared text module, and the device contexts.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/backend.h"
#include "platform/headless/headless.h"
#include "platform/text/text.h"

namespace plat {
namespace {

TBackend* Running = nullptr;

bool HeadlessForced() {
    const char* value = std::getenv("LEAFKIT_HEADLESS");
    return value && std::strcmp(value, "1") == 0;
}

// Text drawn onto a window goes through a copy of the client pixels under it,
// widened by a cell on each side for glyphs that overhang their advance.
void DrawTextOnWindow(const TDeviceContext& dc, int32_t x, int32_t y, std::string_view text) {
    TBackend& backend = CurrentBackend();
    TRect client = backend.WindowRect(dc.Window);
    TFontMetrics metrics = text::Metrics(dc.Font);
    int64_t margin = metrics.Height;
    int32_t left = int32_t(std::max<int64_t>(int64_t(x) - margin, 0));
    int32_t top = int32_t(std::max<int64_t>(int64_t(y) - margin, 0));
    int32_t right = int32_t(std::min<int64_t>(int64_t(x) + text::Width(dc.Font, text) + margin, client.Right - client.Left));
    int32_t bottom = int32_t(std::min<int64_t>(int64_t(y) + metrics.Height + margin, client.Bottom - client.Top));
    if (left >= right || top >= bottom) return;
    std::vector<uint8_t> pixels(size_t(right - left) * size_t(bottom - top) * 4);
    TPixelView box{pixels.data(), right - left, bottom - top};
    backend.ReadWindow(dc.Window, left, top, box);
    text::Draw(box, dc.Font, x - left, y - top, text, dc.TextColour);
    backend.Present(dc.Window, left, top, box);
}

}  // namespace

TBackend& CurrentBackend() { return Running ? *Running : headless::Instance(); }

void UseBackend(TBackend* backend) { Running = backend; }

bool Start(TBackendKind kind) {
    if (kind == TBackendKind::Headless || HeadlessForced()) {
        headless::Reset();
        return true;
    }
    TBackend* desktop = sdl::StartDesktop();
    if (!desktop) return false;
    UseBackend(desktop);
    return true;
}

TBackendKind Backend() { return CurrentBackend().Kind(); }

uint32_t TickCount() { return CurrentBackend().TickCount(); }

bool IsSafeLink(std::string_view link) {
    if (link.empty() || link.front() == '-') return false;
    return std::none_of(link.begin(), link.end(), [](char c) { return uint8_t(c) < 32 || uint8_t(c) == 127; });
}

void CopyPixels(const TPixelView& target, int32_t x, int32_t y, const TPixelView& source) {
    if (!target.Pixels || !source.Pixels) return;
    int32_t x0 = std::max(x, 0), x1 = std::min(x + source.Width, target.Width);
    int32_t y0 = std::max(y, 0), y1 = std::min(y + source.Height, target.Height);
    if (x0 >= x1) return;
    for (int32_t row = y0; row < y1; ++row) {
        const uint8_t* from = source.Pixels + (size_t(source.Height - 1 - (row - y)) * size_t(source.Width) + size_t(x0 - x)) * 4;
        uint8_t* to = target.Pixels + (size_t(target.Height - 1 - row) * size_t(target.Width) + size_t(x0)) * 4;
        std::memcpy(to, from, size_t(x1 - x0) * 4);
    }
}

// ---- Fonts and text

TFontId CreateFont(const TFontSpec& spec) { return text::CreateFont(spec); }
void DeleteFont(TFontId font) { text::DeleteFont(font); }
TFontMetrics FontMetrics(TFontId font) { return text::Metrics(font); }
int32_t TextWidth(TFontId font, std::string_view text) { return text::Width(font, text); }

TDeviceContext MemoryContext(const TPixelView& pixels) { return TDeviceContext{.Pixels = pixels}; }
TDeviceContext WindowContext(TWindowId window) {
    TDeviceContext dc;
    dc.Window = window;
    return dc;
}

TFontId SelectFont(TDeviceContext& dc, TFontId font) { return std::exchange(dc.Font, font); }

void DrawText(TDeviceContext& dc, int32_t x, int32_t y, std::string_view text) {
    if (text.empty()) return;
    if (dc.Window)
        DrawTextOnWindow(dc, x, y, text);
    else
        text::Draw(dc.Pixels, dc.Font, x, y, text, dc.TextColour);
}

void CopyToContext(TDeviceContext& dc, int32_t x, int32_t y, const TPixelView& source) {
    if (dc.Window)
        CurrentBackend().Present(dc.Window, x, y, source);
    else
        CopyPixels(dc.Pixels, x, y, source);
}

// ---- Windows, input and time: the backend's

TWindowId CreateWindow(int32_t x, int32_t y, int32_t width, int32_t height) {
    return CurrentBackend().CreateWindow(x, y, width, height);
}
void DestroyWindow(TWindowId window) { CurrentBackend().DestroyWindow(window); }
void ShowWindow(TWindowId window) { CurrentBackend().ShowWindow(window); }
void MinimiseWindow(TWindowId window) { CurrentBackend().MinimiseWindow(window); }
void MoveWindow(TWindowId window, int32_t x, int32_t y) { CurrentBackend().MoveWindow(window, x, y); }
void ResizeWindow(TWindowId window, int32_t width, int32_t height) { CurrentBackend().ResizeWindow(window, width, height); }
TRect WindowRect(TWindowId window) { return CurrentBackend().WindowRect(window); }
void SetBorderless(TWindowId window, bool borderless) { CurrentBackend().SetBorderless(window, borderless); }
void SetCaption(TWindowId window, std::string_view caption) { CurrentBackend().SetCaption(window, caption); }
void SetIcon(TWindowId window, std::span<const TPixelView> icons) { CurrentBackend().SetIcon(window, icons); }
TWindowId ActiveWindow() { return CurrentBackend().ActiveWindow(); }
void ActivateWindow(TWindowId window) { CurrentBackend().ActivateWindow(window); }
bool WindowExists(TWindowId window) { return window != 0 && CurrentBackend().WindowExists(window); }

void InvalidateWindow(TWindowId window) { CurrentBackend().InvalidateWindow(window); }
bool NeedsPaint(TWindowId window) { return CurrentBackend().NeedsPaint(window); }
void ValidateWindow(TWindowId window) { CurrentBackend().ValidateWindow(window); }

void SetCapture(TWindowId window) { CurrentBackend().SetCapture(window); }
void ReleaseCapture() { CurrentBackend().ReleaseCapture(); }
TWindowId CaptureWindow() { return CurrentBackend().CaptureWindow(); }

void SetCursor(TCursor cursor) { CurrentBackend().SetCursor(cursor); }
TPoint CursorPos() { return CurrentBackend().CursorPos(); }
TPoint ScreenSize() { return CurrentBackend().ScreenSize(); }

void StartTimer(TWindowId window, uint32_t id, uint32_t ms) { CurrentBackend().StartTimer(window, id, ms); }
void StopTimer(TWindowId window, uint32_t id) { CurrentBackend().StopTimer(window, id); }

TEvent WaitEvent() { return CurrentBackend().WaitEvent(); }
bool PollEvent(TWindowId window, TEvent& event) { return CurrentBackend().PollEvent(window, event); }
bool WaitWindowEvent(TWindowId window, uint32_t timeoutMs, TEvent& event) {
    return CurrentBackend().WaitWindowEvent(window, timeoutMs, event);
}
void PostQuit() { CurrentBackend().PostQuit(); }

std::optional<std::string> ReadSettingValue(std::string_view section, std::string_view name) {
    return CurrentBackend().ReadSettingValue(section, name);
}
bool WriteSettingValue(std::string_view section, std::string_view name, std::string_view value) {
    return CurrentBackend().WriteSettingValue(section, name, value);
}

bool OpenExternal(std::string_view link) { return IsSafeLink(link) && CurrentBackend().OpenExternal(link); }

}  // namespace plat
