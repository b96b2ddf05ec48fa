// The headless backend: windows in memory on a virtual screen, a virtual clock
// and input from a script, a settings store in memory and a printer that
// records its jobs. It keeps the native rules of a desktop (z-order, which
// window the mouse is over, the timer schedule); the front end keeps the rest
// as for every backend, so programs behave under it as on a real screen.
#include "platform/headless/headless.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <new>
#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/backend.h"
#include "platform/pixelrows.h"
#include "platform/settingstree.h"

namespace plat::headless {
namespace {

// StartTimer raises shorter requests to this. It also keeps every timer's interval above zero,
// which AdvanceClock relies on when it divides by it.
constexpr uint32_t MinimumTimerInterval = 10;
constexpr int32_t DefaultScreenWidth = 1024, DefaultScreenHeight = 768;
constexpr uint32_t DefaultStartTicks = 100000;
constexpr int32_t DefaultPrinterDpi = 300;
constexpr size_t LaidOutAlignment = 32;  // as the default buffers

// Due is an absolute time on the virtual clock, not a countdown. It may wrap past 32 bits, so
// compare it only as a distance from the clock, as NextDue does.
struct TTimer {
    TTimerKey Key;
    uint32_t Interval = 0;
    uint32_t Due = 0;
};

// A buffer pixel is four bytes, blue first; on a little-endian machine that is
// the recorded 32-bit value itself, so rows move with one copy each.
static_assert(std::endian::native == std::endian::little);

// Keeps the overlapping top-left part and leaves the rest zero. Going from 4 x 3 to 6 x 2 copies 4
// pixels in each of rows 0 and 1. A new image is built because a changed width moves the start of
// every row after the first. Both sizes must be non-negative, as they go through size_t.
void ResizeImage(TShownImage& image, int32_t width, int32_t height) {
    TShownImage resized;
    resized.Width = width;
    resized.Height = height;
    resized.Pixels.assign(size_t(width) * size_t(height), 0);
    const size_t kept = size_t(std::min(width, image.Width));
    for (int32_t y = 0; y < std::min(height, image.Height); ++y)
        std::copy_n(image.Pixels.begin() + ptrdiff_t(size_t(y) * size_t(image.Width)), kept,
                    resized.Pixels.begin() + ptrdiff_t(size_t(y) * size_t(width)));
    image = std::move(resized);
}

// Copies a bottom-up buffer into a top-down picture at (x, y), clipped.
void CopyOnto(TShownImage& image, int32_t x, int32_t y, const TPixelView& source) {
    ForEachPlacedRow(source, x, y, image.Width, image.Height, [&](int32_t row, int32_t column, const uint8_t* from, int32_t count) {
        // The destination offset counts pixels while memcpy counts bytes, hence the factor 4 on
        // the length alone. In a picture 100 wide, row 2, column 5 is element 205.
        std::memcpy(image.Pixels.data() + size_t(row) * size_t(image.Width) + size_t(column), from, size_t(count) * 4);
    });
}

// A deep copy, so a recorded picture stays as it was when the caller reuses or frees its buffer.
// Negative sizes become an empty image.
TShownImage ImageOf(const TPixelView& source) {
    TShownImage image;
    ResizeImage(image, std::max(source.Width, 0), std::max(source.Height, 0));
    CopyOnto(image, 0, 0, source);
    return image;
}

// A window's client area. Until something is presented to it or it is read,
// it holds only its size: the zeros it would show cost a page-sized clearing
// that a window whose pixels nobody looks at (a page rendered to a file) never
// needs.
class TClientArea {
public:
    // A blank area only notes the new size. Once it has pixels they are carried over by
    // ResizeImage, and what was shown in the top-left part survives.
    void Resize(int32_t width, int32_t height) {
        if (Blank) {
            Image.Width = width;
            Image.Height = height;
        } else {
            ResizeImage(Image, width, height);
        }
    }

    void Present(int32_t x, int32_t y, const TPixelView& source) { CopyOnto(Pixels(), x, y, source); }

    // Not const, because reading a blank area allocates its zeroed pixels first.
    const TShownImage& Shown() { return Pixels(); }

private:
    // Every access to the pixels has to go through here. While Blank is set, Image has a size but
    // no pixel storage to match, so touching Image.Pixels directly would run outside it.
    TShownImage& Pixels() {
        if (Blank) Image.Pixels.assign(size_t(Image.Width) * size_t(Image.Height), 0);
        Blank = false;
        return Image;
    }

    TShownImage Image;
    bool Blank = true;
};

struct TWindow {
    TWindowId Id = 0;
    TWindowState State;
    TClientArea Area;
};

// Maps a key to the character typing it gives without shift, or 0.
uint8_t CharOfKey(uint32_t key) {
    // Letters come out in lower case: KeyA + 2 gives 'c'. The number row and the numeric keypad
    // give the same digits.
    if (key >= KeyA && key <= KeyZ) return uint8_t('a' + (key - KeyA));
    if (key >= Key0 && key <= Key9) return uint8_t('0' + (key - Key0));
    if (key >= KeyNumpad0 && key <= KeyNumpad9) return uint8_t('0' + (key - KeyNumpad0));
    switch (key) {
    case KeySpace:
    case KeyEnter:
    case KeyBackspace:
    case KeyEscape:
    // For these keys the key code itself is used as the character code.
    case KeyTab: return uint8_t(key);
    default: return 0;
    }
}

// A printer that keeps every job it is sent, and answers the printer choice
// as the test scripted it.
class TRecordingPrinter final : public TPrintService {
public:
    // Ids restart at 1 here, so Open and Chosen must be emptied in the same step, or a new printer
    // could inherit an old one's job or name.
    void Reset() {
        Present = true;
        Dpi = TPoint{DefaultPrinterDpi, DefaultPrinterDpi};
        Answers.clear();
        Requests.clear();
        Jobs.clear();
        Offered.clear();
        Refusal.clear();
        Chosen.clear();
        Open.clear();
        NextPrinter = 1;
    }

    TPrintAnswer Choose(const TPrintRequest& request) override {
        // Recorded before anything can fail, so a request that finds no printer still shows up in
        // the list.
        Requests.push_back(request);
        if (!Present) {
            front::Fail("no printer is set up");
            return TPrintAnswer{.Choice = TPrintChoice::NoPrinter, .Range = {}, .Printer = 0};
        }
        // The program's own dialog is used only when one is set and printers were offered to it.
        // In that case the scripted answers are left untouched in their queue.
        if (const TPrintDialog dialog = front::PrintDialog(); dialog && !Offered.empty()) return ChooseInDialog(dialog, request);
        // Without a scripted answer the request is confirmed with the range it started from.
        // Scripted answers are used up one per request, in the order they were added.
        TPrintAnswer answer{.Choice = TPrintChoice::Confirmed, .Range = request.Start, .Printer = 0};
        if (!Answers.empty()) {
            answer = Answers.front();
            Answers.pop_front();
        }
        // Scripted answers carry printer 0, so a confirmed one gets its id only now. Each
        // confirmation yields a new id, and 0 keeps meaning no printer.
        if (answer.Choice == TPrintChoice::Confirmed) answer.Printer = NextPrinter++;
        return answer;
    }

    TPoint Resolution(TPrinterId printer) override { return printer ? Dpi : TPoint{}; }

    // The calls for one printer form a strict sequence: StartJob, then any number of pages, each
    // as StartPage, images and EndPage, then EndJob. A call out of turn returns false and records
    // nothing. Different printers may have jobs open at the same time.
    bool StartJob(TPrinterId printer, std::string_view name) override {
        if (!printer || Open.count(printer)) return false;
        // Unlike the refusal of a window, this one is not used up: each job is refused until the
        // reason is cleared.
        if (!Refusal.empty()) {
            front::Fail(Refusal);
            return false;
        }
        const auto chosen = Chosen.find(printer);
        Jobs.push_back(TPrintJob{.Name = std::string(name),
                                 .Printer = chosen == Chosen.end() ? std::string() : chosen->second,
                                 .Resolution = Dpi,
                                 .Pages = {},
                                 .Ended = false});
        // The job is remembered by index, since a pointer into Jobs would dangle when the vector
        // grows. The index holds because jobs are only appended until Reset clears both containers
        // together.
        Open[printer] = TOpenJob{Jobs.size() - 1, false};
        return true;
    }

    bool StartPage(TPrinterId printer) override {
        TOpenJob* job = OpenJob(printer);
        if (!job || job->InPage) return false;
        Jobs[job->Index].Pages.emplace_back();
        job->InPage = true;
        return true;
    }

    bool PrintImage(TPrinterId printer, int32_t x, int32_t y, const TPixelView& image) override {
        TOpenJob* job = OpenJob(printer);
        if (!job || !job->InPage) return false;
        // The image is copied, not referenced, and its position is stored as given, without
        // clipping to a sheet.
        Jobs[job->Index].Pages.back().Images.push_back(TPrintedImage{x, y, ImageOf(image)});
        return true;
    }

    bool EndPage(TPrinterId printer) override {
        TOpenJob* job = OpenJob(printer);
        if (!job || !job->InPage) return false;
        job->InPage = false;
        return true;
    }

    bool EndJob(TPrinterId printer) override {
        TOpenJob* job = OpenJob(printer);
        // A job cannot end in the middle of a page; EndPage has to come first.
        if (!job || job->InPage) return false;
        Jobs[job->Index].Ended = true;
        Open.erase(printer);
        return true;
    }

    // Only the printer's state goes; the recorded job stays in Jobs. One released before EndJob
    // keeps Ended false, which tells an abandoned job from a finished one.
    void Release(TPrinterId printer) override {
        Open.erase(printer);
        Chosen.erase(printer);
    }

    bool Present = true;
    TPoint Dpi{DefaultPrinterDpi, DefaultPrinterDpi};
    std::deque<TPrintAnswer> Answers;
    std::vector<TPrintRequest> Requests;
    std::vector<TPrintJob> Jobs;
    std::vector<std::string> Offered;
    std::string Refusal;

private:
    TPrintAnswer ChooseInDialog(TPrintDialog dialog, const TPrintRequest& request) {
        const TPrintDialogAnswer chosen = dialog(request, Offered);
        // An index beyond the offered names counts as a cancelled dialog. With two names offered,
        // 0 and 1 are valid and 2 cancels.
        if (!chosen.Confirmed || chosen.Printer >= Offered.size())
            return TPrintAnswer{.Choice = TPrintChoice::Cancelled, .Range = {}, .Printer = 0};
        const TPrinterId printer = NextPrinter++;
        Chosen[printer] = Offered[chosen.Printer];
        return TPrintAnswer{.Choice = TPrintChoice::Confirmed, .Range = chosen.Range, .Printer = printer};
    }

    // Which entry of Jobs a printer is writing to, and whether a page of it is open.
    struct TOpenJob {
        size_t Index = 0;
        bool InPage = false;
    };
    // The pointer goes into a map node, so it stays valid while other printers start or end jobs,
    // but not after this printer's entry is erased.
    TOpenJob* OpenJob(TPrinterId printer) {
        auto found = Open.find(printer);
        return found == Open.end() ? nullptr : &found->second;
    }
    std::map<TPrinterId, TOpenJob> Open;
    std::map<TPrinterId, std::string> Chosen;  // printers chosen in the dialog, by name
    TPrinterId NextPrinter = 1;
};

class THeadless final : public TBackend {
public:
    // Puts everything back except NextWindow. Ids keep counting across resets, so an id kept from
    // an earlier session cannot match a window of the new one.
    void Reset(int32_t screenWidth, int32_t screenHeight, uint32_t startTicks) {
        Screen = TPoint{screenWidth, screenHeight};
        Clock = startTicks;
        Cursor = TPoint{};
        Shape = TCursor::Arrow;
        Windows.clear();
        ZOrder.clear();
        Timers.clear();
        Script.clear();
        Links.clear();
        Store = std::make_unique<settings::TMemoryStore>();
        Printer.Reset();
        Service = nullptr;
        Refusal.clear();
        Layout = {};
        Capture = 0;
    }

    // ---- Script and world, for the control functions

    void AddStep(std::function<void()> step) { Script.push_back(std::move(step)); }
    size_t ScriptLength() const { return Script.size(); }
    void ClearScript() { Script.clear(); }
    uint32_t Now() const { return Clock; }
    TCursor CurrentCursor() const { return Shape; }
    const std::vector<std::string>& OpenedLinks() const { return Links; }
    // Replaces and destroys the previous store, so a reference obtained earlier from Settings()
    // must not be used after this.
    void UseStore(std::unique_ptr<TSettingsStore> store) { Store = std::move(store); }
    void RefuseNextWindow(std::string why) { Refusal = std::move(why); }
    TRecordingPrinter& RecordingPrinter() { return Printer; }
    void UsePrintService(TPrintService* service) { Service = service; }

    std::vector<TWindowId> WindowIds() const {
        std::vector<TWindowId> ids;
        for (const auto& w : Windows) ids.push_back(w->Id);
        return ids;
    }

    // Returns a copy, a snapshot that later changes to the window do not touch. An unknown id
    // gives a default state.
    TWindowState State(TWindowId id) {
        TWindow* w = Find(id);
        return w ? w->State : TWindowState{};
    }

    const TShownImage& Shown(TWindowId id) {
        // Static, so that the reference returned for an unknown id stays valid after the call.
        static const TShownImage none;
        TWindow* w = Find(id);
        return w ? w->Area.Shown() : none;
    }

    // Each tick that falls due is reported; the front end keeps the first of
    // a timer queued until it is taken and lets later ones coalesce into it.
    void AdvanceClock(uint32_t ms) {
        uint32_t end = Clock + ms;
        // Ticks are handled in time order, with the clock set to each one's due time before it is
        // reported, so a reader of the clock sees the moment of the tick and not the end of the
        // step.
        while (TTimer* timer = NextDue(end)) {
            Clock = timer->Due;
            front::TimerTicked(timer->Key);
            uint32_t behind = end - timer->Due;
            // Moves the due time to the first multiple of the interval after end, so one call
            // reports a timer once however many intervals it spans. With interval 10, due at
            // 100010 and end at 100035, behind is 25, the step is (2 + 1) * 10 and the next tick
            // is due at 100040. The original rhythm is kept, and because the new due time lies
            // past end the loop finishes.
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
        // Worked out when the step runs, so a window that moved after the script was written is
        // still hit at the right place. A window gone by then leaves the cursor where it is.
        if (w) MoveCursor(TPoint{w->State.Rect.Left + clientX, w->State.Rect.Top + clientY});
    }

    void Press(uint8_t button, TEventKind kind) {
        TWindowId target = MouseTarget();
        // Pressing on an inactive window raises and activates it before the press is posted, so
        // the program learns of the focus first. While the mouse is captured the press goes to the
        // capture window and activation stays as it is.
        if (target && !Capture && target != front::ActiveWindow()) {
            Raise(target);
            front::Focused(target);
        }
        SendMouse(kind, button);
    }

    void SendMouse(TEventKind kind, uint8_t button) {
        TWindowId target = MouseTarget();
        TWindow* w = Find(target);
        if (!w) return;
        // Coordinates are relative to the target's top-left corner. Under capture they can be
        // negative or beyond its size: with the window at (100, 50) and the cursor at (90, 60) the
        // event carries (-10, 10).
        front::Post(TEvent{.Kind = kind,
                           .Window = target,
                           .X = Cursor.X - w->State.Rect.Left,
                           .Y = Cursor.Y - w->State.Rect.Top,
                           .Button = button});
    }

    void SendKey(uint32_t key, bool down) {
        // Keys go to the active window wherever the cursor is, and are dropped when no window is
        // active.
        const TWindowId active = front::ActiveWindow();
        if (!active) return;
        front::Post(TEvent{.Kind = down ? TEventKind::KeyDown : TEventKind::KeyUp, .Window = active, .Key = key});
        uint8_t c = CharOfKey(key);
        // The character follows its KeyDown in the queue. Releasing a key sends none.
        if (down && c) front::Post(TEvent{.Kind = TEventKind::Char, .Window = active, .Char = c});
    }

    void LoseActivation() { front::Unfocused(front::ActiveWindow()); }

    void RequestClose(TWindowId id) {
        if (Find(id)) front::Post(TEvent{.Kind = TEventKind::Close, .Window = id});
    }

    // ---- Backend

    TBackendKind Kind() const override { return TBackendKind::Headless; }
    uint32_t TickCount() override { return Clock; }

    // Ids count up over the whole run, as a desktop's do.
    TWindowId CreateWindow(int32_t x, int32_t y, int32_t width, int32_t height) override {
        // The exchange empties the reason as it reports it, so exactly one creation fails and the
        // next succeeds.
        if (!Refusal.empty()) {
            front::Fail(std::exchange(Refusal, std::string()));
            return 0;
        }
        auto w = std::make_unique<TWindow>();
        w->Id = NextWindow++;
        w->State.Exists = true;
        width = std::max(width, 0), height = std::max(height, 0);
        w->State.Rect = TRect{x, y, x + width, y + height};
        w->Area.Resize(width, height);
        // The window enters ZOrder and Windows together; MouseTarget looks up each id of ZOrder
        // without checking the result. It goes on top, but gets no mouse input until ShowWindow
        // makes it visible.
        ZOrder.push_back(w->Id);
        Windows.push_back(std::move(w));
        // w was moved from in the line before, so the id is read from the list.
        return Windows.back()->Id;
    }

    void DestroyWindow(TWindowId id) override {
        // Capture, timers and z-order refer to the window by id, so they are cleared along with
        // it. A capture left behind would keep taking all mouse input for a window that no longer
        // exists.
        if (Capture == id) Capture = 0;
        std::erase_if(Timers, [id](const TTimer& t) { return t.Key.Window == id; });
        std::erase(ZOrder, id);
        std::erase_if(Windows, [id](const auto& w) { return w->Id == id; });
    }

    bool ShowWindow(TWindowId id) override {
        TWindow* w = Find(id);
        if (!w) return false;
        // Has to be read before the two flags are overwritten below.
        bool appears = !w->State.Visible || w->State.Minimised;
        w->State.Visible = true;
        w->State.Minimised = false;
        Raise(id);
        return appears;
    }

    void MinimiseWindow(TWindowId id) override {
        TWindow* w = Find(id);
        if (!w) return;
        // Visible stays set, so ShowWindow can tell a minimised window from one on screen, and
        // MouseTarget tests both flags.
        w->State.Minimised = true;
        front::Unfocused(id);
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
        TRect& r = w->State.Rect;
        bool changed = r.Right - r.Left != width || r.Bottom - r.Top != height;
        r.Right = r.Left + width;
        r.Bottom = r.Top + height;
        // Raising happens even when the size is unchanged; only the new client area and the
        // repaint depend on a real change.
        Raise(id);
        if (!changed) return;
        w->Area.Resize(width, height);
        // A hidden window is resized without a report.
        if (w->State.Visible) front::Exposed(id);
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

    void ActivateWindow(TWindowId id) override { Raise(id); }

    void Present(TWindowId id, int32_t x, int32_t y, const TPixelView& source) override {
        TWindow* w = Find(id);
        if (!w) return;
        w->Area.Present(x, y, source);
        ++w->State.Presents;
    }

    void CaptureMouse(TWindowId id) override { Capture = id; }
    void SetCursor(TCursor cursor) override { Shape = cursor; }
    TPoint CursorPos() override { return Cursor; }
    TPoint ScreenSize() override { return Screen; }

    void StartTimer(TTimerKey key, uint32_t ms) override {
        // Starting a timer that already runs replaces it, so a key has at most one entry and its
        // period begins again from now.
        StopTimer(key);
        uint32_t interval = std::max(ms, MinimumTimerInterval);
        // With the clock at 100000, a request for 3 ms becomes 10 and first ticks at 100010.
        Timers.push_back(TTimer{key, interval, Clock + interval});
    }

    void StopTimer(TTimerKey key) override {
        std::erase_if(Timers, [&](const TTimer& t) { return t.Key == key; });
    }

    // Waiting without a limit runs the next script step; with none left the
    // program would wait for ever, which ends the session with TStall.
    // Waiting with a limit lets the clock run on to the next tick due in it.
    bool AwaitEvents(uint32_t timeoutMs) override {
        if (timeoutMs == WaitForever) {
            if (Script.empty())
                throw TStall("headless: the program waits for an event, but the event queue and the input script are empty (virtual time " +
                             std::to_string(Clock) + " ms, " + std::to_string(Windows.size()) + " windows)");
            // Taken out of the queue before it runs, because a step may itself add steps or clear
            // the script, which would otherwise destroy the function while it executes.
            auto step = std::move(Script.front());
            Script.pop_front();
            step();
            // True says that a step ran, not that it queued an event: a step that only moves the
            // clock may leave the queue empty, and the next unlimited wait runs the following
            // step.
            return true;
        }
        const uint32_t end = Clock + timeoutMs;
        if (const TTimer* next = NextDue(end)) {
            // Advances exactly to the next tick and no further, so a wait of 100 ms with a tick
            // due in 10 returns after 10. Other timers due at that same moment are reported too.
            AdvanceClock(next->Due - Clock);
            return true;
        }
        Clock = end;
        return false;
    }

    void PumpEvents() override {}
    // An empty poll costs one virtual millisecond. Without it a program that polls until some time
    // has passed would loop for ever, since the clock does not run by itself.
    void PollFoundNothing() override { AdvanceClock(1); }

    bool OpenExternal(std::string_view link) override {
        // The link is only recorded; nothing is opened.
        Links.emplace_back(link);
        return true;
    }

    // Buffers in the layout a test asked for keep the start of their memory
    // as the native handle; the others are the default's.
    TBufferMemory AllocateBuffer(int32_t width, int32_t height) override {
        if (!Layout.TopDown && Layout.RowPadding == 0) return TBackend::AllocateBuffer(width, height);
        width = std::max(width, 0);
        height = std::max(height, 0);
        const int32_t rowBytes = width * 4 + Layout.RowPadding;
        // At least 4 bytes, so that an image of no pixels still has memory of its own.
        const size_t bytes = std::max<size_t>(size_t(rowBytes) * size_t(height), 4);
        auto* memory = static_cast<uint8_t*>(::operator new[](bytes, std::align_val_t(LaidOutAlignment), std::nothrow));
        if (!memory) return {};
        std::memset(memory, 0, bytes);
        // With width 3, padding 4 and height 2 a row takes 16 bytes. Top-down, the view then
        // starts at byte 16 and steps by -16, so the same view rows lie in memory in reverse
        // order. Only the start of the memory is aligned; row 1 here is not on a 32-byte boundary.
        const ptrdiff_t lastRow = ptrdiff_t(std::max(height - 1, 0)) * rowBytes;
        const TPixelView view = Layout.TopDown ? TPixelView{memory + lastRow, width, height, -rowBytes}
                                               : TPixelView{memory, width, height, rowBytes};
        return TBufferMemory{view, reinterpret_cast<uintptr_t>(memory)};
    }
    void ReleaseBuffer(const TBufferMemory& memory) override {
        // Decided by the handle and not by Layout, which may have changed since the buffer was
        // made. The delete below must name the same alignment as the new that made the memory.
        if (!memory.Native) return TBackend::ReleaseBuffer(memory);
        ::operator delete[](reinterpret_cast<uint8_t*>(memory.Native), std::align_val_t(LaidOutAlignment), std::nothrow);
    }
    void UseLayout(TBufferLayout layout) { Layout = layout; }

    TSettingsStore& Settings() override { return *Store; }
    TPrintService& Printing() override { return Service ? *Service : Printer; }

private:
    TWindow* Find(TWindowId id) {
        for (auto& w : Windows)
            if (w->Id == id) return w.get();
        return nullptr;
    }

    // Erasing first keeps each id in the list once; the end of the list is the top.
    void Raise(TWindowId id) {
        std::erase(ZOrder, id);
        ZOrder.push_back(id);
    }

    // The capture window, else the topmost shown window under the cursor.
    TWindowId MouseTarget() {
        if (Capture) return Capture;
        for (auto it = ZOrder.rbegin(); it != ZOrder.rend(); ++it) {
            const TWindowState& s = Find(*it)->State;
            const TRect& r = s.Rect;
            // Right and bottom edges are exclusive, so of two windows side by side only one
            // contains the shared edge.
            if (s.Visible && !s.Minimised && Cursor.X >= r.Left && Cursor.X < r.Right && Cursor.Y >= r.Top && Cursor.Y < r.Bottom)
                return *it;
        }
        return 0;
    }

    // The timer whose tick falls due first, no later than end.
    TTimer* NextDue(uint32_t end) {
        TTimer* next = nullptr;
        // Unsigned distances from the clock stay correct when it wraps: with the clock at
        // 0xFFFFFFF0 and a tick due at 4, wait is 20. Comparing the times themselves would take
        // that tick for long past.
        uint32_t span = end - Clock;
        for (TTimer& t : Timers) {
            uint32_t wait = t.Due - Clock;
            // On equal waits the timer that comes first in Timers wins.
            if (wait <= span && (!next || wait < next->Due - Clock)) next = &t;
        }
        return next;
    }

    TPoint Screen{DefaultScreenWidth, DefaultScreenHeight};
    // Virtual milliseconds, independent of real time. They pass only through AdvanceClock and
    // timed waits, which makes runs repeatable.
    uint32_t Clock = DefaultStartTicks;
    TPoint Cursor;
    TCursor Shape = TCursor::Arrow;
    // Held by pointer, so a TWindow keeps its address while the list grows or shrinks around it.
    std::vector<std::unique_ptr<TWindow>> Windows;  // oldest first
    std::vector<TWindowId> ZOrder;                   // topmost last
    std::vector<TTimer> Timers;
    std::deque<std::function<void()>> Script;
    std::vector<std::string> Links;
    std::unique_ptr<TSettingsStore> Store = std::make_unique<settings::TMemoryStore>();
    TRecordingPrinter Printer;
    // Not owned; whoever sets it keeps it alive while it is in use.
    TPrintService* Service = nullptr;  // the one printing goes to instead, if any
    std::string Refusal;  // why the next window creation fails
    TBufferLayout Layout;  // of the coming buffers
    TWindowId Capture = 0, NextWindow = 1;
};

// Never destroyed, as the front end: buffers it made are released at exit.
THeadless& World() {
    static THeadless& world = *new THeadless;
    return world;
}

}  // namespace

// Acts on the whole process, and does nothing where the C library is not glibc.
void KeepFreedMemory() {
#if defined(__GLIBC__)
    // Page-sized buffers come from the heap rather than mappings of their own,
    // and the heap is not trimmed as they go.
    constexpr int kLargestHeapRequest = 32 * 1024 * 1024;  // glibc's upper limit for the threshold
    constexpr int kKeptFreeBytes = 256 * 1024 * 1024;
    mallopt(M_MMAP_THRESHOLD, kLargestHeapRequest);
    mallopt(M_TRIM_THRESHOLD, kKeptFreeBytes);
#endif
}

// The world is emptied before the front end is switched to it, so both sides begin without
// windows, timers or events.
void Reset(int32_t screenWidth, int32_t screenHeight, uint32_t startTicks) {
    World().Reset(screenWidth, screenHeight, startTicks);
    front::Use(World());
}

uint32_t Now() { return World().Now(); }
// Moves the clock at once, whereas Wait queues the same move as a script step.
void Advance(uint32_t ms) { World().AdvanceClock(ms); }

void MoveMouse(int32_t screenX, int32_t screenY) {
    World().AddStep([=] { World().MoveCursor(TPoint{screenX, screenY}); });
}
void MoveMouseTo(TWindowId window, int32_t clientX, int32_t clientY) {
    World().AddStep([=] { World().MoveCursorTo(window, clientX, clientY); });
}
// The input functions from here on only queue a step. It runs when the program next waits without
// a limit, one step per wait, and picks its target window then, not now.
void Press(uint8_t button) {
    World().AddStep([=] { World().Press(button, TEventKind::ButtonDown); });
}
void Release(uint8_t button) {
    // Sent without the activation check of a press: letting go of a button does not change the
    // active window.
    World().AddStep([=] { World().SendMouse(TEventKind::ButtonUp, button); });
}
void Click(uint8_t button) {
    // Both events come from one step, so they are queued together. Press followed by Release takes
    // two steps, and the program can react in between.
    World().AddStep([=] {
        World().Press(button, TEventKind::ButtonDown);
        World().SendMouse(TEventKind::ButtonUp, button);
    });
}
void DoubleClick(uint8_t button) {
    World().AddStep([=] {
        World().Press(button, TEventKind::ButtonDown);
        World().SendMouse(TEventKind::ButtonUp, button);
        // The second press arrives as DoubleClick in place of another ButtonDown, giving down, up,
        // double click, up.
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
// Asks the front end, which owns the event queue; script steps that have not run are not counted.
size_t PendingEvents() { return front::QueuedEvents(); }

void RefuseNextWindow(const std::string& why) { World().RefuseNextWindow(why); }
// Affects buffers allocated from now on; existing ones keep their layout.
void UseBufferLayout(TBufferLayout layout) { World().UseLayout(layout); }

void UseSettingsFolder(const std::string& folder) {
    World().UseStore(folder.empty() ? std::make_unique<settings::TMemoryStore>() : FolderSettings(folder));
}

void SetPrinter(int32_t dpiX, int32_t dpiY) {
    World().RecordingPrinter().Present = true;
    World().RecordingPrinter().Dpi = TPoint{dpiX, dpiY};
}
void RemovePrinter() { World().RecordingPrinter().Present = false; }
void ConfirmPrint(TPageRange range) {
    World().RecordingPrinter().Answers.push_back(TPrintAnswer{.Choice = TPrintChoice::Confirmed, .Range = range, .Printer = 0});
}
void CancelPrint() { World().RecordingPrinter().Answers.push_back(TPrintAnswer{.Choice = TPrintChoice::Cancelled, .Range = {}, .Printer = 0}); }
void OfferPrinters(std::vector<std::string> names) { World().RecordingPrinter().Offered = std::move(names); }
void RefusePrintJobs(const std::string& why) { World().RecordingPrinter().Refusal = why; }
// nullptr returns printing to the recording printer, whose settings and recorded jobs are kept
// meanwhile.
void UsePrintService(TPrintService* service) { World().UsePrintService(service); }
std::vector<TPrintRequest> PrintRequests() { return World().RecordingPrinter().Requests; }
std::vector<TPrintJob> PrintJobs() { return World().RecordingPrinter().Jobs; }

}  // namespace plat::headless

namespace plat {

TBackend& HeadlessBackend() { return headless::World(); }

// Resets the world but, unlike headless::Reset, does not install it with front::Use; the caller
// receives the backend to do so.
TBackend& StartHeadlessBackend() {
    headless::World().Reset(headless::DefaultScreenWidth, headless::DefaultScreenHeight, headless::DefaultStartTicks);
    return headless::World();
}

}  // namespace plat
