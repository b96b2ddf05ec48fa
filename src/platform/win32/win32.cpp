// The desktop backend on Windows USER and GDI: top-level windows of the class
// "WCLeafkit", whose window procedure turns the system's messages into the
// front end's events; the thread's message queue pumped and waited on;
// SetTimer ticks, mouse capture, the arrow and "HANDPOINT" cursors, and
// images copied to windows from their DIB sections with BitBlt.
#include <algorithm>
#include <map>
#include <string>

#include "platform/backend.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/printing.h"
#include "platform/win32/system/system.h"

namespace plat::win32 {
namespace {

// Carries out window, cursor, timer and drawing requests with USER and GDI calls, and turns the
// system's messages into calls on the front end. OpenDesktopBackend registers the window class
// once and returns the one shared backend. CreateWindow stores an id in the native window, and
// WindowProcedure reads it back to route messages to Handle. PumpEvents drives that path for
// queued messages, but USER calls such as UpdateWindow or ReleaseCapture can enter the procedure
// directly, so Handle may run in the middle of another method.
constexpr const char* WindowClassName = "WCLeafkit";
constexpr const char* WindowName = "LeafkitWin";
constexpr UINT WindowClassStyle = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;  // 11
constexpr DWORD FramedStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;      // 0x02CF0000
constexpr DWORD BorderlessStyle = WS_SYSMENU;                             // no caption, no border
// SetBorderless carries these bits over from the current style. Without them a style change would
// clear the visible, minimised or disabled state.
constexpr DWORD KeptStyleBits = WS_VISIBLE | WS_MINIMIZE | WS_DISABLED;   // state, not shape
constexpr DWORD CreationExStyle = WS_EX_CONTROLPARENT;
constexpr UINT SizeWithoutMoving = SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOOWNERZORDER;  // 0x212
// SWP_FRAMECHANGED makes the system recompute the frame after a style change. The other flags
// leave position, size, stacking and activation alone.
constexpr UINT NewFrame = SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
constexpr const char* HandCursorName = "HANDPOINT";
constexpr const char* IconName = "MAINICON";
constexpr WPARAM HighestKey = 254;

// Mouse coordinates are packed as two signed 16-bit halves. They go negative left of or above the
// client area, as happens while the mouse is captured: 0xFFF6012C gives x = 300 here and y = -10
// from HighSigned. Without the int16_t step, y would read 65526.
int32_t LowSigned(LPARAM value) { return int16_t(uint16_t(uint32_t(value) & 0xFFFF)); }
int32_t HighSigned(LPARAM value) { return int16_t(uint16_t(uint32_t(value) >> 16)); }

LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Maps the front end's window ids to native windows. An id that is not in the map makes an
// operation do nothing or return an empty result.
class TWin32 final : public TBackend {
public:
    // Must succeed before CreateWindow, which needs Instance and the registered class. The class
    // gets no cursor and no background brush, because Handle answers WM_SETCURSOR and
    // WM_ERASEBKGND itself.
    bool Open() {
        Instance = GetModuleHandleA(nullptr);
        WNDCLASSA windowClass{};
        windowClass.style = WindowClassStyle;
        windowClass.lpfnWndProc = WindowProcedure;
        windowClass.hInstance = Instance;
        windowClass.hIcon = LoadIconA(Instance, IconName);
        windowClass.lpszClassName = WindowClassName;
        // A class already registered under this name counts as success.
        if (!RegisterClassA(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
        Arrow = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
        Hand = LoadCursorA(Instance, HandCursorName);
        if (!Hand) Hand = LoadCursorA(nullptr, MAKEINTRESOURCEA(32649));  // IDC_HAND
        return true;
    }

    TBackendKind Kind() const override { return TBackendKind::Desktop; }
    uint32_t TickCount() override { return win32::TickCount(); }

    // The size is that of the whole window, frame included. The style lacks WS_VISIBLE, so the
    // window stays hidden until ShowWindow.
    TWindowId CreateWindow(int32_t x, int32_t y, int32_t width, int32_t height) override {
        HWND window = CreateWindowExA(0, WindowClassName, WindowName, FramedStyle, x, y, width, height, nullptr, nullptr,
                                      Instance, nullptr);
        if (!window) {
            front::Fail("the system refused a window (error " + std::to_string(GetLastError()) + ")");
            return 0;
        }
        const TWindowId id = NextId++;
        Windows[id] = TWindow{window, GetDC(window)};
        // Binds the window to its id, after the map entry exists so that Find already works for
        // it. Messages sent during CreateWindowExA still see 0 here and get the default treatment.
        SetWindowLongPtrA(window, GWLP_USERDATA, LONG_PTR(id));
        SetWindowLongA(window, GWL_EXSTYLE, LONG(CreationExStyle));
        return id;
    }

    void DestroyWindow(TWindowId id) override {
        auto it = Windows.find(id);
        if (it == Windows.end()) return;
        const TWindow window = it->second;
        // The entry goes before the native window does, so messages sent during destruction can no
        // longer reach the handle through Find. The copy above keeps the handle and context for
        // the two calls below.
        Windows.erase(it);
        ReleaseDC(window.Handle, window.Context);
        ::DestroyWindow(window.Handle);
    }

    bool ShowWindow(TWindowId id) override {
        HWND window = Find(id);
        if (!window) return false;
        // Read before the calls below change the state: true if the window was hidden or
        // minimised, false if it was already on screen.
        const bool appears = !IsWindowVisible(window) || IsIconic(window);
        if (IsIconic(window)) ::ShowWindow(window, SW_RESTORE);
        ::ShowWindow(window, SW_SHOW);
        SetForegroundWindow(window);
        // Sends any pending WM_PAINT straight to the window procedure, so front::Exposed runs
        // before this method returns instead of at the next pump.
        UpdateWindow(window);
        return appears;
    }

    void MinimiseWindow(TWindowId id) override {
        if (HWND window = Find(id)) ::ShowWindow(window, SW_MINIMIZE);
    }

    void MoveWindow(TWindowId id, int32_t x, int32_t y) override {
        HWND window = Find(id);
        RECT rect{};
        // The system call wants a size as well, so the current outer size is passed back
        // unchanged.
        if (!window || !GetWindowRect(window, &rect)) return;
        ::MoveWindow(window, x, y, rect.right - rect.left, rect.bottom - rect.top, TRUE);
    }

    void ResizeWindow(TWindowId id, int32_t width, int32_t height) override {
        // HWND_TOP applies because SWP_NOZORDER is not among the flags: resizing also raises the
        // window, without activating it.
        if (HWND window = Find(id)) SetWindowPos(window, HWND_TOP, 0, 0, width, height, SizeWithoutMoving);
    }

    TRect WindowRect(TWindowId id) override {
        HWND window = Find(id);
        RECT rect{};
        if (!window || !GetWindowRect(window, &rect)) return TRect{};
        return TRect{rect.left, rect.top, rect.right, rect.bottom};
    }

    void SetBorderless(TWindowId id, bool borderless) override {
        HWND window = Find(id);
        if (!window) return;
        // A visible framed window, 0x12CF0000, keeps 0x10000000 and becomes 0x10080000 when
        // borderless.
        const DWORD kept = DWORD(GetWindowLongA(window, GWL_STYLE)) & KeptStyleBits;
        SetWindowLongA(window, GWL_STYLE, LONG((borderless ? BorderlessStyle : FramedStyle) | kept));
        SetWindowPos(window, nullptr, 0, 0, 0, 0, NewFrame);
    }

    void SetCaption(TWindowId id, std::string_view caption) override {
        if (HWND window = Find(id)) SetWindowTextA(window, std::string(caption).c_str());
    }

    void ActivateWindow(TWindowId id) override {
        HWND window = Find(id);
        if (!window) return;
        SetForegroundWindow(window);
        SetActiveWindow(window);
    }

    void Present(TWindowId id, int32_t x, int32_t y, const TPixelView& source) override {
        auto it = Windows.find(id);
        if (it != Windows.end()) gdi::CopyToDevice(it->second.Context, x, y, source);
    }

    // An id of 0 or of an unknown window releases the capture.
    void CaptureMouse(TWindowId id) override {
        if (HWND window = id ? Find(id) : nullptr) {
            SetCapture(window);
            return;
        }
        // ReleaseCapture sends WM_CAPTURECHANGED before it returns, so the flag has to be up
        // around the call for Handle to ignore that message.
        Releasing = true;
        ::ReleaseCapture();
        Releasing = false;
    }

    // Applied at once, since WM_SETCURSOR arrives only with mouse activity; Current is kept for
    // Handle to use when it does.
    void SetCursor(TCursor cursor) override {
        Current = cursor;
        ::SetCursor(CursorHandle());
    }

    TPoint CursorPos() override {
        POINT point{};
        GetCursorPos(&point);
        return TPoint{point.x, point.y};
    }

    TPoint ScreenSize() override { return TPoint{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

    void StartTimer(TTimerKey key, uint32_t ms) override {
        // With no callback, ticks arrive as WM_TIMER carrying key.Id. Starting a timer again under
        // the same id replaces it.
        if (HWND window = Find(key.Window)) SetTimer(window, key.Id, ms, nullptr);
    }

    void StopTimer(TTimerKey key) override {
        if (HWND window = Find(key.Window)) KillTimer(window, key.Id);
    }

    void PumpEvents() override {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            // Posts a WM_CHAR for key presses that produce a character; this same loop then picks
            // it up.
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }

    // Returns whether pumping changed the number of queued front-end events. A timeout, or
    // messages that queue nothing, gives false.
    bool AwaitEvents(uint32_t timeoutMs) override {
        const size_t before = front::QueuedEvents();
        const DWORD wait = timeoutMs == WaitForever ? INFINITE : timeoutMs;
        // MWMO_INPUTAVAILABLE also wakes for input that was already seen but left in the queue;
        // without it the wait could sleep on such input.
        MsgWaitForMultipleObjectsEx(0, nullptr, wait, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        PumpEvents();
        return front::QueuedEvents() != before;
    }

    bool OpenExternal(std::string_view link) override { return OpenWithShell(link); }
    TBufferMemory AllocateBuffer(int32_t width, int32_t height) override { return gdi::AllocateDib(width, height); }
    void ReleaseBuffer(const TBufferMemory& memory) override { gdi::ReleaseDib(memory); }
    TSettingsStore& Settings() override { return SystemSettings(); }
    TPrintService& Printing() override {
        // Created on first use and never destroyed. The captured this stays valid because Desktop
        // never deletes its object.
        static TPrintService& printing = *WindowsPrinting([this](TWindowId id) { return Find(id); }).release();
        return printing;
    }

    // ---- The window procedure's side
    LRESULT Handle(HWND window, TWindowId id, UINT message, WPARAM wParam, LPARAM lParam);

private:
    struct TWindow {
        HWND Handle = nullptr;
        HDC Context = nullptr;  // kept for the window's life
    };

    HWND Find(TWindowId id) const {
        auto it = Windows.find(id);
        return it == Windows.end() ? nullptr : it->second.Handle;
    }

    HCURSOR CursorHandle() const { return Current == TCursor::Hand ? Hand : Arrow; }

    static void Mouse(TEventKind kind, TWindowId id, LPARAM lParam, uint8_t button) {
        front::Post(TEvent{.Kind = kind, .Window = id, .X = LowSigned(lParam), .Y = HighSigned(lParam), .Button = button});
    }

    static void Key(TEventKind kind, TWindowId id, WPARAM key) {
        // Key codes 1 to 254 pass; 0 and 255 or above are dropped.
        if (key == 0 || key > HighestKey) return;
        front::Post(TEvent{.Kind = kind, .Window = id, .Key = uint32_t(key)});
    }

    HINSTANCE Instance = nullptr;
    std::map<TWindowId, TWindow> Windows;
    // Starts at 1 because 0 means no window, both to callers and in a window's user data.
    TWindowId NextId = 1;
    HCURSOR Arrow = nullptr, Hand = nullptr;
    TCursor Current = TCursor::Arrow;
    bool Releasing = false;  // our own release of the capture is no loss to report
};

TWin32& Desktop() {
    static TWin32& desktop = *new TWin32;  // buffers it made are released at exit
    return desktop;
}

// Returning a value ends a message here, while break passes it on to DefWindowProcA as well.
LRESULT TWin32::Handle(HWND window, TWindowId id, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        // The empty paint pair marks the window as painted; without it the system would keep
        // sending WM_PAINT. The pixels come later through Present, on the window's own context.
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        front::Exposed(id);
        return 0;
    }
    case WM_ERASEBKGND: return 1;  // the page covers the whole client area
    case WM_SIZE:
        if (IsWindowVisible(window)) front::Exposed(id);
        return 0;
    case WM_SETCURSOR:
        // Over the frame, the default procedure picks the cursor, such as the resize arrows.
        if (LOWORD(lParam) != HTCLIENT) break;
        ::SetCursor(CursorHandle());
        return TRUE;
    case WM_MOUSEMOVE: Mouse(TEventKind::MouseMove, id, lParam, 0); return 0;
    case WM_LBUTTONDOWN: Mouse(TEventKind::ButtonDown, id, lParam, 0); return 0;
    case WM_LBUTTONUP: Mouse(TEventKind::ButtonUp, id, lParam, 0); return 0;
    case WM_LBUTTONDBLCLK: Mouse(TEventKind::DoubleClick, id, lParam, 0); return 0;
    case WM_RBUTTONDOWN:
    // The right button has no double-click event, so its second quick press counts as another
    // press. On the left button, DoubleClick takes the place of the second ButtonDown.
    case WM_RBUTTONDBLCLK: Mouse(TEventKind::ButtonDown, id, lParam, 1); return 0;
    case WM_RBUTTONUP: Mouse(TEventKind::ButtonUp, id, lParam, 1); return 0;
    case WM_KEYDOWN: Key(TEventKind::KeyDown, id, wParam); return 0;
    case WM_KEYUP: Key(TEventKind::KeyUp, id, wParam); return 0;
    case WM_CHAR: front::Post(TEvent{.Kind = TEventKind::Char, .Window = id, .Char = uint8_t(wParam & 0xFF)}); return 0;
    case WM_TIMER: front::TimerTicked(TTimerKey{id, uint32_t(wParam)}); return 0;
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE)
            front::Unfocused(id);
        else
            front::Focused(id);
        // The default handling still runs, because it gives the activated window the keyboard
        // focus.
        break;
    case WM_CAPTURECHANGED:
        // lParam is the window gaining the capture. The loss is passed on only if the front end
        // still counts this window as the holder and the release was not made by CaptureMouse.
        if (!Releasing && front::CaptureWindow() == id && reinterpret_cast<HWND>(lParam) != window) plat::ReleaseCapture();
        return 0;
    // The default would destroy the window. Here it stays open until DestroyWindow is called.
    case WM_CLOSE: front::Post(TEvent{.Kind = TEventKind::Close, .Window = id}); return 0;
    case WM_SYSCOMMAND:
        // The system uses the low four bits of wParam itself, so they are masked off before
        // comparing. Returning here also keeps the default from sending WM_CLOSE, which would post
        // a second Close.
        if ((wParam & 0xFFF0) != SC_CLOSE) break;
        front::Post(TEvent{.Kind = TEventKind::Close, .Window = id});
        return 0;
    // The last message a window gets; clearing the id unbinds it.
    case WM_NCDESTROY: SetWindowLongPtrA(window, GWLP_USERDATA, 0); break;
    default: break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Messages of a window not bound yet (during its creation) or not ours any
// more get the default treatment.
LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto id = TWindowId(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (id == 0 || !front::WindowExists(id)) return DefWindowProcA(window, message, wParam, lParam);
    return Desktop().Handle(window, id, message, wParam, lParam);
}

}  // namespace
}  // namespace plat::win32

namespace plat {

TBackend* OpenDesktopBackend() {
    // Registration is tried once and its result kept, so after a failure later calls report it
    // again and return null without retrying.
    static const bool open = win32::Desktop().Open();
    if (!open) front::Fail("the window class cannot be registered");
    return open ? &win32::Desktop() : nullptr;
}

}  // namespace plat
