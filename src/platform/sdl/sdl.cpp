// The desktop backend on SDL2: real top-level windows (X11, or Wayland where
// SDL offers it), SDL's events translated for the front end, repeating timers
// from SDL's timer thread, capture, cursors and window transfer.
#include <SDL.h>
#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/pixelrows.h"
#include "platform/posix/posix.h"
#include "platform/sdl/x11.h"
#include "platform/sdl/xshm.h"
#include "platform/text/text.h"

namespace plat::sdl {
namespace {

// Timers tick on SDL's timer thread. A tick is pushed into SDL's queue only
// when none of the same timer waits there; the front end coalesces further.
struct TTimer {
    TTimerKey Key;
    SDL_TimerID Handle = 0;
    bool Pending = false;
};

struct TTimerTable {
    std::mutex Lock;
    std::map<uintptr_t, TTimer> BySerial;
    uintptr_t NextSerial = 1;
    uint32_t EventType = 0;
};

TTimerTable Timers;

Uint32 TimerTick(Uint32 interval, void* param) {
    std::lock_guard guard(Timers.Lock);
    auto it = Timers.BySerial.find(reinterpret_cast<uintptr_t>(param));
    if (it == Timers.BySerial.end()) return 0;
    if (!it->second.Pending) {
        it->second.Pending = true;
        SDL_Event event{};
        event.type = Timers.EventType;
        event.user.data1 = param;
        SDL_PushEvent(&event);
    }
    return interval;
}

// With NumLock off the keypad's digits are the cursor keys they are labelled with.
uint32_t KeypadNavigationKey(SDL_Keycode key) {
    switch (key) {
    case SDLK_KP_8: return KeyUp;
    case SDLK_KP_2: return KeyDown;
    case SDLK_KP_4: return KeyLeft;
    case SDLK_KP_6: return KeyRight;
    case SDLK_KP_7: return KeyHome;
    case SDLK_KP_1: return KeyEnd;
    case SDLK_KP_9: return KeyPageUp;
    case SDLK_KP_3: return KeyPageDown;
    case SDLK_KP_0: return KeyInsert;
    case SDLK_KP_PERIOD: return KeyDelete;
    case SDLK_KP_5: return KeyClear;
    default: return 0;
    }
}

uint32_t KeyOf(SDL_Keycode key, Uint16 modifiers) {
    if (!(modifiers & KMOD_NUM))
        if (uint32_t navigation = KeypadNavigationKey(key)) return navigation;
    if (key >= SDLK_a && key <= SDLK_z) return KeyA + uint32_t(key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9) return Key0 + uint32_t(key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12) return KeyF1 + uint32_t(key - SDLK_F1);
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return KeyNumpad0 + 1 + uint32_t(key - SDLK_KP_1);
    switch (key) {
    case SDLK_BACKSPACE: return KeyBackspace;
    case SDLK_TAB: return KeyTab;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return KeyEnter;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return KeyShift;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return KeyControl;
    case SDLK_LALT:
    case SDLK_RALT: return KeyAlt;
    case SDLK_PAUSE: return KeyPause;
    case SDLK_CAPSLOCK: return KeyCapsLock;
    case SDLK_ESCAPE: return KeyEscape;
    case SDLK_SPACE: return KeySpace;
    case SDLK_PAGEUP: return KeyPageUp;
    case SDLK_PAGEDOWN: return KeyPageDown;
    case SDLK_END: return KeyEnd;
    case SDLK_HOME: return KeyHome;
    case SDLK_LEFT: return KeyLeft;
    case SDLK_UP: return KeyUp;
    case SDLK_RIGHT: return KeyRight;
    case SDLK_DOWN: return KeyDown;
    case SDLK_INSERT: return KeyInsert;
    case SDLK_DELETE: return KeyDelete;
    case SDLK_KP_0: return KeyNumpad0;
    case SDLK_KP_MULTIPLY: return KeyMultiply;
    case SDLK_KP_PLUS: return KeyAdd;
    case SDLK_KP_MINUS: return KeySubtract;
    case SDLK_KP_PERIOD: return KeyDecimal;
    case SDLK_KP_DIVIDE: return KeyDivide;
    case SDLK_SEMICOLON: return KeySemicolon;
    case SDLK_EQUALS: return KeyEquals;
    case SDLK_COMMA: return KeyComma;
    case SDLK_MINUS: return KeyMinus;
    case SDLK_PERIOD: return KeyPeriod;
    case SDLK_SLASH: return KeySlash;
    case SDLK_BACKQUOTE: return KeyBackquote;
    case SDLK_LEFTBRACKET: return KeyLeftBracket;
    case SDLK_BACKSLASH: return KeyBackslash;
    case SDLK_RIGHTBRACKET: return KeyRightBracket;
    case SDLK_QUOTE: return KeyQuote;
    default: return 0;
    }
}

// Keys whose character text input does not report.
bool IsControlCharacterKey(uint32_t key) {
    return key == KeyEnter || key == KeyBackspace || key == KeyEscape || key == KeyTab;
}

// Decodes one UTF-8 sequence; malformed bytes count as one unmappable character.
uint32_t NextCodePoint(const char*& s) {
    auto byte = [&s] { return uint8_t(*s); };
    uint8_t lead = byte();
    ++s;
    int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    uint32_t c = uint32_t(lead) & (extra == 0 ? 0x7Fu : 0x3Fu >> extra);
    if (lead >= 0x80 && extra == 0) return 0xFFFD;
    for (int i = 0; i < extra; ++i, ++s) {
        if ((byte() & 0xC0) != 0x80) return 0xFFFD;
        c = c << 6 | (byte() & 0x3F);
    }
    return c;
}

constexpr uint32_t LostConnectionPollMs = 10;
constexpr Uint32 MinimumTimerMs = 10;

bool HasEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value && value[0];
}

// The desktop drivers worth trying: those whose display the session names.
std::string DesktopDrivers() {
    std::string drivers;
    if (HasEnvironment("DISPLAY")) drivers = "x11";
    if (HasEnvironment("WAYLAND_DISPLAY")) drivers += drivers.empty() ? "wayland" : ",wayland";
    return drivers;
}

// SDL opens X's input method as it starts, and the input method parses the
// locale's compose table into the heap for good (half a megabyte for UTF-8
// locales). The reader takes every key by its code and no composed text,
// so the table read while SDL starts is an empty one; the variable is put
// back for the rest of the process and the programs it starts.
constexpr const char* kComposeFileVariable = "XCOMPOSEFILE";
constexpr const char* kNoComposeFile = "/dev/null";

class TWithoutComposeTable {
public:
    TWithoutComposeTable() {
        if (const char* value = std::getenv(kComposeFileVariable)) Saved = value;
        setenv(kComposeFileVariable, kNoComposeFile, 1);
    }
    ~TWithoutComposeTable() {
        if (Saved)
            setenv(kComposeFileVariable, Saved->c_str(), 1);
        else
            unsetenv(kComposeFileVariable);
    }
    TWithoutComposeTable(const TWithoutComposeTable&) = delete;
    TWithoutComposeTable& operator=(const TWithoutComposeTable&) = delete;

private:
    std::optional<std::string> Saved;
};

bool StartVideo() {
    TWithoutComposeTable noTable;
    return SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) == 0;
}

bool IsDesktopDriver(const char* driver) {
    return driver && (std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "wayland") == 0);
}

// Memory blocks this large or larger (the reader's page-sized images) lie in
// mappings of their own, which go back to the system when they are freed;
// malloc's moving threshold would soon put them in the heap, where one freed
// in the middle stays resident.
constexpr int kOwnMappingBytes = 1024 * 1024;

// Never none, even for 0 x 0.
size_t MappedBytes(int32_t width, int32_t height) {
    return std::max<size_t>(size_t(std::max(width, 0)) * size_t(std::max(height, 0)) * 4, 4);
}

bool IsBgrx(const SDL_PixelFormat* format) {
    return format->BytesPerPixel == 4 && format->Rmask == 0x00FF0000 && format->Gmask == 0x0000FF00 && format->Bmask == 0x000000FF;
}

// Copies the image placed at (x, y) into the locked window surface, clipped.
void CopyToSurface(SDL_Surface* surface, int32_t x, int32_t y, const TPixelView& source) {
    const bool direct = IsBgrx(surface->format);
    ForEachPlacedRow(source, x, y, surface->w, surface->h, [&](int32_t row, int32_t column, const uint8_t* from, int32_t count) {
        uint8_t* to = static_cast<uint8_t*>(surface->pixels) + ptrdiff_t(row) * surface->pitch +
                      ptrdiff_t(column) * surface->format->BytesPerPixel;
        if (direct)
            std::memcpy(to, from, size_t(count) * 4);
        else
            SDL_ConvertPixels(count, 1, SDL_PIXELFORMAT_ARGB8888, from, count * 4, surface->format->format, to, surface->pitch);
    });
}

class TSdl final : public TBackend {
public:
    bool Open() {
        mallopt(M_MMAP_THRESHOLD, kOwnMappingBytes);
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
        // The accelerated window framebuffer re-creates the X window on the
        // first paint, which loses the position set while it was hidden, and
        // costs a GL stack of threads and memory for a plain copy.
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
        // Only a real desktop will do: SDL would fall back to drivers that
        // show nothing (offscreen) and the reader would run unseen.
        const std::string drivers = DesktopDrivers();
        if (drivers.empty()) return false;
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
        if (!StartVideo()) return false;
        if (!IsDesktopDriver(SDL_GetCurrentVideoDriver())) {
            SDL_Quit();
            return false;
        }
        x11::StartSession();
        Timers.EventType = SDL_RegisterEvents(1);
        Arrow = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
        Hand = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
        SDL_StartTextInput();
        return true;
    }

    TBackendKind Kind() const override { return TBackendKind::Desktop; }

    // Page-sized images are made and dropped as the window's width changes and
    // as views are prepared: each lies in a mapping of its own (a segment the
    // X server reads windows' pictures from, where it can), which holds no
    // memory until it is written and goes back to the system when it is
    // dropped, where one freed in the middle of the heap would stay resident.
    TBufferMemory AllocateBuffer(int32_t width, int32_t height) override {
        if (std::optional<TBufferMemory> shared = xshm::Allocate(width, height)) return *shared;
        const size_t bytes = MappedBytes(width, height);
        void* pixels = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pixels == MAP_FAILED) return {};
        width = std::max(width, 0);
        height = std::max(height, 0);
        return TBufferMemory{TPixelView{static_cast<uint8_t*>(pixels), width, height, width * 4}, 0};
    }
    void ReleaseBuffer(const TBufferMemory& memory) override {
        if (xshm::Release(memory)) return;
        if (memory.View.Pixels) munmap(memory.View.Pixels, MappedBytes(memory.View.Width, memory.View.Height));
    }
    uint32_t TickCount() override { return posix::MonotonicMilliseconds(); }

    TWindowId CreateWindow(int32_t x, int32_t y, int32_t width, int32_t height) override {
        SDL_Window* window = SDL_CreateWindow("LeafkitWin", x, y, std::max(width, 1), std::max(height, 1), SDL_WINDOW_HIDDEN);
        if (!window) {
            front::Fail(std::string("the desktop refused a window: ") + SDL_GetError());
            return 0;
        }
        x11::AdoptWindow(window);
        TWindowId id = SDL_GetWindowID(window);
        NativeWindows[id] = x11::NativeWindow(window);
        return id;
    }

    void DestroyWindow(TWindowId id) override {
        StopTimers([id](const TTimer& t) { return t.Key.Window == id; });
        xshm::ForgetWindow(id);
        if (SDL_Window* window = Find(id)) SDL_DestroyWindow(window);
        NativeWindows.erase(id);
        Gone.erase(id);
        Pictured.erase(id);
    }

    bool ShowWindow(TWindowId id) override {
        SDL_Window* window = Find(id);
        if (!window) return false;
        Uint32 flags = SDL_GetWindowFlags(window);
        bool appears = !(flags & SDL_WINDOW_SHOWN) || (flags & SDL_WINDOW_MINIMIZED);
        if (flags & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(window);
        SDL_ShowWindow(window);
        Activate(window);
        return appears;
    }

    void MinimiseWindow(TWindowId id) override {
        if (SDL_Window* window = Find(id)) SDL_MinimizeWindow(window);
    }

    void MoveWindow(TWindowId id, int32_t x, int32_t y) override {
        if (SDL_Window* window = Find(id)) SDL_SetWindowPosition(window, x, y);
    }

    // SDL's own raise asks for activation as well; on X11 the stacking order
    // is changed alone. (Wayland lets no program raise itself.)
    void ResizeWindow(TWindowId id, int32_t width, int32_t height) override {
        SDL_Window* window = Find(id);
        if (!window) return;
        SDL_SetWindowSize(window, std::max(width, 1), std::max(height, 1));
        x11::Raise(window);
    }

    TRect WindowRect(TWindowId id) override {
        SDL_Window* window = Find(id);
        if (!window) return TRect{};
        int x = 0, y = 0, width = 0, height = 0;
        SDL_GetWindowPosition(window, &x, &y);
        SDL_GetWindowSize(window, &width, &height);
        return TRect{x, y, x + width, y + height};
    }

    void SetBorderless(TWindowId id, bool borderless) override {
        if (SDL_Window* window = Find(id)) SDL_SetWindowBordered(window, borderless ? SDL_FALSE : SDL_TRUE);
    }

    void SetCaption(TWindowId id, std::string_view caption) override {
        if (SDL_Window* window = Find(id)) SDL_SetWindowTitle(window, text::Utf8FromWindows1252(caption).c_str());
    }

    // SDL hands the desktop one image: the largest, which it scales down.
    void SetIcon(TWindowId id, std::span<const TPixelView> icons) override {
        SDL_Window* window = Find(id);
        const TPixelView* largest = nullptr;
        for (const TPixelView& icon : icons)
            if (icon.Pixels && icon.Width > 0 && icon.Height > 0 && (!largest || icon.Width > largest->Width)) largest = &icon;
        if (!window || !largest) return;
        const TPixelView& icon = *largest;
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, icon.Width, icon.Height, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!surface) return;
        bool hasAlpha = false;
        for (int32_t y = 0; y < icon.Height; ++y)
            for (int32_t x = 0; x < icon.Width; ++x) hasAlpha |= BottomUpPixel(icon, x, y)[3] != 0;
        for (int32_t y = 0; y < icon.Height; ++y) {
            uint8_t* to = static_cast<uint8_t*>(surface->pixels) + ptrdiff_t(y) * surface->pitch;
            std::memcpy(to, BottomUpRow(icon, y), size_t(icon.Width) * 4);
            if (!hasAlpha)
                for (int32_t x = 0; x < icon.Width; ++x) to[x * 4 + 3] = 255;
        }
        SDL_SetWindowIcon(window, surface);
        SDL_FreeSurface(surface);
    }

    void ActivateWindow(TWindowId id) override {
        if (SDL_Window* window = Find(id)) Activate(window);
    }

    // An image in one of the X server's segments goes to the window from
    // there, and so does any image onto a window shown from a segment. Other
    // images are copied into SDL's framebuffer, bottom-up rows into its
    // top-down ones in reverse order.
    void Present(TWindowId id, int32_t x, int32_t y, const TPixelView& source) override {
        SDL_Window* window = Find(id);
        if (!window) return;
        if (xshm::Put(id, window, x, y, source)) {
            Pictured.erase(id);
            return;
        }
        SDL_Surface* surface = SDL_GetWindowSurface(window);
        if (!surface) return;
        const TPlacement at = Place(x, y, source.Width, source.Height, surface->w, surface->h);
        if (at.Empty()) return;
        if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
        CopyToSurface(surface, x, y, source);
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        const SDL_Rect area{at.TargetLeft, at.TargetTop, at.Width, at.Height};
        SDL_UpdateWindowSurfaceRects(window, &area, 1);
        Pictured.insert(id);
    }

    // The server keeps no window's pixels: a window mapped again, or
    // uncovered, shows nothing until it is drawn. Its last picture goes back
    // at once — from the segment it came from, or from SDL's framebuffer,
    // which still holds it — also for a window whose owner no longer paints
    // it (a message box that lost activation stays on the screen until it is
    // destroyed). A picture a resize dropped is not sent (SDL refuses its
    // framebuffer) until the window is drawn again.
    void ShowPictureAgain(TWindowId id) {
        SDL_Window* window = Find(id);
        if (!window || xshm::PutAgain(id, window)) return;
        if (Pictured.count(id)) SDL_UpdateWindowSurface(window);
    }

    void CaptureMouse(TWindowId id) override { SDL_CaptureMouse(id ? SDL_TRUE : SDL_FALSE); }

    void SetCursor(TCursor cursor) override { SDL_SetCursor(cursor == TCursor::Hand ? Hand : Arrow); }

    // Asked of the server each time: SDL's global mouse state can keep an old
    // position under synthetic input, which would leave a dragged window
    // behind the pointer.
    TPoint CursorPos() override {
        if (std::optional<TPoint> pointer = x11::PointerPosition()) return *pointer;
        int x = 0, y = 0;
        SDL_GetGlobalMouseState(&x, &y);
        return TPoint{x, y};
    }

    TPoint ScreenSize() override {
        SDL_DisplayMode mode{};
        if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return TPoint{};
        return TPoint{mode.w, mode.h};
    }

    void StartTimer(TTimerKey key, uint32_t ms) override {
        StopTimer(key);
        uintptr_t serial = 0;
        {
            std::lock_guard guard(Timers.Lock);
            serial = Timers.NextSerial++;
            Timers.BySerial[serial] = TTimer{key, 0, false};
        }
        SDL_TimerID handle = SDL_AddTimer(std::max<Uint32>(ms, MinimumTimerMs), TimerTick, reinterpret_cast<void*>(serial));
        std::lock_guard guard(Timers.Lock);
        auto it = Timers.BySerial.find(serial);
        if (it != Timers.BySerial.end()) it->second.Handle = handle;
    }

    void StopTimer(TTimerKey key) override {
        StopTimers([&](const TTimer& t) { return t.Key == key; });
    }

    void PumpEvents() override {
        if (x11::ConnectionLost()) return CloseEveryWindow();
        SDL_Event event;
        while (SDL_PollEvent(&event)) Translate(event);
    }

    bool AwaitEvents(uint32_t timeoutMs) override {
        if (x11::ConnectionLost()) {
            CloseEveryWindow();
            if (NativeWindows.empty()) SDL_Delay(LostConnectionPollMs);
            return !NativeWindows.empty();
        }
        SDL_Event event;
        const int got = timeoutMs == WaitForever ? SDL_WaitEvent(&event) : SDL_WaitEventTimeout(&event, int(std::min<uint32_t>(timeoutMs, INT32_MAX)));
        if (!got) return false;
        Translate(event);
        PumpEvents();
        return true;
    }

    bool OpenExternal(std::string_view link) override { return posix::SpawnOpener(link); }
    // Free pages anywhere in the heap, not only at its top as glibc's own trimming.
    void ReturnFreeMemory() override { malloc_trim(0); }

    TSettingsStore& Settings() override { return SystemSettings(); }
    TPrintService& Printing() override { return SystemPrinting(); }

private:
    // Without the server connection, or once another client has destroyed the
    // window, SDL's window calls would wait forever for replies that never
    // come (hiding waits for an unmap): such windows are only forgotten.
    SDL_Window* Find(TWindowId id) {
        if (x11::ConnectionLost() || Gone.count(id) || !NativeWindows.count(id)) return nullptr;
        return SDL_GetWindowFromID(id);
    }

    static void Activate(SDL_Window* window) {
        SDL_RaiseWindow(window);
        SDL_SetWindowInputFocus(window);
    }

    void StopTimers(const std::function<bool(const TTimer&)>& match) {
        std::vector<SDL_TimerID> handles;
        {
            std::lock_guard guard(Timers.Lock);
            for (auto it = Timers.BySerial.begin(); it != Timers.BySerial.end();) {
                if (match(it->second)) {
                    handles.push_back(it->second.Handle);
                    it = Timers.BySerial.erase(it);
                } else {
                    ++it;
                }
            }
        }
        for (SDL_TimerID handle : handles) SDL_RemoveTimer(handle);
    }

    // Without a connection there are no windows left to show: each asks to close.
    void CloseEveryWindow() {
        for (const auto& [id, native] : NativeWindows) front::Post(TEvent{.Kind = TEventKind::Close, .Window = id});
    }

    // SDL may replace a window's X window (it does for an accelerated
    // framebuffer): a miss refreshes what is known of them.
    TWindowId WindowOfNative(uint64_t native) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            for (const auto& [id, x] : NativeWindows)
                if (x == native && Find(id)) return id;
            for (auto& [id, x] : NativeWindows) x = x11::NativeWindow(Find(id));
        }
        return 0;
    }

    // Pointer motions come from the server's events; a window destroyed by
    // another client ends like one the user closes.
    void TranslateSystemEvent(const SDL_Event& e) {
        if (std::optional<x11::TPointerMotion> motion = x11::PointerMotion(e)) {
            if (TWindowId id = WindowOfNative(motion->Window)) Mouse(TEventKind::MouseMove, id, motion->X, motion->Y, 0);
        } else if (std::optional<uint64_t> destroyed = x11::DestroyedWindow(e)) {
            TWindowId id = WindowOfNative(*destroyed);
            if (!id) return;
            NativeWindows[id] = x11::NativeWindow(Find(id));
            if (NativeWindows[id] != *destroyed) return;  // SDL's own replacement
            Gone.insert(id);
            front::Post(TEvent{.Kind = TEventKind::Close, .Window = id});
        }
    }

    // While a button is down the server's own motion events carry the pointer;
    // with none down the server sends only XInput2 motion, which SDL turns into
    // these, so hovering still reaches the window.
    void TranslateMotion(const SDL_MouseMotionEvent& e) {
        if (!x11::InSession() || e.state == 0) Mouse(TEventKind::MouseMove, e.windowID, e.x, e.y, 0);
    }

    void Translate(const SDL_Event& e) {
        if (e.type == Timers.EventType) return TranslateTick(e.user);
        switch (e.type) {
        case SDL_SYSWMEVENT: return TranslateSystemEvent(e);
        case SDL_WINDOWEVENT: return TranslateWindow(e.window);
        case SDL_MOUSEMOTION: return TranslateMotion(e.motion);
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: return TranslateButton(e.button);
        case SDL_KEYDOWN:
        case SDL_KEYUP: return TranslateKey(e.key);
        case SDL_TEXTINPUT: return TranslateText(e.text);
        default: return;
        }
    }

    // The timer may queue its next tick once this one reached the front end.
    void TranslateTick(const SDL_UserEvent& e) {
        TTimerKey key;
        {
            std::lock_guard guard(Timers.Lock);
            auto it = Timers.BySerial.find(reinterpret_cast<uintptr_t>(e.data1));
            if (it == Timers.BySerial.end()) return;
            it->second.Pending = false;
            key = it->second.Key;
        }
        front::TimerTicked(key);
    }

    void TranslateWindow(const SDL_WindowEvent& e) {
        TWindowId id = e.windowID;
        if (!Find(id)) return;
        switch (e.event) {
        case SDL_WINDOWEVENT_EXPOSED:
            ShowPictureAgain(id);
            front::Exposed(id);
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            Pictured.erase(id);
            xshm::Forget(id);
            front::Exposed(id);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: front::Focused(id); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: front::Unfocused(id); break;
        case SDL_WINDOWEVENT_CLOSE: front::Post(TEvent{.Kind = TEventKind::Close, .Window = id}); break;
        default: break;
        }
    }

    // While captured every mouse event goes to the capture window, placed by
    // the screen position when SDL reports it for another window.
    void Mouse(TEventKind kind, TWindowId source, int32_t x, int32_t y, uint8_t button) {
        const TWindowId capture = front::CaptureWindow();
        TWindowId target = capture ? capture : source;
        if (!Find(target)) return;
        if (target != source) {
            TPoint screen = CursorPos();
            TRect rect = WindowRect(target);
            x = screen.X - rect.Left;
            y = screen.Y - rect.Top;
        }
        front::Post(TEvent{.Kind = kind, .Window = target, .X = x, .Y = y, .Button = button});
    }

    void TranslateButton(const SDL_MouseButtonEvent& e) {
        if (e.button != SDL_BUTTON_LEFT && e.button != SDL_BUTTON_RIGHT) return;
        uint8_t button = e.button == SDL_BUTTON_LEFT ? 0 : 1;
        TEventKind kind = TEventKind::ButtonUp;
        if (e.state == SDL_PRESSED) kind = e.clicks % 2 == 0 ? TEventKind::DoubleClick : TEventKind::ButtonDown;
        Mouse(kind, e.windowID, e.x, e.y, button);
    }

    void TranslateKey(const SDL_KeyboardEvent& e) {
        uint32_t key = KeyOf(e.keysym.sym, e.keysym.mod);
        if (!key || !Find(e.windowID)) return;
        bool down = e.state == SDL_PRESSED;
        front::Post(TEvent{.Kind = down ? TEventKind::KeyDown : TEventKind::KeyUp, .Window = e.windowID, .Key = key});
        if (down && IsControlCharacterKey(key)) front::Post(TEvent{.Kind = TEventKind::Char, .Window = e.windowID, .Char = uint8_t(key)});
    }

    void TranslateText(const SDL_TextInputEvent& e) {
        if (!Find(e.windowID)) return;
        for (const char* s = e.text; *s;) {
            uint8_t c = 0;
            if (text::Windows1252FromUnicode(NextCodePoint(s), c)) front::Post(TEvent{.Kind = TEventKind::Char, .Window = e.windowID, .Char = c});
        }
    }

    std::map<TWindowId, uint64_t> NativeWindows;  // every window of ours, with its X window
    std::set<TWindowId> Gone;                     // destroyed by another client
    std::set<TWindowId> Pictured;                 // SDL's framebuffer holds what the window last showed
    SDL_Cursor* Arrow = nullptr;
    SDL_Cursor* Hand = nullptr;
};

}  // namespace
}  // namespace plat::sdl

namespace plat {

// Never destroyed, as the front end: buffers it made are released at exit.
TBackend* OpenDesktopBackend() {
    static sdl::TSdl& desktop = *new sdl::TSdl;
    static const bool open = desktop.Open();
    if (!open) front::Fail("no desktop display is available");
    return open ? &desktop : nullptr;
}

}  // namespace plat
