// The window framework: every top-level window is an object derived from TWin.
// One window procedure finds the object through its binding record and turns
// messages into calls of virtual operations; each class adds a table of message
// handlers. Each window has its own stop flag, so a handler can run another
// window's loop (modal boxes) while every window keeps receiving its messages.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/platform.h"

// ---- Message numbers and parameters (the system's own values)

constexpr uint32_t WM_DESTROY = 0x0002;
constexpr uint32_t WM_ACTIVATE = 0x0006;
constexpr uint32_t WM_PAINT = 0x000F;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_QUIT = 0x0012;
constexpr uint32_t WM_NCDESTROY = 0x0082;
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_CHAR = 0x0102;
constexpr uint32_t WM_COMMAND = 0x0111;
constexpr uint32_t WM_SYSCOMMAND = 0x0112;
constexpr uint32_t WM_TIMER = 0x0113;
constexpr uint32_t WM_MOUSEMOVE = 0x0200;
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr uint32_t WM_RBUTTONUP = 0x0205;
constexpr uint32_t WM_RBUTTONDBLCLK = 0x0206;
constexpr uint32_t WM_CAPTURECHANGED = 0x0215;
constexpr uint32_t WM_USER = 0x0400;

constexpr uint32_t SC_MINIMIZE = 0xF020;
constexpr uint32_t SC_CLOSE = 0xF060;

constexpr uint32_t WA_INACTIVE = 0;
constexpr uint32_t WA_ACTIVE = 1;

constexpr uint32_t WS_THICKFRAME = 0x00040000;
constexpr uint32_t WS_SYSMENU = 0x00080000;
constexpr uint32_t WS_CAPTION = 0x00C00000;
constexpr uint32_t WS_OVERLAPPEDWINDOW = 0x00CF0000;
constexpr uint32_t WS_CLIPCHILDREN = 0x02000000;
constexpr uint32_t WS_EX_TOOLWINDOW = 0x00000080;
constexpr uint32_t WS_EX_CONTROLPARENT = 0x00010000;

// ---- Messages

// A message as the queue delivers it to a window.
struct TMsg {
    plat::TWindowId Window = 0;
    uint32_t Message = 0;
    uint32_t WParam = 0;
    uint32_t LParam = 0;
};

// What a message handler receives; the result is not used afterwards.
struct TMessage {
    uint32_t Msg = 0;
    uint32_t WParam = 0;
    uint32_t LParam = 0;
    int32_t Result = 0;
};

using TWindowProc = int32_t (*)(plat::TWindowId window, uint32_t message, uint32_t wParam, uint32_t lParam);

// The one window procedure of every window of the framework's class.
int32_t WindowProc(plat::TWindowId window, uint32_t message, uint32_t wParam, uint32_t lParam);
// Default processing: paint validates, the close command closes, minimise
// minimises, close destroys the window; every other message does nothing.
int32_t DefaultWindowProc(plat::TWindowId window, uint32_t message, uint32_t wParam, uint32_t lParam);
// Calls the window's procedure at once and returns its result.
int32_t SendMessage(plat::TWindowId window, uint32_t message, uint32_t wParam = 0, uint32_t lParam = 0);

// The style values last set on a window (0 for an unknown window).
uint32_t WindowStyle(plat::TWindowId window);
uint32_t WindowExStyle(plat::TWindowId window);

// ---- Window objects

class TWin;

using TMessageHandler = void (TWin::*)(TMessage& message);

// One class's handlers by message number, with the table of its parent class.
struct TMessageTable {
    const TMessageTable* Parent = nullptr;
    std::map<uint32_t, TMessageHandler> Entries;
};

// What a binding record is bound to (the values the system stores).
enum TControlKind : uint8_t {
    ControlDestroyed = 0,  // its window was destroyed
    ControlWindow = 1,     // a TWin
    ControlChild = 2,      // a child control
};

// The binding record of one window; never released.
struct TControl {
    uint8_t Kind = ControlDestroyed;  // a TControlKind
    TWin* Win = nullptr;
    std::function<void(const TMsg& message, bool& wantDefault)> Handler;
};

class TWin {
public:
    bool Terminated = false;
    plat::TWindowId Handle = 0;
    TWindowProc WindowProc = nullptr;
    plat::TDeviceContext DC;

    // Second phase of construction: the subclass constructor has set its own
    // fields, so the hooks see them. NewWindow runs both phases.
    virtual void Create();
    virtual void HandleMessage(const TMsg& message, bool& wantDefault);
    virtual void BeforeCreate() {}
    virtual void AfterCreate() {}
    virtual void BeforeDestroy() {}
    virtual void Paint() {}
    virtual void MouseMove(int32_t, int32_t) {}
    virtual void MouseButton(bool, uint8_t, int32_t, int32_t) {}
    virtual void KeyEvent(bool, uint32_t) {}
    virtual void CharTyped(uint8_t) {}
    virtual void Timer(uint32_t) {}
    virtual void UserMessage(uint16_t, uint16_t) {}
    // Work that can wait until nothing else does: called on every window
    // before a loop waits for the next event while none is queued.
    virtual void Idle() {}
    // The class's handler table. A subclass with handlers of its own overrides
    // this with a table built by MakeMessageTable.
    virtual const TMessageTable* Messages() const;

    // Runs BeforeDestroy, destroys the window and releases the object. The
    // window is stopped first, so nothing reaches the object while it goes.
    void Destroy();

    // Registers the framework's window procedure and AppIcon under the name;
    // false (and the first registration stays) if the name is taken.
    bool RegisterWindowClass(const std::string& name);
    void Run();
    void Terminate();
    // Waits for the next event of any window of the thread and dispatches it;
    // when none is waiting yet, every window's Idle runs first.
    void HandleNextMessage();
    // Dispatches at most one pending event of this window; never waits.
    void ProcessMessage();
    // Dispatches the next event of this window, waiting for it at most
    // timeoutMs; other windows' events stay queued. False when none came.
    bool WaitMessage(uint32_t timeoutMs);

    void MoveTo(int32_t x, int32_t y);
    int32_t Width() const;
    int32_t Height() const;
    int32_t Left() const;
    int32_t Top() const;
    void SetSize(int32_t width, int32_t height);
    void Show();
    void SetStyle(uint32_t style);
    void SetExStyle(uint32_t exStyle);
    void SetCaption(std::string_view text);

protected:
    TWin() = default;
    virtual ~TWin() = default;
    TWin(const TWin&) = delete;
    TWin& operator=(const TWin&) = delete;

private:
    template <class T, class... Args>
    friend T* NewWindow(Args&&... args);

    void BindToWindow();
    void Release();
    void Dispatch(TMessage& message);

    void WMPaint(TMessage& message);
    void WMMouseMove(TMessage& message);
    template <bool Down, uint8_t Button>
    void WMMouseButton(TMessage& message);
    template <bool Down>
    void WMKey(TMessage& message);
    void WMChar(TMessage& message);
    void WMTimer(TMessage& message);
    void WMUser(TMessage& message);
};

// Builds the handler table of class T on top of its parent's:
//   const TMessageTable* TReader::Messages() const {
//       static const TMessageTable table = MakeMessageTable<TReader>(TWin::Messages(), {
//           {WM_SYSCOMMAND, &TReader::WMSysCommand}});
//       return &table;
//   }
template <class T>
TMessageTable MakeMessageTable(const TMessageTable* parent,
                               std::initializer_list<std::pair<uint32_t, void (T::*)(TMessage&)>> entries) {
    TMessageTable table{parent, {}};
    for (const auto& [message, handler] : entries) table.Entries[message] = static_cast<TMessageHandler>(handler);
    return table;
}

// Creates a window object in both phases. If creation fails, the window is
// released again without its BeforeDestroy and the error passes on.
template <class T, class... Args>
T* NewWindow(Args&&... args) {
    T* window = new T(std::forward<Args>(args)...);
    try {
        window->Create();
    } catch (...) {
        window->Release();
        throw;
    }
    return window;
}

// ---- Unit globals

extern const plat::TFontSpec DefaultLogFont;
extern plat::TFontId DefaultFont;
// The class icon of the windows registered from now on, at each of its sizes;
// empty: none. The images stay owned by whoever set them and must outlive the
// windows.
extern std::vector<plat::TPixelView> AppIcon;

// Creates DefaultFont; the program entry calls it right after plat::Start and
// before any window exists. Calling it again changes nothing.
void InitStdWin();
