// The front end of the platform: the backend choice, and what every backend
// would otherwise keep for itself — which windows exist, capture, the active
// window, pending paints, the event queue with coalesced timer ticks, device
// contexts and the last error. Backends supply native operations only
// (platform/backend.h).
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <set>
#include <utility>
#include <vector>

#include "platform/backend.h"
#include "platform/events.h"
#include "platform/pixelrows.h"

namespace plat {
namespace {

constexpr size_t BufferAlignment = 32;  // suits the vector run routines of the graphics layer

// Decides which fields of a TContext mean anything and which route CopyToContext takes; text and
// direct pixel access work for Buffer alone.
enum class TContextKind : uint8_t { Buffer, Window, Printer };

// A context is made through one of the three factories, which fill in the fields of its kind and
// leave the others at zero. Font and colour belong to the context, not the target, so two contexts
// of one window can hold different fonts.
struct TContext {
    static TContext OfBuffer(const TBufferMemory& memory, TBackend& owner) {
        TContext c;
        c.Memory = memory;
        c.Owner = &owner;
        return c;
    }
    static TContext OfWindow(TWindowId window) {
        TContext c;
        c.Kind = TContextKind::Window;
        c.Window = window;
        return c;
    }
    static TContext OfPrinter(TPrinterId printer) {
        TContext c;
        c.Kind = TContextKind::Printer;
        c.Printer = printer;
        return c;
    }

    TContextKind Kind = TContextKind::Buffer;
    TBufferMemory Memory;        // buffers
    TBackend* Owner = nullptr;   // the backend that allocated a buffer
    TWindowId Window = 0;        // windows
    TPrinterId Printer = 0;      // printers
    TFontId Font = 0;
    uint32_t TextColour = 0;
};

// Contexts by id: slot + 1 in the low 24 bits, the slot's generation above,
// so the id of a released context never names a later one.
class TContextTable {
public:
    // Takes the slot freed last before growing the table, so ids stay small. Growing may move the
    // slots, so a pointer from Find must not be used after an Add.
    TDeviceContext Add(const TContext& context) {
        size_t slot = 0;
        if (Free.empty()) {
            slot = Slots.size();
            Slots.emplace_back();
        } else {
            slot = Free.back();
            Free.pop_back();
        }
        // Overwrites the whole context, so a reused slot starts without the font and colour of its
        // former holder.
        Slots[slot].Context = context;
        Slots[slot].InUse = true;
        return IdOf(slot);
    }

    // Answers nullptr for id 0, for a slot beyond the table, for a free slot and for an id whose
    // generation is out of date. The callers lean on this: a stale id makes them do nothing.
    TContext* Find(TDeviceContext dc) {
        const size_t slot = size_t(dc.Id & SlotMask);
        if (slot == 0 || slot > Slots.size()) return nullptr;
        TSlot& s = Slots[slot - 1];
        return s.InUse && s.Generation == uint8_t(dc.Id >> SlotBits) ? &s.Context : nullptr;
    }

    void Remove(TDeviceContext dc) {
        // A second release of the same id stops here; otherwise the slot would enter Free twice
        // and be handed to two contexts.
        if (!Find(dc)) return;
        const size_t slot = size_t(dc.Id & SlotMask) - 1;
        Slots[slot].InUse = false;
        ++Slots[slot].Generation;
        Free.push_back(slot);
    }

    // The first context in use that matches.
    template <typename Match>
    TDeviceContext FindWhere(Match match) const {
        // Goes by slot number, not by age: a new context in a reused low slot is found before an
        // older one further up.
        for (size_t slot = 0; slot < Slots.size(); ++slot) {
            const TSlot& s = Slots[slot];
            if (s.InUse && match(s.Context)) return IdOf(slot);
        }
        return {};
    }

    template <typename Match>
    void RemoveWhere(Match match) {
        // Remove marks slots and appends to Free but never resizes Slots, so removing inside the
        // loop is fine.
        for (size_t slot = 0; slot < Slots.size(); ++slot)
            if (Slots[slot].InUse && match(Slots[slot].Context)) Remove(IdOf(slot));
    }

    // Every context of the window goes with it.
    void RemoveWindow(TWindowId window) {
        RemoveWhere([window](const TContext& c) { return c.Kind == TContextKind::Window && c.Window == window; });
    }

private:
    TDeviceContext IdOf(size_t slot) const {
        // Slot 0 gives id 1 at first, leaving 0 to mean no context. After one release the
        // generation is 1, and the same slot gives 0x01000001; the old id 1 then fails the
        // generation check in Find.
        return TDeviceContext{uint32_t(slot + 1) | uint32_t(Slots[slot].Generation) << SlotBits};
    }

    static constexpr uint32_t SlotBits = 24;
    static constexpr uint32_t SlotMask = (1u << SlotBits) - 1;
    struct TSlot {
        TContext Context;
        uint8_t Generation = 0;
        bool InUse = false;
    };
    std::vector<TSlot> Slots;
    std::vector<size_t> Free;
};

// What the front end keeps for the program, whichever backend runs.
struct TFrontEnd {
    // Null until Start or the first call that needs a backend.
    TBackend* Running = nullptr;
    std::set<TWindowId> Windows;
    // 0 means none. DestroyWindow clears both, so neither keeps naming a window it has removed.
    TWindowId Active = 0, Capture = 0;
    // Timers the program has running. A tick whose key is not here is dropped by TimerTicked.
    std::set<TTimerKey> Timers;
    TEventQueue Queue;
    TContextTable Contexts;
    // Holds the latest reason given to front::Fail. Success does not clear it, so it tells
    // something only right after a call that failed.
    std::string Error;
    TPrintDialog Dialog = nullptr;
};

// Never destroyed: images that outlive main (static pictures) release their
// buffers through it at exit, after every function-local static is gone.
TFrontEnd& Front() {
    static TFrontEnd& front = *new TFrontEnd;
    return front;
}

TBackend& Backend0() {
    TFrontEnd& f = Front();
    // A program that never calls Start gets the headless backend at its first platform call.
    if (!f.Running) f.Running = &HeadlessBackend();
    return *f.Running;
}

bool HeadlessForced() {
    const char* value = std::getenv("LEAFKIT_HEADLESS");
    // Exactly "1" counts: unset, empty, "0" or "true" leave the choice to the caller of Start.
    return value && std::strcmp(value, "1") == 0;
}

}  // namespace

namespace front {

// The windows of the backend that ran before are gone for the program.
void Use(TBackend& backend) {
    TFrontEnd& f = Front();
    // Only window contexts go. Buffer contexts stay valid across a change of backend, since each
    // remembers the owner that must release its memory.
    for (TWindowId window : f.Windows) f.Contexts.RemoveWindow(window);
    f.Windows.clear();
    f.Timers.clear();
    f.Queue.Clear();
    f.Active = f.Capture = 0;
    f.Running = &backend;
}

}  // namespace front

namespace {

bool IsSafeLink(std::string_view link) {
    if (link.empty() || link.front() == '-') return false;
    // The cast matters where char is signed: the UTF-8 byte 0xC3 would be -61, count as below 32
    // and have the link refused.
    return std::none_of(link.begin(), link.end(), [](char c) { return uint8_t(c) < 32 || uint8_t(c) == 127; });
}

void CopyIntoBuffer(const TPixelView& target, int32_t x, int32_t y, const TPixelView& source) {
    if (!target.Pixels) return;
    // Clipping happens in ForEachPlacedRow. A source 10 pixels wide placed at x = -3 arrives here
    // as column 0 with 7 pixels, starting at its fourth, so 28 bytes are copied per row. Both
    // sides are addressed through their own stride, so their row order may differ.
    ForEachPlacedRow(source, x, y, target.Width, target.Height,
                     [&](int32_t row, int32_t column, const uint8_t* from, int32_t count) {
                         std::memcpy(BottomUpPixel(target, column, row), from, size_t(count) * 4);
                     });
}

bool Known(TWindowId window) { return window != 0 && Front().Windows.count(window) != 0; }

void StopTimersOf(TWindowId window) {
    TFrontEnd& f = Front();
    for (auto it = f.Timers.begin(); it != f.Timers.end();) {
        if (it->Window == window) {
            // The backend is told before the erase, because the key is read through the iterator
            // that the erase ends.
            Backend0().StopTimer(*it);
            it = f.Timers.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace

// ---- Defaults of the backend table

TTextLayer& TBackend::Text() { return SystemTextLayer(); }

// Negative sizes count as 0. The start of the buffer is aligned, but the rows follow without
// padding: at width 10 the next row in memory begins at byte 40, which is no multiple of 32.
TBufferMemory TBackend::AllocateBuffer(int32_t width, int32_t height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    // At least 4 bytes, so that an empty buffer, say 0 x 50, still has a non-null address; callers
    // take null to mean that memory ran out.
    const size_t bytes = std::max<size_t>(size_t(width) * size_t(height) * 4, 4);
    auto* pixels = static_cast<uint8_t*>(::operator new[](bytes, std::align_val_t(BufferAlignment), std::nothrow));
    if (!pixels) return {};
    std::memset(pixels, 0, bytes);
    return TBufferMemory{TPixelView{pixels, width, height, width * 4}, 0};
}

void TBackend::ReleaseBuffer(const TBufferMemory& memory) {
    // Memory from the aligned operator new must go back through the delete of the same alignment.
    // A backend that allocates in another way has to override both methods.
    if (memory.View.Pixels) ::operator delete[](memory.View.Pixels, std::align_val_t(BufferAlignment), std::nothrow);
}

TPrintService& TBackend::Printing() {
    // One plain service shared by every backend that does not override this.
    static TPrintService none;
    return none;
}

// ---- For the backends

namespace front {

void Post(const TEvent& event) { Front().Queue.Push(event); }

void Exposed(TWindowId window) {
    // An exposure reported for a window that is already destroyed, or not yet recorded, is
    // ignored.
    if (Known(window)) Front().Queue.Invalidate(window);
}

void Focused(TWindowId window) {
    TFrontEnd& f = Front();
    // Reporting the same window twice queues nothing, so ShowWindow and ActivateWindow can call
    // this even if the backend reports the focus as well.
    if (window == f.Active || !Known(window)) return;
    // The old window hears of its loss before the new one hears of its gain.
    if (f.Active) f.Queue.Push(TEvent{.Kind = TEventKind::Activate, .Window = f.Active, .Active = false});
    f.Active = window;
    f.Queue.Push(TEvent{.Kind = TEventKind::Activate, .Window = window, .Active = true});
}

void Unfocused(TWindowId window) {
    TFrontEnd& f = Front();
    // Capture goes even when the window is not the active one, hence the test before the return
    // below.
    if (f.Capture && f.Capture == window) ReleaseCapture();
    // If focus went from A to B and the loss of A is reported late, B is already active and stays
    // so.
    if (window != f.Active || window == 0) return;
    f.Active = 0;
    f.Queue.Push(TEvent{.Kind = TEventKind::Activate, .Window = window, .Active = false});
}

void TimerTicked(TTimerKey key) {
    TFrontEnd& f = Front();
    // A tick is dropped if its timer was stopped, or if one for the same timer is still queued: a
    // 10 ms timer leaves one tick, not five, after the program has been busy for 50 ms.
    if (!f.Timers.count(key) || f.Queue.HoldsTimer(key.Window, key.Id)) return;
    f.Queue.Push(TEvent{.Kind = TEventKind::Timer, .Window = key.Window, .TimerId = key.Id});
}

void Fail(std::string why) { Front().Error = std::move(why); }

bool WindowExists(TWindowId window) { return Known(window); }
TWindowId ActiveWindow() { return Front().Active; }
TWindowId CaptureWindow() { return Front().Capture; }
TPrintDialog PrintDialog() { return Front().Dialog; }
size_t QueuedEvents() { return Front().Queue.Size(); }

}  // namespace front

// ---- Backends

bool Start(TBackendKind kind) {
    // The environment variable wins over a request for the desktop.
    if (kind == TBackendKind::Headless || HeadlessForced()) {
        front::Use(StartHeadlessBackend());
        return true;
    }
    TBackend* desktop = OpenDesktopBackend();
    // Returns before front::Use, so when no desktop opens, the backend in use and its windows stay
    // as they were.
    if (!desktop) return false;
    front::Use(*desktop);
    return true;
}

TBackendKind Backend() { return Backend0().Kind(); }

std::string LastError() { return Front().Error; }

uint32_t TickCount() { return Backend0().TickCount(); }

// ---- Fonts and text

TFontId CreateFont(const TFontSpec& spec) { return Backend0().Text().CreateFont(spec); }
void DeleteFont(TFontId font) { Backend0().Text().DeleteFont(font); }
TFontMetrics FontMetrics(TFontId font) { return Backend0().Text().Metrics(font); }
int32_t TextWidth(TFontId font, std::string_view text) { return Backend0().Text().Width(font, text); }

// ---- Pixel buffers and device contexts

TPixelBuffer CreatePixelBuffer(int32_t width, int32_t height) {
    TBackend& backend = Backend0();
    TBufferMemory memory = backend.AllocateBuffer(width, height);
    if (!memory.View.Pixels) {
        front::Fail("no memory for a pixel buffer of " + std::to_string(width) + " x " + std::to_string(height));
        return {};
    }
    // The backend is recorded as owner, so the buffer can still be drawn on and released after
    // Start has switched to another one.
    TDeviceContext dc = Front().Contexts.Add(TContext::OfBuffer(memory, backend));
    return TPixelBuffer{memory.View, dc};
}

void DeletePixelBuffer(const TPixelBuffer& buffer) {
    // Only the context in the buffer counts; its pixel view is not consulted. Once the context is
    // gone a second delete finds nothing, so the memory is freed once. Copies of the view dangle
    // from then on.
    TContext* context = Front().Contexts.Find(buffer.Context);
    if (!context || context->Kind != TContextKind::Buffer) return;
    context->Owner->ReleaseBuffer(context->Memory);
    Front().Contexts.Remove(buffer.Context);
}

TDeviceContext WindowContext(TWindowId window) {
    if (!Known(window)) return {};
    // Each call adds a new context, to be given back with ReleaseContext; those left over go when
    // the window is destroyed.
    return Front().Contexts.Add(TContext::OfWindow(window));
}

void ReleaseContext(TDeviceContext dc) {
    TContext* context = Front().Contexts.Find(dc);
    // Buffer contexts are passed over: they hold the only record of the memory and its owner,
    // which DeletePixelBuffer needs.
    if (context && context->Kind != TContextKind::Buffer) Front().Contexts.Remove(dc);
}

TFontId SelectFont(TDeviceContext dc, TFontId font) {
    TContext* context = Front().Contexts.Find(dc);
    // Hands back the font selected before, so a caller can restore it. 0 may mean no font so far
    // or an unknown context.
    return context ? std::exchange(context->Font, font) : 0;
}

TFontId SelectedFont(TDeviceContext dc) {
    const TContext* context = Front().Contexts.Find(dc);
    return context ? context->Font : 0;
}

void SetTextColour(TDeviceContext dc, uint32_t colour) {
    if (TContext* context = Front().Contexts.Find(dc)) context->TextColour = colour;
}

uint32_t TextColour(TDeviceContext dc) {
    const TContext* context = Front().Contexts.Find(dc);
    return context ? context->TextColour : 0;
}

TPixelView ContextPixels(TDeviceContext dc) {
    const TContext* context = Front().Contexts.Find(dc);
    return context && context->Kind == TContextKind::Buffer ? context->Memory.View : TPixelView{};
}

TRect DrawText(TDeviceContext dc, int32_t x, int32_t y, std::string_view text) {
    const TContext* context = Front().Contexts.Find(dc);
    if (text.empty() || !context || context->Kind != TContextKind::Buffer) return {};
    // The owner's text layer draws, not that of the running backend, since the memory came from
    // the owner.
    return context->Owner->Text().Draw(context->Memory, context->Font, x, y, text, context->TextColour);
}

void CopyToContext(TDeviceContext dc, int32_t x, int32_t y, const TPixelView& source) {
    const TContext* context = Front().Contexts.Find(dc);
    if (!context || !source.Pixels) return;
    switch (context->Kind) {
    case TContextKind::Buffer: CopyIntoBuffer(context->Memory.View, x, y, source); break;
    case TContextKind::Window:
        // Position and source are passed on unclipped; only copies into buffers are clipped on
        // this side.
        if (Known(context->Window)) Backend0().Present(context->Window, x, y, source);
        break;
    case TContextKind::Printer: Backend0().Printing().PrintImage(context->Printer, x, y, source); break;
    }
}

// ---- Windows

TWindowId CreateWindow(int32_t x, int32_t y, int32_t width, int32_t height) {
    const TWindowId window = Backend0().CreateWindow(x, y, width, height);
    // The window is known only from here on: an exposure or focus change reported while the
    // backend creates it is dropped.
    if (window != 0) Front().Windows.insert(window);
    return window;
}

// Capture and activation are cleared first and without events, so a focus change the backend
// reports while destroying the window queues no Activate event for it. The queue and the contexts
// are cleaned up last, which covers anything added during the backend call.
void DestroyWindow(TWindowId window) {
    if (!Known(window)) return;
    TFrontEnd& f = Front();
    if (f.Capture == window) {
        Backend0().CaptureMouse(0);
        f.Capture = 0;
    }
    if (f.Active == window) f.Active = 0;
    StopTimersOf(window);
    Backend0().DestroyWindow(window);
    f.Windows.erase(window);
    f.Queue.ForgetWindow(window);
    f.Contexts.RemoveWindow(window);
}

void ShowWindow(TWindowId window) {
    if (!Known(window)) return;
    const bool appears = Backend0().ShowWindow(window);
    front::Focused(window);
    // Showing a window again queues a paint only if the backend says that it newly appeared.
    if (appears) Front().Queue.Invalidate(window);
}

void MinimiseWindow(TWindowId window) {
    if (!Known(window)) return;
    Backend0().MinimiseWindow(window);
}

void MoveWindow(TWindowId window, int32_t x, int32_t y) {
    if (Known(window)) Backend0().MoveWindow(window, x, y);
}

void ResizeWindow(TWindowId window, int32_t width, int32_t height) {
    // Negative sizes become 0 before the backend sees them.
    if (Known(window)) Backend0().ResizeWindow(window, std::max(width, 0), std::max(height, 0));
}

TRect WindowRect(TWindowId window) { return Known(window) ? Backend0().WindowRect(window) : TRect{}; }

void SetBorderless(TWindowId window, bool borderless) {
    if (Known(window)) Backend0().SetBorderless(window, borderless);
}

void SetCaption(TWindowId window, std::string_view caption) {
    if (Known(window)) Backend0().SetCaption(window, caption);
}

void SetIcon(TWindowId window, std::span<const TPixelView> icons) {
    if (Known(window)) Backend0().SetIcon(window, icons);
}

TWindowId ActiveWindow() { return Front().Active; }

void ActivateWindow(TWindowId window) {
    if (!Known(window)) return;
    Backend0().ActivateWindow(window);
    front::Focused(window);
}

bool WindowExists(TWindowId window) { return Known(window); }

void InvalidateWindow(TWindowId window) { front::Exposed(window); }
bool NeedsPaint(TWindowId window) { return Front().Queue.NeedsPaint(window); }
void ValidateWindow(TWindowId window) { Front().Queue.Validate(window); }

void SetCapture(TWindowId window) {
    TFrontEnd& f = Front();
    if (!Known(window) || f.Capture == window) return;
    // When capture passes from one window to another, the old holder gets its loss queued first.
    // Asking again for the window that holds it returned above, without a loss.
    ReleaseCapture();
    f.Capture = window;
    Backend0().CaptureMouse(window);
}

void ReleaseCapture() {
    TFrontEnd& f = Front();
    if (!f.Capture) return;
    Backend0().CaptureMouse(0);
    // Heard before input already queued: a press queued behind the release
    // that gave the capture up takes it anew, and the loss must not end the
    // drag that press starts.
    f.Queue.PushCaptureLost(f.Capture);
    f.Capture = 0;
}

TWindowId CaptureWindow() { return Front().Capture; }

void SetCursor(TCursor cursor) { Backend0().SetCursor(cursor); }
TPoint CursorPos() { return Backend0().CursorPos(); }
TPoint ScreenSize() { return Backend0().ScreenSize(); }

void StartTimer(TWindowId window, uint32_t id, uint32_t ms) {
    if (!Known(window)) return;
    const TTimerKey key{window, id};
    // Recorded before the backend starts it, so that even an immediate tick is accepted. Starting
    // the same id again keeps one record and passes the new interval on.
    Front().Timers.insert(key);
    Backend0().StartTimer(key, ms);
}

void StopTimer(TWindowId window, uint32_t id) {
    const TTimerKey key{window, id};
    // Stopping a timer twice, or one never started, does not reach the backend. A tick already
    // queued is left in the queue here.
    if (Front().Timers.erase(key)) Backend0().StopTimer(key);
}

// ---- Events

TEvent WaitEvent() {
    // The queue is looked at before each wait, and again after it, since a wait can end with
    // nothing queued, for instance when a tick was merged into one still waiting.
    TEvent event;
    while (!Front().Queue.TakeAny(event)) Backend0().AwaitEvents(WaitForever);
    return event;
}

bool EventPending() {
    Backend0().PumpEvents();
    return Front().Queue.Size() > 0;
}

bool PollEvent(TWindowId window, TEvent& event) {
    Backend0().PumpEvents();
    if (Front().Queue.TakeFor(window, event)) return true;
    // Tells the backend that this poll came back empty; WaitWindowEvent makes no such call.
    Backend0().PollFoundNothing();
    return false;
}

bool WaitWindowEvent(TWindowId window, uint32_t timeoutMs, TEvent& event) {
    TBackend& backend = Backend0();
    const uint32_t start = backend.TickCount();
    for (;;) {
        // Pumped and checked before the time is, so a timeout of 0 still delivers an event that is
        // ready.
        backend.PumpEvents();
        if (Front().Queue.TakeFor(window, event)) return true;
        // Unsigned subtraction stays right when the tick count wraps: from 4294967290 to 10 gives
        // 16.
        const uint32_t waited = backend.TickCount() - start;
        if (waited >= timeoutMs) return false;
        // Waits only for what is left: with a timeout of 100 and 30 gone, 70. Waking without an
        // event for this window thus does not start the time afresh.
        backend.AwaitEvents(timeoutMs - waited);
    }
}

void PostQuit() { Front().Queue.Push(TEvent{.Kind = TEventKind::Quit}); }

// ---- Desktop services

bool OpenExternal(std::string_view link) { return IsSafeLink(link) && Backend0().OpenExternal(link); }

void ReturnFreeMemory() { Backend0().ReturnFreeMemory(); }

std::optional<std::string> ReadSettingValue(std::string_view section, std::string_view name) {
    return Backend0().Settings().Read(section, name);
}

bool WriteSettingValue(std::string_view section, std::string_view name, std::string_view value) {
    return Backend0().Settings().Write(section, name, value);
}

// ---- Printing

TPrintAnswer ChoosePrinter(const TPrintRequest& request) { return Backend0().Printing().Choose(request); }
TPoint PrinterResolution(TPrinterId printer) { return Backend0().Printing().Resolution(printer); }

// One context per printer, released with it.
TDeviceContext PrinterContext(TPrinterId printer) {
    if (printer == 0) return {};
    auto ofPrinter = [printer](const TContext& c) { return c.Kind == TContextKind::Printer && c.Printer == printer; };
    TDeviceContext dc = Front().Contexts.FindWhere(ofPrinter);
    // Ids start at 1, so 0 from FindWhere means none yet. A context found again keeps its font and
    // colour from page to page.
    return dc.Id ? dc : Front().Contexts.Add(TContext::OfPrinter(printer));
}

bool StartPrintJob(TPrinterId printer, std::string_view documentName) {
    // No job or page state is kept on this side: the calls go straight to the print service and
    // its answer is returned as it is.
    return Backend0().Printing().StartJob(printer, documentName);
}
bool StartPrintPage(TPrinterId printer) { return Backend0().Printing().StartPage(printer); }
bool EndPrintPage(TPrinterId printer) { return Backend0().Printing().EndPage(printer); }
bool EndPrintJob(TPrinterId printer) { return Backend0().Printing().EndJob(printer); }
void ReleasePrinter(TPrinterId printer) {
    // Contexts go before the printer does. One left behind would be found again by PrinterContext,
    // old font included, if the service gave the same id to a later printer.
    Front().Contexts.RemoveWhere([printer](const TContext& c) { return c.Kind == TContextKind::Printer && c.Printer == printer; });
    Backend0().Printing().Release(printer);
}

// Kept when the backend changes, as front::Use does not touch it.
void SetPrintDialog(TPrintDialog dialog) { Front().Dialog = dialog; }

}  // namespace plat
