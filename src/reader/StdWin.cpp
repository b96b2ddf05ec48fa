/*
 * Builds a message-driven window model on the platform layer. Platform events become message
 * records, SendMessage hands each to the procedure recorded for its window, and WindowProc passes
 * it through the window's binding to the TWin object, whose message tables pick the handler;
 * default handling follows when asked for. Two process-wide maps hold window classes and
 * per-window records, while bindings sit in a list that outlives both windows and objects, so a
 * loop can still see that its window has gone. Create has to come before Run, and Destroy ends by
 * deleting the object.
 */
#include "reader/StdWin.h"

#include <memory>
#include <stdexcept>
#include <vector>

const plat::TFontSpec DefaultLogFont{"Arial", -13, 400, false, false, false};
// Zero means not created yet. Create selects this font into the window's context, so InitStdWin
// has to run before the first window is made.
plat::TFontId DefaultFont = 0;
// Copied into the window class when that class is first registered, so it has to be filled before
// the first Create; a later change does not reach the registered class.
std::vector<plat::TPixelView> AppIcon;

namespace {

constexpr const char* FrameworkClassName = "WCLeafkit";
constexpr const char* FrameworkWindowName = "LeafkitWin";
constexpr int32_t CreationLeft = 150, CreationTop = 150, CreationWidth = 200, CreationHeight = 170;

// What a window takes from its class at creation: the procedure is copied into its record and the
// icon, if there is one, is set on it.
struct TWindowClass {
    TWindowProc Proc = nullptr;
    std::vector<plat::TPixelView> Icon;
};

// What the system keeps with each window: its class's procedure, the user
// data that holds the binding, and its styles. It goes with the window.
struct TWindowRecord {
    TWindowProc Proc = nullptr;
    // Points into the list in NewBinding and does not own. It is null between creation and
    // BindToWindow, and messages sent in that time get default handling.
    TControl* UserData = nullptr;
    uint32_t Style = 0;
    uint32_t ExStyle = 0;
    // Set once destruction has begun, so that a nested request for the same window returns at
    // once.
    bool Destroying = false;
};

std::map<std::string, TWindowClass>& WindowClasses() {
    static std::map<std::string, TWindowClass> classes;
    return classes;
}

// A map keeps the address of a record while others are added or erased, so a pointer from RecordOf
// holds until that window's own record is erased.
std::map<plat::TWindowId, TWindowRecord>& WindowRecords() {
    static std::map<plat::TWindowId, TWindowRecord> records;
    return records;
}

// Bindings are never released; the list owns them for the life of the process.
TControl& NewBinding() {
    // Held by pointer because the vector moves its elements as it grows, while records and running
    // loops keep the address of a binding.
    static std::vector<std::unique_ptr<TControl>> bindings;
    bindings.push_back(std::make_unique<TControl>());
    return *bindings.back();
}

TWindowRecord* RecordOf(plat::TWindowId window) {
    auto found = WindowRecords().find(window);
    return found == WindowRecords().end() ? nullptr : &found->second;
}

TControl* BindingOf(plat::TWindowId window) {
    TWindowRecord* record = RecordOf(window);
    return record ? record->UserData : nullptr;
}

void SetBinding(plat::TWindowId window, TControl* binding) {
    if (TWindowRecord* record = RecordOf(window)) record->UserData = binding;
}

bool IsBorderless(uint32_t style) { return (style & (WS_CAPTION | WS_THICKFRAME)) == 0; }

// Returns 0 when the class is not registered or the platform makes no window; Create turns that
// into an exception.
plat::TWindowId CreateWindowOfClass(const std::string& className, const char* windowName, uint32_t style) {
    auto windowClass = WindowClasses().find(className);
    if (windowClass == WindowClasses().end()) return 0;
    plat::TWindowId window = plat::CreateWindow(CreationLeft, CreationTop, CreationWidth, CreationHeight);
    if (window == 0) return 0;
    // A fresh record: a reused id must not inherit the binding of a window gone before.
    WindowRecords()[window] = TWindowRecord{windowClass->second.Proc, nullptr, style, 0, false};
    plat::SetCaption(window, windowName);
    plat::SetBorderless(window, IsBorderless(style));
    if (!windowClass->second.Icon.empty()) plat::SetIcon(window, windowClass->second.Icon);
    return window;
}

// The window's destruction as the system does it: WM_DESTROY and WM_NCDESTROY
// through its procedure, then the window goes, and its user data with it.
void DestroyBoundWindow(plat::TWindowId window) {
    TWindowRecord* record = RecordOf(window);
    if (!record) {
        plat::DestroyWindow(window);
        return;
    }
    // Destruction from outside comes here twice: WM_DESTROY releases the object, whose Release
    // calls this function again. The inner call stops here and the outer one finishes the work.
    if (record->Destroying) return;
    record->Destroying = true;
    SendMessage(window, WM_DESTROY);
    SendMessage(window, WM_NCDESTROY);
    plat::DestroyWindow(window);
    // Looked up afresh after the messages, which may have changed the binding. The mark has to be
    // set before the record goes, since Run watches the binding and not the record.
    if (TControl* binding = BindingOf(window)) binding->Kind = ControlDestroyed;
    WindowRecords().erase(window);
}

// A destroyed window's object is released here (the window was destroyed
// from outside while its object was still running).
int32_t ReleaseDestroyedWindow(TControl& binding) {
    // The binding is cut off before Destroy, which deletes the object; a message arriving during
    // the release then finds no object to call.
    TWin* win = binding.Win;
    binding.Kind = ControlDestroyed;
    binding.Win = nullptr;
    win->Destroy();
    plat::PostQuit();
    return 0;
}

// Commands from child controls go to the control's handler, never to the
// window's own handlers.
int32_t ForwardControlCommand(const TMsg& message) {
    // For a command, LParam carries the window id of the child control, and that id leads to the
    // child's binding.
    TControl* control = BindingOf(message.LParam);
    if (control && control->Kind == ControlChild && control->Handler) {
        bool wantDefault = false;
        control->Handler(message, wantDefault);
    }
    return 0;
}

uint32_t PackPosition(int32_t x, int32_t y) {
    // The y goes in the upper half and the x in the lower: x 300 and y 20 give 20 * 65536 + 300 =
    // 1311020, from which LowWord returns 300 and HighWord 20. The mask on x keeps its upper bits
    // out of y's half.
    return (uint32_t(y) & 0xFFFF) << 16 | (uint32_t(x) & 0xFFFF);
}

int32_t LowWord(uint32_t value) { return int32_t(value & 0xFFFF); }
int32_t HighWord(uint32_t value) { return int32_t(value >> 16); }

// Button 0 is the left one; any other number is taken as the right.
uint32_t ButtonMessage(const plat::TEvent& event, uint32_t left, uint32_t right) {
    return event.Button == 0 ? left : right;
}

TMsg TranslateEvent(const plat::TEvent& event) {
    TMsg message{event.Window, 0, 0, 0};
    switch (event.Kind) {
    case plat::TEventKind::Paint: message.Message = WM_PAINT; break;
    case plat::TEventKind::MouseMove:
        message.Message = WM_MOUSEMOVE;
        message.LParam = PackPosition(event.X, event.Y);
        break;
    case plat::TEventKind::ButtonDown:
        message.Message = ButtonMessage(event, WM_LBUTTONDOWN, WM_RBUTTONDOWN);
        message.LParam = PackPosition(event.X, event.Y);
        break;
    case plat::TEventKind::ButtonUp:
        message.Message = ButtonMessage(event, WM_LBUTTONUP, WM_RBUTTONUP);
        message.LParam = PackPosition(event.X, event.Y);
        break;
    case plat::TEventKind::DoubleClick:
        message.Message = ButtonMessage(event, WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK);
        message.LParam = PackPosition(event.X, event.Y);
        break;
    case plat::TEventKind::KeyDown:
        message.Message = WM_KEYDOWN;
        message.WParam = event.Key;
        break;
    case plat::TEventKind::KeyUp:
        message.Message = WM_KEYUP;
        message.WParam = event.Key;
        break;
    case plat::TEventKind::Char:
        message.Message = WM_CHAR;
        message.WParam = event.Char;
        break;
    case plat::TEventKind::Timer:
        message.Message = WM_TIMER;
        message.WParam = event.TimerId;
        break;
    case plat::TEventKind::Activate:
        message.Message = WM_ACTIVATE;
        message.WParam = event.Active ? WA_ACTIVE : WA_INACTIVE;
        break;
    case plat::TEventKind::CaptureLost: message.Message = WM_CAPTURECHANGED; break;
    // A close request starts as a system command, so a window can handle it at either of two
    // stages: default handling turns SC_CLOSE into WM_CLOSE, and default handling of WM_CLOSE
    // destroys the window.
    case plat::TEventKind::Close:
        message.Message = WM_SYSCOMMAND;
        message.WParam = SC_CLOSE;
        break;
    case plat::TEventKind::Quit: message.Message = WM_QUIT; break;
    }
    return message;
}

// A window may be stopped or destroyed by the idle work of one before it.
void RunIdleWork() {
    // Collected first because idle work may create or destroy windows and so change the map being
    // walked. The collected pointers stay good, as bindings are not released.
    std::vector<TControl*> bound;
    for (auto& [window, record] : WindowRecords())
        if (record.UserData && record.UserData->Kind == ControlWindow) bound.push_back(record.UserData);
    for (TControl* binding : bound)
        if (binding->Kind == ControlWindow && binding->Win && !binding->Win->Terminated) binding->Win->Idle();
}

void DispatchEvent(const plat::TEvent& event) {
    // A quit event goes to no handler. It still makes the wait in HandleNextMessage return, after
    // which Run tests its conditions again.
    if (event.Kind == plat::TEventKind::Quit) return;
    TMsg message = TranslateEvent(event);
    SendMessage(message.Window, message.Message, message.WParam, message.LParam);
}

// Paints the window at once if it needs painting.
void UpdateWindow(plat::TWindowId window) {
    if (plat::NeedsPaint(window)) SendMessage(window, WM_PAINT);
}

void DefaultSysCommand(plat::TWindowId window, uint32_t command) {
    // The low four bits of a system command are not part of the command: 0xF063 & 0xFFF0 is
    // 0xF060, which is SC_CLOSE.
    switch (command & 0xFFF0) {
    case SC_CLOSE: SendMessage(window, WM_CLOSE); break;
    case SC_MINIMIZE: plat::MinimiseWindow(window); break;
    default: break;
    }
}

}  // namespace

int32_t WindowProc(plat::TWindowId window, uint32_t message, uint32_t wParam, uint32_t lParam) {
    TControl* binding = BindingOf(window);
    // No binding yet, or no longer: the window is known to the system but has no object to ask.
    if (!binding) return DefaultWindowProc(window, message, wParam, lParam);
    // Destroyed: the object may be gone already, so its flag is not read.
    if (binding->Kind != ControlDestroyed && binding->Win && binding->Win->Terminated) return 0;
    // Release depends on the test above: it stops the object first, so the WM_DESTROY it causes
    // ends there and does not release the object a second time. What remains here without a
    // running window object gets default handling.
    if (binding->Kind != ControlWindow) return DefaultWindowProc(window, message, wParam, lParam);
    switch (message) {
    case WM_DESTROY: return ReleaseDestroyedWindow(*binding);
    case WM_NCDESTROY: SetBinding(window, nullptr); return 0;
    case WM_COMMAND:
        // A command with a nonzero upper half in wParam is not forwarded and goes on to the
        // window's own handlers.
        if ((wParam >> 16) == 0) return ForwardControlCommand({window, message, wParam, lParam});
        break;
    default: break;
    }
    // Kept on this stack frame because the handler may delete the object; after the call neither
    // the object nor the binding is read.
    bool wantDefault = false;
    binding->Win->HandleMessage({window, message, wParam, lParam}, wantDefault);
    return wantDefault ? DefaultWindowProc(window, message, wParam, lParam) : 0;
}

int32_t DefaultWindowProc(plat::TWindowId window, uint32_t message, uint32_t wParam, uint32_t) {
    // The handler that ran before may have destroyed the window, and default handling is still
    // asked for afterwards.
    if (!plat::WindowExists(window)) return 0;
    switch (message) {
    // Reached after the window's own Paint too, since HandleMessage leaves default handling on;
    // this marks the window as painted.
    case WM_PAINT: plat::ValidateWindow(window); break;
    case WM_SYSCOMMAND: DefaultSysCommand(window, wParam); break;
    case WM_CLOSE: DestroyBoundWindow(window); break;
    default: break;
    }
    return 0;
}

int32_t SendMessage(plat::TWindowId window, uint32_t message, uint32_t wParam, uint32_t lParam) {
    // Calls the procedure directly, without a queue, so the message has been handled when this
    // returns. A window without a record gets the default procedure.
    TWindowRecord* record = RecordOf(window);
    TWindowProc proc = record && record->Proc ? record->Proc : DefaultWindowProc;
    return proc(window, message, wParam, lParam);
}

// An unknown window gives 0, the same answer as a window whose style is 0.
uint32_t WindowStyle(plat::TWindowId window) {
    TWindowRecord* record = RecordOf(window);
    return record ? record->Style : 0;
}

uint32_t WindowExStyle(plat::TWindowId window) {
    TWindowRecord* record = RecordOf(window);
    return record ? record->ExStyle : 0;
}

// ---- TWin

void TWin::Create() {
    BeforeCreate();
    // Set before registration, which copies this member into the class; the leading colons pick
    // the free function over the member of the same name.
    WindowProc = &::WindowProc;
    RegisterWindowClass(FrameworkClassName);
    Handle = CreateWindowOfClass(FrameworkClassName, FrameworkWindowName, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN);
    // On failure nothing has been bound and no context taken, and Handle stays 0.
    if (Handle == 0) throw std::runtime_error("cannot create a window: " + plat::LastError());
    BindToWindow();
    SetExStyle(WS_EX_CONTROLPARENT);
    DC = plat::WindowContext(Handle);
    plat::SelectFont(DC, DefaultFont);
    // Runs last, so the handle, the binding and the context with its font are ready for it.
    AfterCreate();
}

void TWin::BindToWindow() {
    TControl& binding = NewBinding();
    binding.Kind = ControlWindow;
    binding.Win = this;
    binding.Handler = [this](const TMsg& message, bool& wantDefault) { HandleMessage(message, wantDefault); };
    SetBinding(Handle, &binding);
}

void TWin::HandleMessage(const TMsg& message, bool& wantDefault) {
    // Set before dispatching because nothing may be written through the object afterwards. Table
    // handlers do not receive this flag, so default handling follows them.
    wantDefault = true;
    TMessage record{message.Message, message.WParam, message.LParam, 0};
    Dispatch(record);
}

// The first table up the class chain with an entry handles the message.
// Nothing here touches the object after the handler: it may have released it.
void TWin::Dispatch(TMessage& message) {
    // The search starts at the most derived table and stops at the first match, so an entry there
    // hides the parent's entry for the same message.
    for (const TMessageTable* table = Messages(); table; table = table->Parent) {
        auto entry = table->Entries.find(message.Msg);
        if (entry != table->Entries.end()) {
            (this->*entry->second)(message);
            return;
        }
    }
}

const TMessageTable* TWin::Messages() const {
    // Built on the first call and shared by all windows. The null parent ends the search chain
    // here. A left double-click is handled as another press.
    static const TMessageTable table = MakeMessageTable<TWin>(nullptr, {
        {WM_PAINT, &TWin::WMPaint},
        {WM_MOUSEMOVE, &TWin::WMMouseMove},
        {WM_LBUTTONDOWN, &TWin::WMMouseButton<true, 0>},
        {WM_LBUTTONUP, &TWin::WMMouseButton<false, 0>},
        {WM_LBUTTONDBLCLK, &TWin::WMMouseButton<true, 0>},
        {WM_RBUTTONDOWN, &TWin::WMMouseButton<true, 1>},
        {WM_RBUTTONUP, &TWin::WMMouseButton<false, 1>},
        {WM_KEYDOWN, &TWin::WMKey<true>},
        {WM_KEYUP, &TWin::WMKey<false>},
        {WM_CHAR, &TWin::WMChar},
        {WM_TIMER, &TWin::WMTimer},
        {WM_USER + 1, &TWin::WMUser},
    });
    return &table;
}

void TWin::WMPaint(TMessage&) { Paint(); }

void TWin::WMMouseMove(TMessage& message) {
    // Set before MouseMove, so a cursor chosen there is the one that stays.
    plat::SetCursor(plat::TCursor::Arrow);
    MouseMove(LowWord(message.LParam), HighWord(message.LParam));
}

template <bool Down, uint8_t Button>
void TWin::WMMouseButton(TMessage& message) {
    MouseButton(Down, Button, LowWord(message.LParam), HighWord(message.LParam));
}

template <bool Down>
void TWin::WMKey(TMessage& message) {
    KeyEvent(Down, message.WParam);
}

void TWin::WMChar(TMessage& message) { CharTyped(uint8_t(message.WParam & 0xFF)); }

void TWin::WMTimer(TMessage& message) { Timer(message.WParam); }

void TWin::WMUser(TMessage& message) {
    UserMessage(uint16_t(message.WParam & 0xFFFF), uint16_t(message.LParam & 0xFFFF));
}

// Stopping first makes WindowProc drop messages that arrive during the teardown. BeforeDestroy
// still has a valid handle and context; Release then takes both away and deletes the object, which
// must have been made with new and must not be used after this call.
void TWin::Destroy() {
    Terminate();
    BeforeDestroy();
    Release();
}

void TWin::Release() {
    Terminate();
    // Copied because the member is cleared before the window is destroyed. The context goes back
    // while its window still exists.
    plat::TWindowId window = Handle;
    Handle = 0;
    plat::ReleaseContext(DC);
    DC = plat::TDeviceContext{};
    DestroyBoundWindow(window);
    delete this;
}

bool TWin::RegisterWindowClass(const std::string& name) {
    // An existing class is left as it is, and the result is then false; just the first
    // registration under a name stores the procedure and icon.
    return WindowClasses().try_emplace(name, TWindowClass{WindowProc, AppIcon}).second;
}

// The loop ends by the stop flag, or when the window was destroyed and its
// object released underneath it (the binding outlives the object).
void TWin::Run() {
    // Fetched once, as Handle is part of an object that may be deleted during the loop. The loop
    // tests the binding before Terminated for the same reason: once the kind has changed, the
    // object must not be read.
    const TControl* binding = BindingOf(Handle);
    if (!binding) return;
    // Cleared so that a window whose loop was ended by Terminate can be run again.
    Terminated = false;
    while (binding->Kind == ControlWindow && !Terminated) HandleNextMessage();
}

void TWin::Terminate() { Terminated = true; }

void TWin::HandleNextMessage() {
    // Idle work runs just before a wait that would otherwise block, and is skipped while input is
    // pending. The wait takes events of any window, so other windows stay alive during a nested
    // Run.
    if (!plat::EventPending()) RunIdleWork();
    DispatchEvent(plat::WaitEvent());
}

void TWin::ProcessMessage() {
    plat::TEvent event;
    // Handles at most one event of this window and does not wait for one.
    if (plat::PollEvent(Handle, event)) DispatchEvent(event);
}

bool TWin::WaitMessage(uint32_t timeoutMs) {
    plat::TEvent event;
    // False means the time ran out with no event. After the dispatch no member is touched, as the
    // handler may have released the object.
    if (!plat::WaitWindowEvent(Handle, timeoutMs, event)) return false;
    DispatchEvent(event);
    return true;
}

void TWin::MoveTo(int32_t x, int32_t y) { plat::MoveWindow(Handle, x, y); }

int32_t TWin::Width() const {
    plat::TRect rect = plat::WindowRect(Handle);
    return rect.Right - rect.Left;
}

int32_t TWin::Height() const {
    plat::TRect rect = plat::WindowRect(Handle);
    return rect.Bottom - rect.Top;
}

int32_t TWin::Left() const { return plat::WindowRect(Handle).Left; }

int32_t TWin::Top() const { return plat::WindowRect(Handle).Top; }

void TWin::SetSize(int32_t width, int32_t height) { plat::ResizeWindow(Handle, width, height); }

void TWin::Show() {
    plat::ShowWindow(Handle);
    UpdateWindow(Handle);
}

void TWin::SetStyle(uint32_t style) {
    TWindowRecord* record = RecordOf(Handle);
    if (!record) return;
    // The record and the platform window are changed together, so that WindowStyle agrees with the
    // border shown.
    record->Style = style;
    plat::SetBorderless(Handle, IsBorderless(style));
}

void TWin::SetExStyle(uint32_t exStyle) {
    // Kept in the record for WindowExStyle to read; nothing is passed to the platform.
    if (TWindowRecord* record = RecordOf(Handle)) record->ExStyle = exStyle;
}

void TWin::SetCaption(std::string_view text) { plat::SetCaption(Handle, text); }

void InitStdWin() {
    // Further calls keep the font already made, so calling this more than once does no harm.
    if (DefaultFont == 0) DefaultFont = plat::CreateFont(DefaultLogFont);
}
