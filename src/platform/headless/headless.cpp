// The headless backend: windows in memory on a virtual screen, a virtual clock
// and input from a script. It keeps the rules of a desktop (activation,
// z-order, capture, coalesced timer ticks, pending paints) so that programs
// behave under it as they do on a real screen.
#include "platform/headless/headless.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <deque>
#include <map>
#include <memory>

#include "platform/backend.h"
#include "platform/events.h"

namespace plat::headless {
namespace {

constexpr uint32_t MinimumTimerInterval = 10;

struct TWindow {
    TWindowId Id = 0;
    TWindowState State;
    TShownImage Shown;
};

struct TTimer {
    TWindowId Window = 0;
    uint32_t Id = 0;
    uint32_t Interval = 0;
    uint32_t Due = 0;
};

// A buffer pixel is four bytes, blue first; on a little-endian machine that is
// the recorded 32-bit value itself, so rows move with one copy each.
static_assert(std::endian::native == std::endian::little);

void CopyPixels(void* to, const void* from, int32_t count) {
    if (count > 0) std::memcpy(to, from, size_t(count) * 4);
}

void ResizeImage(TShownImage& image, int32_t width, int32_t height) {
    TShownImage resized;
    resized.Width = width;
    resized.Height = height;
    resized.Pixels.assign(size_t(width) * size_t(height), 0);
    for (int32_t y = 0; y < std::min(height, image.Height); ++y)
        for (int32_t x = 0; x < std::min(width, image.Width); ++x) resized.Pixels[size_t(y) * size_t(width) + size_t(x)] = image.At(x, y);
    image = std::move(resized);
}

// Maps a key to the character typing it gives without shift, or 0.
uint8_t CharOfKey(uint32_t key) {
    if (key >= KeyA && key <= KeyZ) return uint8_t('a' + (key - KeyA));
    if (key >= Key0 && key <= Key9) return uint8_t('0' + (key - Key0));
    if (key >= KeyNumpad0 && key <= KeyNumpad9) return uint8_t('0' + (key - KeyNumpad0));
    switch (key) {
    case KeySpace:
    case KeyEnter:
    case KeyBackspace:
    case KeyEscape:
    case KeyTab: return uint8_t(key);
    default: return 0;
    }
}

std::string Lowered(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return lowered;
}

std::pair<std::string, std::string> SettingKey(std::string_view section, std::string_view name) {
    return {Lowered(section), Lowered(name)};
}

class THeadless final : public TBackend {
public:
    void Reset(int32_t screenWidth, int32_t screenHeight, uint32_t startTicks) {
        Screen = TPoint{screenWidth, screenHeight};
        Clock = startTicks;
        Cursor = TPoint{};
        Shape = TCursor::Arrow;
        Windows.clear();
        ZOrder.clear();
        Timers.clear();
        Script.clear();
        Queue.Clear();
        Links.clear();
        Settings.clear();
        Active = Capture = 0;
        NextWindow = 1;
    }

    // ---- Script and world, for the control functions

    void AddStep(std::function<void()> step) { Script.push_back(std::move(step)); }
    size_t ScriptLength() const { return Script.size(); }
    void ClearScript() { Script.clear(); }
    uint32_t Now() const { return Clock; }
    size_t PendingEvents() const { return Queue.Size(); }
    TCursor CurrentCursor() const { return Shape; }
    const std::vector<std::string>& OpenedLinks() const { return Links; }

    std::vector<TWindowId> WindowIds() const {
        std::vector<TWindowId> ids;
        for (const auto& w : Windows) ids.push_back(w->Id);
        return ids;
    }

    TWindowState State(TWindowId id) {
        TWindow* w = Find(id);
        return w ? w->State : TWindowState{};
    }

    const TShownImage& Shown(TWindowId id) {
        static const TShownImage none;
        TWindow* w = Find(id);
        return w ? w->Shown : none;
    }

    void AdvanceClock(uint32_t ms) {
        uint32_t end = Clock + ms;
        while (TTimer* timer = NextDue(end)) {
            Clock = timer->Due;
            if (!Queue.HoldsTimer(timer->Window, timer->Id))
                Queue.Push(TEvent{.Kind = TEventKind::Timer, .Window = timer->Window, .TimerId = timer->Id});
            // The tick waits in the queue until after this call: later ticks coalesce into it.
            uint32_t behind = end - timer->Due;
            timer->Due += (behind / timer->Interval + 1) * timer->Interval;
        }
        Clock = end;
    }

    void MoveCursor(TPoint screen) {
        Cursor = screen;
        SendMouse(TEventKind::MouseMove, 0);
    }

    void MoveCursorTo(TWindowId id, int32_t clientX, int32_t clientY) {
        TWindow* w = Find(id);
        if (w) MoveCursor(TPoint{w->State.Rect.Left + clientX, w->State.Rect.Top + clientY});
    }

    void Press(uint8_t button, TEventKind kind) {
        TWindowId target = MouseTarget();
        if (target && !Capture && target != Active) {
            Raise(target);
            Activate(target);
        }
        SendMouse(kind, button);
    }

    void SendMouse(TEventKind kind, uint8_t button) {
        TWindowId target = MouseTarget();
        TWindow* w = Find(target);
        if (!w) return;
        Queue.Push(TEvent{.Kind = kind,
                          .Window = target,
                          .X = Cursor.X - w->State.Rect.Left,
                          .Y = Cursor.Y - w->State.Rect.Top,
                          .Button = button});
    }

    void SendKey(uint32_t key, bool down) {
        if (!Active) return;
        Queue.Push(TEvent{.Kind = down ? TEventKind::KeyDown : TEventKind::KeyUp, .Window = Active, .Key = key});
        uint8_t c = CharOfKey(key);
        if (down && c) Queue.Push(TEvent{.Kind = TEventKind::Char, .Window = Active, .Char = c});
    }

    void LoseActivation() { Activate(0); }

    void RequestClose(TWindowId id) {
        if (Find(id)) Queue.Push(TEvent{.Kind = TEventKind::Close, .Window = id});
    }

    // ---- Backend

    TBackendKind Kind() const override { return TBackendKind::Headless; }
    uint32_t TickCount() override { return Clock; }

    TWindowId CreateWindow(int32_t x, int32_t y, int32_t width, int32_t height) override {
        auto w = std::make_unique<TWindow>();
        w->Id = NextWindow++;
        w->State.Exists = true;
        width = std::max(width, 0), height = std::max(height, 0);
        w->State.Rect = TRect{x, y, x + width, y + height};
        ResizeImage(w->Shown, width, height);
        ZOrder.push_back(w->Id);
        Windows.push_back(std::move(w));
        return Windows.back()->Id;
    }

    void DestroyWindow(TWindowId id) override {
        if (!Find(id)) return;
        if (Active == id) Active = 0;
        if (Capture == id) Capture = 0;
        std::erase_if(Timers, [id](const TTimer& t) { return t.Window == id; });
        std::erase(ZOrder, id);
        std::erase_if(Windows, [id](const auto& w) { return w->Id == id; });
        Queue.ForgetWindow(id);
    }

    void ShowWindow(TWindowId id) override {
        TWindow* w = Find(id);
        if (!w) return;
        bool appears = !w->State.Visible || w->State.Minimised;
        w->State.Visible = true;
        w->State.Minimised = false;
        Raise(id);
        Activate(id);
        if (appears) Queue.Invalidate(id);
    }

    void MinimiseWindow(TWindowId id) override {
        TWindow* w = Find(id);
        if (!w) return;
        w->State.Minimised = true;
        if (Active == id) Activate(0);
    }

    void MoveWindow(TWindowId id, int32_t x, int32_t y) override {
        TWindow* w = Find(id);
        if (!w) return;
        TRect& r = w->State.Rect;
        r = TRect{x, y, x + (r.Right - r.Left), y + (r.Bottom - r.Top)};
    }

    void ResizeWindow(TWindowId id, int32_t width, int32_t height) override {
        TWindow* w = Find(id);
        if (!w) return;
        width = std::max(width, 0), height = std::max(height, 0);
        TRect& r = w->State.Rect;
        bool changed = r.Right - r.Left != width || r.Bottom - r.Top != height;
        r.Right = r.Left + width;
        r.Bottom = r.Top + height;
        Raise(id);
        if (!changed) return;
        ResizeImage(w->Shown, width, height);
        if (w->State.Visible) Queue.Invalidate(id);
    }

    TRect WindowRect(TWindowId id) override {
        TWindow* w = Find(id);
        return w ? w->State.Rect : TRect{};
    }

    void SetBorderless(TWindowId id, bool borderless) override {
        if (TWindow* w = Find(id)) w->State.Borderless = borderless;
    }

    void SetCaption(TWindowId id, std::string_view caption) override {
        if (TWindow* w = Find(id)) w->State.Caption = std::string(caption);
    }

    void SetIcon(TWindowId id, std::span<const TPixelView> icons) override {
        TWindow* w = Find(id);
        if (!w) return;
        w->State.IconSizes.clear();
        for (const TPixelView& icon : icons) w->State.IconSizes.push_back(TPoint{icon.Width, icon.Height});
    }

    TWindowId ActiveWindow() override { return Active; }

    void ActivateWindow(TWindowId id) override {
        if (!Find(id)) return;
        Raise(id);
        Activate(id);
    }

    bool WindowExists(TWindowId id) override { return Find(id) != nullptr; }

    void InvalidateWindow(TWindowId id) override {
        if (Find(id)) Queue.Invalidate(id);
    }
    bool NeedsPaint(TWindowId id) override { return Queue.NeedsPaint(id); }
    void ValidateWindow(TWindowId id) override { Queue.Validate(id); }

    void Present(TWindowId id, int32_t x, int32_t y, const TPixelView& source) override {
        TWindow* w = Find(id);
        if (!w || !source.Pixels) return;
        TShownImage& image = w->Shown;
        int32_t x0 = std::max(x, 0), x1 = std::min(x + source.Width, image.Width);
        int32_t y0 = std::max(y, 0), y1 = std::min(y + source.Height, image.Height);
        for (int32_t row = y0; row < y1; ++row) {
            const uint8_t* from = source.Pixels + (size_t(source.Height - 1 - (row - y)) * size_t(source.Width) + size_t(x0 - x)) * 4;
            uint32_t* to = image.Pixels.data() + size_t(row) * size_t(image.Width);
            CopyPixels(to + x0, from, x1 - x0);
        }
        ++w->State.Presents;
    }

    void ReadWindow(TWindowId id, int32_t x, int32_t y, const TPixelView& into) override {
        TWindow* w = Find(id);
        if (!w || !into.Pixels) return;
        const TShownImage& image = w->Shown;
        int32_t x0 = std::max(x, 0), x1 = std::min(x + into.Width, image.Width);
        int32_t y0 = std::max(y, 0), y1 = std::min(y + into.Height, image.Height);
        for (int32_t row = y0; row < y1; ++row) {
            uint8_t* to = into.Pixels + (size_t(into.Height - 1 - (row - y)) * size_t(into.Width) + size_t(x0 - x)) * 4;
            CopyPixels(to, &image.Pixels[size_t(row) * size_t(image.Width) + size_t(x0)], x1 - x0);
        }
    }

    void SetCapture(TWindowId id) override {
        if (!Find(id) || Capture == id) return;
        ReleaseCapture();
        Capture = id;
    }

    void ReleaseCapture() override {
        if (!Capture) return;
        Queue.Push(TEvent{.Kind = TEventKind::CaptureLost, .Window = Capture});
        Capture = 0;
    }

    TWindowId CaptureWindow() override { return Capture; }

    void SetCursor(TCursor cursor) override { Shape = cursor; }
    TPoint CursorPos() override { return Cursor; }
    TPoint ScreenSize() override { return Screen; }

    void StartTimer(TWindowId id, uint32_t timerId, uint32_t ms) override {
        if (!Find(id)) return;
        StopTimer(id, timerId);
        uint32_t interval = std::max(ms, MinimumTimerInterval);
        Timers.push_back(TTimer{id, timerId, interval, Clock + interval});
    }

    void StopTimer(TWindowId id, uint32_t timerId) override {
        std::erase_if(Timers, [&](const TTimer& t) { return t.Window == id && t.Id == timerId; });
    }

    TEvent WaitEvent() override {
        TEvent event;
        while (!Queue.TakeAny(event)) {
            if (Script.empty())
                throw TStall("headless: the program waits for an event, but the event queue and the input script are empty (virtual time " +
                             std::to_string(Clock) + " ms, " + std::to_string(Windows.size()) + " windows)");
            auto step = std::move(Script.front());
            Script.pop_front();
            step();
        }
        return event;
    }

    bool PollEvent(TWindowId id, TEvent& event) override {
        if (Queue.TakeFor(id, event)) return true;
        AdvanceClock(1);
        return false;
    }

    // The clock runs on from tick to tick until one of this window's events
    // is queued or the timeout is up; the script waits for a WaitEvent.
    bool WaitWindowEvent(TWindowId id, uint32_t timeoutMs, TEvent& event) override {
        const uint32_t end = Clock + timeoutMs;
        while (!Queue.TakeFor(id, event)) {
            const TTimer* next = NextDue(end);
            if (!next) {
                Clock = end;
                return false;
            }
            AdvanceClock(next->Due - Clock);
        }
        return true;
    }

    void PostQuit() override { Queue.Push(TEvent{.Kind = TEventKind::Quit}); }

    std::optional<std::string> ReadSettingValue(std::string_view section, std::string_view name) override {
        auto found = Settings.find(SettingKey(section, name));
        if (found == Settings.end()) return std::nullopt;
        return found->second;
    }

    bool WriteSettingValue(std::string_view section, std::string_view name, std::string_view value) override {
        Settings[SettingKey(section, name)] = std::string(value);
        return true;
    }

    bool OpenExternal(std::string_view link) override {
        Links.emplace_back(link);
        return true;
    }

private:
    TWindow* Find(TWindowId id) {
        for (auto& w : Windows)
            if (w->Id == id) return w.get();
        return nullptr;
    }

    void Raise(TWindowId id) {
        std::erase(ZOrder, id);
        ZOrder.push_back(id);
    }

    void Activate(TWindowId id) {
        if (id == Active) return;
        if (Active) Queue.Push(TEvent{.Kind = TEventKind::Activate, .Window = Active, .Active = false});
        Active = id;
        if (id) Queue.Push(TEvent{.Kind = TEventKind::Activate, .Window = id, .Active = true});
    }

    // The capture window, else the topmost shown window under the cursor.
    TWindowId MouseTarget() {
        if (Capture) return Capture;
        for (auto it = ZOrder.rbegin(); it != ZOrder.rend(); ++it) {
            const TWindowState& s = Find(*it)->State;
            const TRect& r = s.Rect;
            if (s.Visible && !s.Minimised && Cursor.X >= r.Left && Cursor.X < r.Right && Cursor.Y >= r.Top && Cursor.Y < r.Bottom)
                return *it;
        }
        return 0;
    }

    // The timer whose tick falls due first, no later than end.
    TTimer* NextDue(uint32_t end) {
        TTimer* next = nullptr;
        uint32_t span = end - Clock;
        for (TTimer& t : Timers) {
            uint32_t wait = t.Due - Clock;
            if (wait <= span && (!next || wait < next->Due - Clock)) next = &t;
        }
        return next;
    }

    TPoint Screen{1024, 768};
    uint32_t Clock = 100000;
    TPoint Cursor;
    TCursor Shape = TCursor::Arrow;
    std::vector<std::unique_ptr<TWindow>> Windows;  // oldest first
    std::vector<TWindowId> ZOrder;                   // topmost last
    std::vector<TTimer> Timers;
    std::deque<std::function<void()>> Script;
    TEventQueue Queue;
    std::vector<std::string> Links;
    std::map<std::pair<std::string, std::string>, std::string> Settings;  // by names in lower case
    TWindowId Active = 0, Capture = 0, NextWindow = 1;
};

THeadless& World() {
    static THeadless world;
    return world;
}

}  // namespace

TBackend& Instance() { return World(); }

void Reset(int32_t screenWidth, int32_t screenHeight, uint32_t startTicks) {
    World().Reset(screenWidth, screenHeight, startTicks);
    UseBackend(&World());
}

uint32_t Now() { return World().Now(); }
void Advance(uint32_t ms) { World().AdvanceClock(ms); }

void MoveMouse(int32_t screenX, int32_t screenY) {
    World().AddStep([=] { World().MoveCursor(TPoint{screenX, screenY}); });
}
void MoveMouseTo(TWindowId window, int32_t clientX, int32_t clientY) {
    World().AddStep([=] { World().MoveCursorTo(window, clientX, clientY); });
}
void Press(uint8_t button) {
    World().AddStep([=] { World().Press(button, TEventKind::ButtonDown); });
}
void Release(uint8_t button) {
    World().AddStep([=] { World().SendMouse(TEventKind::ButtonUp, button); });
}
void Click(uint8_t button) {
    World().AddStep([=] {
        World().Press(button, TEventKind::ButtonDown);
        World().SendMouse(TEventKind::ButtonUp, button);
    });
}
void DoubleClick(uint8_t button) {
    World().AddStep([=] {
        World().Press(button, TEventKind::ButtonDown);
        World().SendMouse(TEventKind::ButtonUp, button);
        World().SendMouse(TEventKind::DoubleClick, button);
        World().SendMouse(TEventKind::ButtonUp, button);
    });
}
void KeyDown(uint32_t key) {
    World().AddStep([=] { World().SendKey(key, true); });
}
void KeyUp(uint32_t key) {
    World().AddStep([=] { World().SendKey(key, false); });
}
void Key(uint32_t key) {
    World().AddStep([=] {
        World().SendKey(key, true);
        World().SendKey(key, false);
    });
}
void ActivateOther() {
    World().AddStep([] { World().LoseActivation(); });
}
void Wait(uint32_t ms) {
    World().AddStep([=] { World().AdvanceClock(ms); });
}
void Call(std::function<void()> step) { World().AddStep(std::move(step)); }
void CloseRequest(TWindowId window) {
    World().AddStep([=] { World().RequestClose(window); });
}
size_t ScriptLength() { return World().ScriptLength(); }
void ClearScript() { World().ClearScript(); }

std::vector<TWindowId> Windows() { return World().WindowIds(); }
TWindowState State(TWindowId window) { return World().State(window); }
const TShownImage& Shown(TWindowId window) { return World().Shown(window); }
TCursor CurrentCursor() { return World().CurrentCursor(); }
std::vector<std::string> OpenedLinks() { return World().OpenedLinks(); }
size_t PendingEvents() { return World().PendingEvents(); }

}  // namespace plat::headless
