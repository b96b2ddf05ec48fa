// The desktop backend on a real X server of its own: placement, pixel-exact
// transfer seen in a screenshot, and input from xdotool.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "desktop/x_session.h"
#include "platform/pixelrows.h"
#include "platform/platform.h"

namespace desktop_test {
namespace {

using namespace std::chrono_literals;
using plat::TEvent;
using plat::TEventKind;

bool Shell(const std::string& command) { return RunShell(command).Status == 0; }

// Polls the window's events until one matches, keeping the others.
bool AwaitEvent(plat::TWindowId window, const std::function<bool(const TEvent&)>& match, std::vector<TEvent>& seen, TEvent* found = nullptr) {
    auto deadline = std::chrono::steady_clock::now() + Patience;
    while (std::chrono::steady_clock::now() < deadline) {
        TEvent e;
        if (!plat::PollEvent(window, e)) {
            std::this_thread::sleep_for(2ms);
            continue;
        }
        seen.push_back(e);
        if (match(e)) {
            if (found) *found = e;
            return true;
        }
    }
    return false;
}

// A picture where every pixel differs from its neighbours.
uint32_t PatternAt(int32_t x, int32_t y) { return uint32_t((x * 5) & 0xFF) << 16 | uint32_t((y * 3) & 0xFF) << 8 | uint32_t((x ^ y) & 0xFF); }

// The backend connects once per process, so the tests of this process share
// one server, started by the first.
class Desktop : public ::testing::Test {
protected:
    void SetUp() override {
        if (test_support::RunShell("command -v Xvfb xdotool import").Status != 0) GTEST_SKIP() << "the X test tools are not installed";
        static TXServer server;
        ASSERT_TRUE(server.Ready());
        Server = &server;
        setenv("DISPLAY", server.Display.c_str(), 1);
        ASSERT_TRUE(plat::Start(plat::TBackendKind::Desktop));
        ASSERT_EQ(plat::Backend(), plat::TBackendKind::Desktop);
    }

    TXServer* Server = nullptr;
};

// The pattern, moved along by `shift`, as pixel (x, y) of a picture.
uint32_t ShiftedPattern(int32_t x, int32_t y, int32_t shift) { return PatternAt(x + shift, y + 2 * shift); }

void PaintPattern(const plat::TPixelView& view, int32_t shift) {
    for (int32_t y = 0; y < view.Height; ++y)
        for (int32_t x = 0; x < view.Width; ++x) {
            const uint32_t value = ShiftedPattern(x, y, shift);
            uint8_t* p = plat::BottomUpPixel(view, x, y);
            p[0] = uint8_t(value), p[1] = uint8_t(value >> 8), p[2] = uint8_t(value >> 16), p[3] = 0;
        }
}

// How many pixels of the screen's width x height rectangle at (left, top)
// differ from expected(x, y); -1 without a screenshot.
int32_t WrongPixels(const TXServer& server, int32_t left, int32_t top, int32_t width, int32_t height,
                    const std::function<uint32_t(int32_t, int32_t)>& expected) {
    TScreenshot shot;
    if (!server.Screenshot(shot) || shot.Width < left + width || shot.Height < top + height) return -1;
    int32_t wrong = 0;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) wrong += shot.At(left + x, top + y) != expected(x, y);
    return wrong;
}

TEST_F(Desktop, AWindowIsPlacedShownAndReceivesInput) {
    constexpr int32_t Left = 230, Top = 170, Width = 200, Height = 150;
    plat::TWindowId w = plat::CreateWindow(50, 50, Width, Height);
    ASSERT_NE(w, 0u);
    plat::SetBorderless(w, true);
    plat::SetCaption(w, "Leafkit smoke");
    plat::ShowWindow(w);
    plat::MoveWindow(w, Left, Top);
    plat::TRect r = plat::WindowRect(w);
    EXPECT_EQ(r.Left, Left);
    EXPECT_EQ(r.Top, Top);
    EXPECT_EQ(r.Right, Left + Width);
    EXPECT_EQ(r.Bottom, Top + Height);
    EXPECT_GE(plat::ScreenSize().X, Left + Width);

    std::vector<TEvent> seen;
    ASSERT_TRUE(AwaitEvent(w, [](const TEvent& e) { return e.Kind == TEventKind::Paint; }, seen));
    std::vector<uint8_t> pixels(size_t(Width) * Height * 4);
    const plat::TPixelView picture{pixels.data(), Width, Height, Width * 4};  // bottom-up
    PaintPattern(picture, 0);
    plat::TDeviceContext dc = plat::WindowContext(w);
    plat::ValidateWindow(w);

    // The window manager-less server places the window when it gets to it: retry until the picture is there.
    int32_t wrong = -1;
    WaitUntil([&] {
        plat::CopyToContext(dc, 0, 0, picture);
        wrong = WrongPixels(*Server, Left, Top, Width, Height, PatternAt);
        return wrong == 0;
    }, Patience);
    EXPECT_EQ(wrong, 0) << "pixels that differ in the screenshot (-1: no screenshot of the window's place)";

    // A click at a screen position arrives at the client position.
    ASSERT_TRUE(Shell("xdotool mousemove 300 200 click 1"));
    TEvent down, up;
    ASSERT_TRUE(AwaitEvent(w, [](const TEvent& e) { return e.Kind == TEventKind::ButtonDown; }, seen, &down));
    EXPECT_EQ(down.X, 300 - Left);
    EXPECT_EQ(down.Y, 200 - Top);
    EXPECT_EQ(down.Button, 0);
    ASSERT_TRUE(AwaitEvent(w, [](const TEvent& e) { return e.Kind == TEventKind::ButtonUp; }, seen, &up));
    EXPECT_EQ(plat::CursorPos().X, 300);
    EXPECT_EQ(plat::CursorPos().Y, 200);

    // A key: its code, its character, its release.
    ASSERT_TRUE(Shell("xdotool key v"));
    TEvent key, typed;
    ASSERT_TRUE(AwaitEvent(w, [](const TEvent& e) { return e.Kind == TEventKind::KeyDown; }, seen, &key));
    EXPECT_EQ(key.Key, uint32_t('V'));
    ASSERT_TRUE(AwaitEvent(w, [](const TEvent& e) { return e.Kind == TEventKind::Char; }, seen, &typed));
    EXPECT_EQ(typed.Char, 'v');
    ASSERT_TRUE(AwaitEvent(w, [](const TEvent& e) { return e.Kind == TEventKind::KeyUp; }, seen));

    // The keypad: cursor keys without NumLock, as the system's own keyboard
    // driver reports them; digits with it.
    struct TKeypad {
        const char* Keys;
        uint32_t Expected;
    };
    for (const TKeypad& pad : {TKeypad{"KP_Up", plat::KeyUp}, TKeypad{"KP_Down", plat::KeyDown}, TKeypad{"KP_Left", plat::KeyLeft},
                               TKeypad{"Num_Lock KP_Up Num_Lock", plat::KeyNumpad0 + 8}}) {
        ASSERT_TRUE(Shell(std::string("xdotool key ") + pad.Keys));
        ASSERT_TRUE(AwaitEvent(w, [](const TEvent& e) { return e.Kind == TEventKind::KeyDown; }, seen, &key)) << pad.Keys;
        EXPECT_EQ(key.Key, pad.Expected) << pad.Keys;
    }

    // Captured, the release far outside still comes here, left of and above the client area.
    // (Away from the click before, so that this press is not its double click.)
    ASSERT_TRUE(Shell("xdotool mousemove 340 260 mousedown 1"));
    ASSERT_TRUE(AwaitEvent(w, [](const TEvent& e) { return e.Kind == TEventKind::ButtonDown; }, seen));
    plat::SetCapture(w);
    ASSERT_TRUE(Shell("xdotool mousemove 20 30 mouseup 1"));
    TEvent outside;
    ASSERT_TRUE(AwaitEvent(w, [](const TEvent& e) { return e.Kind == TEventKind::ButtonUp; }, seen, &outside));
    EXPECT_EQ(outside.X, 20 - Left);
    EXPECT_EQ(outside.Y, 30 - Top);
    plat::ReleaseCapture();
    ASSERT_TRUE(AwaitEvent(w, [](const TEvent& e) { return e.Kind == TEventKind::CaptureLost; }, seen));

    // The repeating timer ticks.
    plat::StartTimer(w, 1, 50);
    ASSERT_TRUE(AwaitEvent(w, [](const TEvent& e) { return e.Kind == TEventKind::Timer && e.TimerId == 1; }, seen));
    plat::StopTimer(w, 1);
    plat::DestroyWindow(w);
    EXPECT_FALSE(plat::WindowExists(w));
}

// The value of a variable before any test started the backend; none is "(none)".
std::string VariableAtStart(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "(none)";
}
const std::string ComposeFileAtStart = VariableAtStart("XCOMPOSEFILE");

// The backend starts X's input method without a compose table, and leaves the
// variable that names one as it was, for the programs the reader starts.
TEST_F(Desktop, TheComposeFileVariableIsLeftAsTheProgramFoundIt) {
    EXPECT_EQ(VariableAtStart("XCOMPOSEFILE"), ComposeFileAtStart);
}

// The part of a picture starting at (left, top): a view of its own, as an
// image hands out the part it copies.
plat::TPixelView PartOf(const plat::TPixelView& view, int32_t left, int32_t top, int32_t width, int32_t height) {
    return {plat::BottomUpPixel(view, left, top + height - 1), width, height, int32_t(plat::RowStep(view))};
}

// The mappings of shared-memory segments in this process: the buffers in
// segments, and SDL's framebuffers, one a window.
int32_t SharedMappings() {
    std::ifstream maps("/proc/self/maps");
    int32_t count = 0;
    for (std::string line; std::getline(maps, line);) count += line.find("/SYSV") != std::string::npos;
    return count;
}

// The window's id on the server, by its caption.
std::string ServerWindow(const TXServer& server, const std::string& caption) {
    std::string id = server.Run("xdotool search --name " + Quoted("^" + caption + "$")).Out;
    while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
    return id;
}

// A borderless window at (left, top), shown.
plat::TWindowId ShownWindow(int32_t left, int32_t top, int32_t width, int32_t height, const std::string& caption) {
    const plat::TWindowId w = plat::CreateWindow(left, top, width, height);
    if (!w) return 0;
    plat::SetBorderless(w, true);
    plat::SetCaption(w, caption);
    plat::ShowWindow(w);
    plat::MoveWindow(w, left, top);
    return w;
}

// Takes the window's events until a paint is asked for.
bool AwaitPaint(plat::TWindowId w) {
    std::vector<TEvent> seen;
    return AwaitEvent(w, [](const TEvent& e) { return e.Kind == TEventKind::Paint; }, seen);
}

// A window whose owner paints it no more (a box that lost activation) keeps
// its picture when it is mapped again: the server keeps no pixels of its own.
// So for a picture of plain memory (which SDL's framebuffer keeps) and for
// one of a device-backed buffer (put again from its segment).
TEST_F(Desktop, AWindowMappedAgainShowsItsLastPictureWithoutBeingPainted) {
    constexpr int32_t Left = 260, Top = 210, Width = 120, Height = 90;
    for (const bool device : {false, true}) {
        SCOPED_TRACE(device ? "a device-backed buffer" : "plain memory");
        const std::string caption = device ? "Leafkit mapped again, device" : "Leafkit mapped again";
        const plat::TWindowId w = ShownWindow(Left, Top, Width, Height, caption);
        ASSERT_NE(w, 0u);
        std::vector<uint8_t> pixels(size_t(Width) * Height * 4);
        const plat::TPixelBuffer buffer = device ? plat::CreatePixelBuffer(Width, Height) : plat::TPixelBuffer{};
        const plat::TPixelView picture = device ? buffer.View : plat::TPixelView{pixels.data(), Width, Height};
        PaintPattern(picture, 0);
        const plat::TDeviceContext dc = plat::WindowContext(w);
        auto wrongPixels = [&] { return WrongPixels(*Server, Left, Top, Width, Height, [](int32_t x, int32_t y) { return PatternAt(x, y); }); };
        ASSERT_TRUE(WaitUntil([&] {
            plat::CopyToContext(dc, 0, 0, picture);
            return wrongPixels() == 0;
        }, Patience));

        const std::string id = ServerWindow(*Server, caption);
        ASSERT_FALSE(id.empty());
        ASSERT_EQ(Server->Run("xdotool windowunmap --sync " + id + " windowmap --sync " + id).Status, 0);
        // Events are taken, but nothing is drawn into the window.
        EXPECT_TRUE(WaitUntil([&] {
            TEvent e;
            while (plat::PollEvent(w, e)) {
            }
            return wrongPixels() == 0;
        }, Patience)) << wrongPixels() << " pixels differ";
        plat::DestroyWindow(w);
        if (device) plat::DeletePixelBuffer(buffer);
    }
}

// On an X server with MIT-SHM (Xvfb has it) a device-backed buffer is a
// shared segment, rows top-down in memory, and the window shows exactly what
// is presented of it, straight from there: SDL maps no framebuffer.
TEST_F(Desktop, ADeviceBufferIsShownFromItsOwnSegmentWholeAndInParts) {
    constexpr int32_t Left = 300, Top = 260, Width = 160, Height = 100;
    const plat::TWindowId w = ShownWindow(Left, Top, Width, Height, "Leafkit shared");
    ASSERT_NE(w, 0u);
    const int32_t before = SharedMappings();
    const plat::TPixelBuffer buffer = plat::CreatePixelBuffer(Width, Height);
    ASSERT_NE(buffer.View.Pixels, nullptr);
    EXPECT_EQ(buffer.View.Stride, -Width * 4) << "rows top-down, as an X image's";
    EXPECT_EQ(SharedMappings(), before + 1);
    PaintPattern(buffer.View, 0);
    const plat::TDeviceContext dc = plat::WindowContext(w);
    ASSERT_TRUE(WaitUntil([&] {
        plat::CopyToContext(dc, 0, 0, buffer.View);
        return WrongPixels(*Server, Left, Top, Width, Height, [](int32_t x, int32_t y) { return PatternAt(x, y); }) == 0;
    }, Patience));

    // The whole buffer drawn anew, and only parts of it presented: the rest of
    // the window keeps the picture it had. One part where it lies, one moved
    // to the bottom-right corner, where only its top-left 30 x 20 lands.
    PaintPattern(buffer.View, 7);
    plat::CopyToContext(dc, 20, 10, PartOf(buffer.View, 20, 10, 60, 40));
    plat::CopyToContext(dc, Width - 30, Height - 20, PartOf(buffer.View, 90, 50, 50, 45));
    auto expected = [](int32_t x, int32_t y) {
        if (x >= 20 && x < 80 && y >= 10 && y < 50) return ShiftedPattern(x, y, 7);
        if (x >= Width - 30 && y >= Height - 20) return ShiftedPattern(x - (Width - 30) + 90, y - (Height - 20) + 50, 7);
        return PatternAt(x, y);
    };
    EXPECT_TRUE(WaitUntil([&] { return WrongPixels(*Server, Left, Top, Width, Height, expected) == 0; }, Patience))
        << WrongPixels(*Server, Left, Top, Width, Height, expected) << " pixels differ";
    EXPECT_EQ(SharedMappings(), before + 1) << "SDL made a framebuffer";

    // A plain image over it goes to the window too, without a framebuffer.
    std::vector<uint8_t> pixels(size_t(Width) * Height * 4);
    const plat::TPixelView plain{pixels.data(), Width, Height};
    PaintPattern(plain, 3);
    plat::CopyToContext(dc, 0, 0, plain);
    EXPECT_TRUE(WaitUntil([&] {
        return WrongPixels(*Server, Left, Top, Width, Height, [](int32_t x, int32_t y) { return ShiftedPattern(x, y, 3); }) == 0;
    }, Patience));
    EXPECT_EQ(SharedMappings(), before + 1) << "SDL made a framebuffer";

    plat::DestroyWindow(w);
    plat::DeletePixelBuffer(buffer);
    EXPECT_EQ(SharedMappings(), before) << "the segment is detached with its buffer";
}

// As the reader goes from one page to a spread and back: the images of the
// old width are released, those of the new width made and shown, each from
// its own segment, and a window mapped again shows the newest.
TEST_F(Desktop, AWindowThatChangesWidthIsShownFromTheBuffersOfEachWidth) {
    constexpr int32_t Left = 200, Top = 400, Width = 90, Height = 70;
    const std::string caption = "Leafkit widths";
    const plat::TWindowId w = ShownWindow(Left, Top, Width, Height, caption);
    ASSERT_NE(w, 0u);
    const plat::TDeviceContext dc = plat::WindowContext(w);
    const int32_t before = SharedMappings();
    int32_t shift = 0;
    for (const int32_t width : {Width, 2 * Width, Width}) {
        SCOPED_TRACE(testing::Message() << width << " wide");
        plat::ResizeWindow(w, width, Height);
        ASSERT_TRUE(AwaitPaint(w));
        const plat::TPixelBuffer buffer = plat::CreatePixelBuffer(width, Height);
        EXPECT_EQ(SharedMappings(), before + 1) << "one segment at a time";
        PaintPattern(buffer.View, ++shift);
        auto expected = [shift](int32_t x, int32_t y) { return ShiftedPattern(x, y, shift); };
        EXPECT_TRUE(WaitUntil([&] {
            plat::CopyToContext(dc, 0, 0, buffer.View);
            return WrongPixels(*Server, Left, Top, width, Height, expected) == 0;
        }, Patience));
        const std::string id = ServerWindow(*Server, caption);
        ASSERT_EQ(Server->Run("xdotool windowunmap --sync " + id + " windowmap --sync " + id).Status, 0);
        EXPECT_TRUE(WaitUntil([&] {
            TEvent e;
            while (plat::PollEvent(w, e)) {
            }
            return WrongPixels(*Server, Left, Top, width, Height, expected) == 0;
        }, Patience)) << "mapped again";
        EXPECT_EQ(SharedMappings(), before + 1) << "SDL made a framebuffer";
        plat::DeletePixelBuffer(buffer);
        EXPECT_EQ(SharedMappings(), before);
    }
    plat::DestroyWindow(w);
}

// How the information window waits: only its own events end the wait, the
// other windows' stay queued, and the process sleeps meanwhile.
TEST_F(Desktop, AWaitForOneWindowSleepsUntilItsOwnEventOrTheTimeout) {
    plat::TWindowId waiting = plat::CreateWindow(10, 10, 50, 50), busy = plat::CreateWindow(100, 10, 50, 50);
    plat::StartTimer(busy, 1, 20);
    TEvent e;
    const uint32_t startTick = plat::TickCount();
    const std::clock_t cpu = std::clock();
    EXPECT_FALSE(plat::WaitWindowEvent(waiting, 400, e));
    EXPECT_GE(plat::TickCount() - startTick, 400u) << "the timeout counts on the tick count";
    const double cpuMs = 1000.0 * double(std::clock() - cpu) / CLOCKS_PER_SEC;
    EXPECT_LT(cpuMs, 200.0) << "a wait that spins burns the whole 400 ms";
    std::vector<TEvent> seen;
    EXPECT_TRUE(AwaitEvent(busy, [](const TEvent& t) { return t.Kind == TEventKind::Timer; }, seen))
        << "the other window's ticks were kept for it";

    plat::StartTimer(waiting, 2, 50);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(plat::WaitWindowEvent(waiting, 5000, e));
    EXPECT_EQ(e.Window, waiting);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4s) << "its own tick ends the wait";
    plat::StopTimer(busy, 1);
    plat::StopTimer(waiting, 2);
    plat::DestroyWindow(busy);
    plat::DestroyWindow(waiting);
}

// Where the named window stands among the screen's top-level windows, 0 the
// topmost (xwininfo lists them from the top); -1 when it is not there.
int PlaceFromTop(const TXServer& server, const std::string& name) {
    const std::string id = server.Run("xdotool search --name " + Quoted("^" + name + "$")).Out;
    if (id.empty()) return -1;
    const int64_t wanted = std::stoll(id);
    std::istringstream lines(server.Run("xwininfo -root -children").Out);
    bool listing = false;
    int place = 0;
    for (std::string line; std::getline(lines, line);) {
        if (!listing) {
            listing = line.find("children:") != std::string::npos;
            continue;
        }
        const size_t at = line.find("0x");
        if (at == std::string::npos) continue;
        if (std::stoll(line.substr(at), nullptr, 16) == wanted) return place;
        ++place;
    }
    return -1;
}

// Resizing raises the window to the top of the stacking order without
// activating it: the active window stays the active one.
TEST_F(Desktop, AResizedWindowIsRaisedWithoutTakingActivation) {
    const plat::TWindowId lower = plat::CreateWindow(100, 100, 120, 80);
    const plat::TWindowId upper = plat::CreateWindow(150, 120, 120, 80);
    plat::SetCaption(lower, "Lower window");
    plat::SetCaption(upper, "Upper window");
    plat::ShowWindow(lower);
    plat::ShowWindow(upper);
    auto lowerIsOnTop = [&] { return PlaceFromTop(*Server, "Lower window") < PlaceFromTop(*Server, "Upper window"); };
    ASSERT_TRUE(WaitUntil([&] { return PlaceFromTop(*Server, "Upper window") == 0 && !lowerIsOnTop(); }, Patience));
    ASSERT_EQ(plat::ActiveWindow(), upper);
    TEvent event;
    while (plat::PollEvent(lower, event)) {
    }
    plat::ResizeWindow(lower, 140, 90);
    EXPECT_TRUE(WaitUntil(lowerIsOnTop, Patience)) << "the resized window is not raised";
    EXPECT_EQ(plat::ActiveWindow(), upper);
    while (plat::PollEvent(lower, event))
        EXPECT_FALSE(event.Kind == TEventKind::Activate && event.Active) << "the resized window was activated";
    EXPECT_EQ(plat::WindowRect(lower).Right - plat::WindowRect(lower).Left, 140);
    plat::DestroyWindow(lower);
    plat::DestroyWindow(upper);
}

}  // namespace
}  // namespace desktop_test
