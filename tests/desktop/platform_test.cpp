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
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; ++x) {
            uint32_t value = PatternAt(x, y);
            uint8_t* p = &pixels[(size_t(Height - 1 - y) * Width + size_t(x)) * 4];  // bottom-up
            p[0] = uint8_t(value), p[1] = uint8_t(value >> 8), p[2] = uint8_t(value >> 16), p[3] = 0;
        }
    plat::TDeviceContext dc = plat::WindowContext(w);
    plat::ValidateWindow(w);

    // The window manager-less server places the window when it gets to it: retry until the picture is there.
    auto deadline = std::chrono::steady_clock::now() + Patience;
    int32_t wrong = -1;
    while (wrong != 0 && std::chrono::steady_clock::now() < deadline) {
        plat::CopyToContext(dc, 0, 0, plat::TPixelView{pixels.data(), Width, Height});
        TScreenshot shot;
        ASSERT_TRUE(Server->Screenshot(shot));
        ASSERT_GE(shot.Width, Left + Width);
        wrong = 0;
        for (int32_t y = 0; y < Height; ++y)
            for (int32_t x = 0; x < Width; ++x) wrong += shot.At(Left + x, Top + y) != PatternAt(x, y);
    }
    EXPECT_EQ(wrong, 0) << "pixels that differ in the screenshot";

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

// A window whose owner paints it no more (a box that lost activation) keeps
// its picture when it is mapped again: the server keeps no pixels of its own.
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

TEST_F(Desktop, AWindowMappedAgainShowsItsLastPictureWithoutBeingPainted) {
    constexpr int32_t Left = 260, Top = 210, Width = 120, Height = 90;
    plat::TWindowId w = plat::CreateWindow(Left, Top, Width, Height);
    ASSERT_NE(w, 0u);
    plat::SetBorderless(w, true);
    plat::SetCaption(w, "Leafkit mapped again");
    plat::ShowWindow(w);
    plat::MoveWindow(w, Left, Top);
    std::vector<uint8_t> pixels(size_t(Width) * Height * 4);
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; ++x) {
            const uint32_t value = PatternAt(x, y);
            uint8_t* p = &pixels[(size_t(Height - 1 - y) * Width + size_t(x)) * 4];  // bottom-up
            p[0] = uint8_t(value), p[1] = uint8_t(value >> 8), p[2] = uint8_t(value >> 16), p[3] = 0;
        }
    const plat::TDeviceContext dc = plat::WindowContext(w);
    auto wrongPixels = [&] {
        TScreenshot shot;
        if (!Server->Screenshot(shot) || shot.Width < Left + Width) return -1;
        int32_t wrong = 0;
        for (int32_t y = 0; y < Height; ++y)
            for (int32_t x = 0; x < Width; ++x) wrong += shot.At(Left + x, Top + y) != PatternAt(x, y);
        return wrong;
    };
    ASSERT_TRUE(WaitUntil([&] {
        plat::CopyToContext(dc, 0, 0, plat::TPixelView{pixels.data(), Width, Height});
        return wrongPixels() == 0;
    }, Patience));

    std::string id = Server->Run("xdotool search --name '^Leafkit mapped again$'").Out;
    while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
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
