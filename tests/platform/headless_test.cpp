/*
 * Checks the simulated platform on a virtual screen and clock, with no real display or waiting.
 * The tests call plat as a program would, and use hl to script input, advance the clock and
 * inspect the outcome. Waiting for any window takes queued events first and turns to the script
 * when the queue is empty. Showing a window already queues events, so many tests drain the queue
 * before scripting their own input.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/platform.h"

namespace {

using plat::TEvent;
using plat::TEventKind;
namespace hl = plat::headless;

class Headless : public ::testing::Test {
protected:
    // The simulated world is reached through free functions and outlives a fixture, so windows,
    // clock and script would otherwise carry over from one test to the next.
    void SetUp() override { hl::Reset(); }

    // Showing also activates the window and queues its Activate and Paint. With two calls the
    // second window ends up active and on top.
    plat::TWindowId Shown(int32_t x, int32_t y, int32_t width, int32_t height) {
        plat::TWindowId w = plat::CreateWindow(x, y, width, height);
        plat::ShowWindow(w);
        return w;
    }

    // Takes just what is queued already. Checking the count before each wait keeps WaitEvent from
    // running a script step or stalling.
    std::vector<TEvent> Drain() {
        std::vector<TEvent> events;
        while (hl::PendingEvents() > 0) events.push_back(plat::WaitEvent());
        return events;
    }

    // Runs the script to its end, collecting what the program would receive.
    std::vector<TEvent> RunScript() {
        std::vector<TEvent> events;
        while (hl::PendingEvents() > 0 || hl::ScriptLength() > 0) {
            try {
                events.push_back(plat::WaitEvent());
            } catch (const plat::TStall&) {
                // The last steps may queue nothing, like a mouse move over no window. The wait
                // uses them up and then stalls, which is an ordinary end of the script here.
                break;
            }
        }
        return events;
    }
};

std::vector<TEventKind> KindsOf(const std::vector<TEvent>& events) {
    std::vector<TEventKind> kinds;
    for (const TEvent& e : events) kinds.push_back(e.Kind);
    return kinds;
}

TEST_F(Headless, StartsWithAnEmptyWorldOnTheVirtualScreen) {
    EXPECT_EQ(plat::Backend(), plat::TBackendKind::Headless);
    EXPECT_EQ(plat::TickCount(), 100000u);
    EXPECT_EQ(plat::ScreenSize().X, 1024);
    EXPECT_EQ(plat::ScreenSize().Y, 768);
    EXPECT_TRUE(hl::Windows().empty());
    hl::Reset(640, 480, 5);
    EXPECT_EQ(plat::ScreenSize().X, 640);
    EXPECT_EQ(plat::TickCount(), 5u);
}

TEST_F(Headless, LeafkitHeadlessForcesTheHeadlessBackend) {
    setenv("LEAFKIT_HEADLESS", "1", 1);
    // The variable wins over the backend asked for. EXPECT lets the test go on after a failure, so
    // the variable is still unset and does not reach later tests.
    EXPECT_TRUE(plat::Start(plat::TBackendKind::Desktop));
    unsetenv("LEAFKIT_HEADLESS");
    EXPECT_EQ(plat::Backend(), plat::TBackendKind::Headless);
}

TEST_F(Headless, TheVirtualClockDrivesACoalescedTimer) {
    plat::TWindowId w = plat::CreateWindow(0, 0, 10, 10);
    plat::StartTimer(w, 1, 50);
    hl::Advance(49);
    EXPECT_EQ(hl::PendingEvents(), 0u);
    hl::Advance(1);
    EXPECT_EQ(hl::PendingEvents(), 1u);
    hl::Advance(1000);  // an idle queue: later ticks wait behind the first
    // The clock has passed twenty more due times, 100100 to 101050, but a timer has at most one
    // tick in the queue.
    ASSERT_EQ(hl::PendingEvents(), 1u);
    TEvent tick = plat::WaitEvent();
    EXPECT_EQ(tick.Kind, TEventKind::Timer);
    EXPECT_EQ(tick.Window, w);
    EXPECT_EQ(tick.TimerId, 1u);
    hl::Advance(49);  // the clock is at 101050, the next tick due at 101100
    EXPECT_EQ(hl::PendingEvents(), 0u);
    hl::Advance(1);
    EXPECT_EQ(hl::PendingEvents(), 1u);
    plat::StopTimer(w, 1);
    // Clears the tick queued before the stop, if it is still there, so that the count below can
    // come only from new ticks.
    Drain();
    hl::Advance(500);
    EXPECT_EQ(hl::PendingEvents(), 0u);
    EXPECT_EQ(plat::TickCount(), hl::Now());
}

TEST_F(Headless, TimersOfTwoIdsTickIndependently) {
    plat::TWindowId w = plat::CreateWindow(0, 0, 10, 10);
    plat::StartTimer(w, 1, 50);
    plat::StartTimer(w, 2, 30);
    // Timer 2 falls due at 30 and 60 ms and timer 1 at 50 ms. The tick at 60 merges with the one
    // from 30 still queued, which leaves two events rather than three.
    hl::Advance(60);
    std::vector<TEvent> events = Drain();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].TimerId, 2u);  // due first, at 30 ms
    EXPECT_EQ(events[1].TimerId, 1u);
}

TEST_F(Headless, PollingOneWindowLeavesTheOthersQueued) {
    plat::TWindowId a = Shown(0, 0, 100, 100);
    plat::TWindowId b = Shown(200, 0, 100, 100);
    // a: Activate(true), Paint, Activate(false); b: Activate(true), Paint.
    ASSERT_EQ(hl::PendingEvents(), 5u);
    TEvent e;
    std::vector<TEvent> ofB;
    while (plat::PollEvent(b, e)) ofB.push_back(e);
    ASSERT_EQ(ofB.size(), 2u);
    EXPECT_EQ(ofB[0].Kind, TEventKind::Activate);
    EXPECT_TRUE(ofB[0].Active);
    EXPECT_EQ(ofB[1].Kind, TEventKind::Paint);

    // Taking out b's events must not disturb the order of those left for a. The last of them is
    // the deactivation caused by showing b.
    std::vector<TEvent> rest = Drain();
    EXPECT_EQ(KindsOf(rest), (std::vector{TEventKind::Activate, TEventKind::Paint, TEventKind::Activate}));
    for (const TEvent& r : rest) EXPECT_EQ(r.Window, a);
    EXPECT_FALSE(rest[2].Active);
    EXPECT_EQ(plat::ActiveWindow(), b);
}

TEST_F(Headless, AnEmptyPollLetsAMillisecondPass) {
    plat::TWindowId w = plat::CreateWindow(0, 0, 10, 10);
    plat::StartTimer(w, 7, 10);
    TEvent e;
    int polls = 0;
    while (!plat::PollEvent(w, e)) ++polls;  // a busy-wait ends on the virtual clock
    // The polls at 100000 to 100009 find nothing and each moves the clock by one. The eleventh
    // finds the tick at 100010 and takes no time itself.
    EXPECT_EQ(polls, 10);
    EXPECT_EQ(e.Kind, TEventKind::Timer);
    EXPECT_EQ(hl::Now(), 100010u);
}

TEST_F(Headless, AWaitForOneWindowTakesItsEventsOrLetsTheTimeoutPass) {
    plat::TWindowId mine = plat::CreateWindow(0, 0, 10, 10), other = plat::CreateWindow(20, 0, 10, 10);
    plat::StartTimer(other, 1, 50);
    plat::StartTimer(mine, 2, 300);
    hl::Key(plat::KeyEnter);  // input waits in the script; the wait leaves it there
    TEvent e;
    // The wait ends at 100200, before the first tick of mine at 100300. The other timer falls due
    // four times meanwhile, and its ticks merge into one.
    EXPECT_FALSE(plat::WaitWindowEvent(mine, 200, e));
    EXPECT_EQ(hl::Now(), 100200u) << "the whole timeout, on the virtual clock";
    EXPECT_EQ(hl::PendingEvents(), 1u) << "the other window's tick stays queued";
    EXPECT_EQ(hl::ScriptLength(), 1u);
    ASSERT_TRUE(plat::WaitWindowEvent(mine, 500, e));
    EXPECT_EQ(e.Window, mine);
    EXPECT_EQ(e.TimerId, 2u);
    EXPECT_EQ(hl::Now(), 100300u) << "the wait ends when the tick falls due";
    // Both waits for mine passed over this older tick without losing it, and a wait for any window
    // now delivers it.
    EXPECT_EQ(plat::WaitEvent().Window, other);
}

TEST_F(Headless, TheScriptRunsOneStepWhenTheQueueIsEmpty) {
    plat::TWindowId w = Shown(0, 0, 100, 100);
    Drain();
    hl::Key('V');
    hl::Key(plat::KeyEnter);
    hl::Key(plat::KeyF4);
    EXPECT_EQ(hl::ScriptLength(), 3u);
    // The queue is empty, so this wait runs one script step. That step queues the key's press,
    // character and release together, and the script stays at two steps until all three are taken.
    TEvent first = plat::WaitEvent();
    EXPECT_EQ(hl::ScriptLength(), 2u);
    EXPECT_EQ(first.Kind, TEventKind::KeyDown);
    EXPECT_EQ(first.Key, uint32_t('V'));
    EXPECT_EQ(first.Window, w);
    TEvent typed = plat::WaitEvent();
    EXPECT_EQ(typed.Kind, TEventKind::Char);
    // A letter key is named by its capital, while the character it types without Shift is the
    // small letter.
    EXPECT_EQ(typed.Char, 'v');
    EXPECT_EQ(plat::WaitEvent().Kind, TEventKind::KeyUp);
    EXPECT_EQ(hl::ScriptLength(), 2u);

    std::vector<TEvent> rest = RunScript();
    // Enter types a character as well, code 13, but F4 types none. That makes three events and
    // then two, with F4's press at index 3.
    EXPECT_EQ(KindsOf(rest), (std::vector{TEventKind::KeyDown, TEventKind::Char, TEventKind::KeyUp, TEventKind::KeyDown,
                                          TEventKind::KeyUp}));
    EXPECT_EQ(rest[1].Char, 13);
    EXPECT_EQ(rest[3].Key, uint32_t(plat::KeyF4));
}

TEST_F(Headless, WaitingWithNothingLeftStallsWithAMessage) {
    plat::TWindowId w = Shown(0, 0, 100, 100);
    Drain();
    // With both queue and script empty nothing could ever arrive, so the wait throws instead of
    // hanging the test.
    EXPECT_THROW(plat::WaitEvent(), plat::TStall);
    bool called = false;
    hl::Call([&] { called = true; });
    hl::Wait(20);
    hl::CloseRequest(w);
    TEvent close = plat::WaitEvent();  // runs the call and the wait, which queue nothing, then the close
    EXPECT_TRUE(called);
    EXPECT_EQ(close.Kind, TEventKind::Close);
    EXPECT_EQ(close.Window, w);
    // Only the scripted wait of 20 ms moved the clock; the stall before it took no virtual time.
    EXPECT_EQ(hl::Now(), 100020u);
    try {
        plat::WaitEvent();
        FAIL() << "no stall";
    } catch (const plat::TStall& stall) {
        EXPECT_NE(std::string(stall.what()).find("script"), std::string::npos);
    }
}

TEST_F(Headless, MouseGoesToTheTopmostWindowUnderTheCursor) {
    plat::TWindowId back = Shown(100, 100, 200, 200);
    plat::TWindowId front = Shown(150, 150, 50, 50);
    Drain();
    // This point lies in both windows, and the one shown last is on top. Positions arrive relative
    // to the window: 160 - 150 = 10 and 170 - 150 = 20.
    hl::MoveMouse(160, 170);
    hl::MoveMouse(120, 110);
    hl::MoveMouse(900, 700);  // over no window: nothing arrives
    hl::MoveMouseTo(front, 3, 4);
    std::vector<TEvent> events = RunScript();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].Window, front);
    EXPECT_EQ(events[0].X, 10);
    EXPECT_EQ(events[0].Y, 20);
    EXPECT_EQ(events[1].Window, back);
    EXPECT_EQ(events[1].X, 20);
    EXPECT_EQ(events[1].Y, 10);
    EXPECT_EQ(events[2].Window, front);
    EXPECT_EQ(events[2].X, 3);
    // MoveMouseTo takes a point inside the window, so 3, 4 in a window at 150, 150 puts the cursor
    // at 153, 154 on the screen.
    EXPECT_EQ(plat::CursorPos().X, 153);
    EXPECT_EQ(plat::CursorPos().Y, 154);
}

TEST_F(Headless, ClicksAndDoubleClicks) {
    plat::TWindowId w = Shown(0, 0, 100, 100);
    Drain();
    hl::MoveMouseTo(w, 5, 6);
    hl::Click(1);
    hl::DoubleClick();
    std::vector<TEvent> events = RunScript();
    // In a double click the second press arrives as DoubleClick in place of ButtonDown, and its
    // release still follows. Index 5 below is that second press.
    EXPECT_EQ(KindsOf(events), (std::vector{TEventKind::MouseMove, TEventKind::ButtonDown, TEventKind::ButtonUp,
                                            TEventKind::ButtonDown, TEventKind::ButtonUp, TEventKind::DoubleClick,
                                            TEventKind::ButtonUp}));
    EXPECT_EQ(events[1].Button, 1);
    EXPECT_EQ(events[5].Button, 0);
    EXPECT_EQ(events[5].X, 5);
    EXPECT_EQ(events[5].Y, 6);
}

TEST_F(Headless, APressActivatesTheWindowBelow) {
    plat::TWindowId back = Shown(0, 0, 100, 100);
    plat::TWindowId front = Shown(200, 0, 100, 100);
    Drain();
    hl::MoveMouseTo(back, 10, 10);
    hl::Press();
    std::vector<TEvent> events = RunScript();
    // The move comes first. The press then deactivates the old window and activates the new one
    // before its own ButtonDown, so a program handles the click as the active window.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[1].Kind, TEventKind::Activate);
    EXPECT_EQ(events[1].Window, front);
    EXPECT_FALSE(events[1].Active);
    EXPECT_EQ(events[2].Window, back);
    EXPECT_TRUE(events[2].Active);
    EXPECT_EQ(events[3].Kind, TEventKind::ButtonDown);
    EXPECT_EQ(plat::ActiveWindow(), back);
}

TEST_F(Headless, CapturedMouseReportsPositionsOutsideTheWindow) {
    plat::TWindowId w = Shown(100, 100, 200, 150);
    plat::TWindowId other = Shown(0, 0, 50, 50);
    Drain();
    plat::SetCapture(w);
    EXPECT_EQ(plat::CaptureWindow(), w);
    hl::MoveMouse(10, 20);  // over the other window, yet the captured one gets it
    hl::MoveMouse(400, 300);
    // Letting the button go does not end the capture: the window is still told of its loss when
    // the other one takes it below.
    hl::Release();
    std::vector<TEvent> events = RunScript();
    ASSERT_EQ(events.size(), 3u);
    for (const TEvent& e : events) EXPECT_EQ(e.Window, w);
    // Captured positions stay relative to the window at 100, 100 and are not clipped: 10 - 100 =
    // -90, and further down 400 - 100 = 300, past the width of 200.
    EXPECT_EQ(events[0].X, -90);
    EXPECT_EQ(events[0].Y, -80);
    EXPECT_EQ(events[1].X, 300);
    EXPECT_EQ(events[1].Y, 200);
    EXPECT_EQ(events[2].Kind, TEventKind::ButtonUp);

    plat::SetCapture(other);  // taking capture away tells the window that had it
    // Giving the capture up oneself is reported with CaptureLost too, just as losing it to another
    // window is.
    plat::ReleaseCapture();
    events = Drain();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].Kind, TEventKind::CaptureLost);
    EXPECT_EQ(events[0].Window, w);
    EXPECT_EQ(events[1].Kind, TEventKind::CaptureLost);
    EXPECT_EQ(events[1].Window, other);
    EXPECT_EQ(plat::CaptureWindow(), 0u);
    // With no capture held there is nobody to tell, so a second release queues nothing.
    plat::ReleaseCapture();
    EXPECT_EQ(hl::PendingEvents(), 0u);
}

TEST_F(Headless, AnotherApplicationTakesActivation) {
    plat::TWindowId w = Shown(0, 0, 100, 100);
    Drain();
    hl::ActivateOther();
    hl::Key('A');  // no active window of ours: the keys go elsewhere
    std::vector<TEvent> events = RunScript();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Kind, TEventKind::Activate);
    EXPECT_EQ(events[0].Window, w);
    EXPECT_FALSE(events[0].Active);
    EXPECT_EQ(plat::ActiveWindow(), 0u);
    // Called directly rather than scripted, so the active window changes at once and the event is
    // already queued for the drain.
    plat::ActivateWindow(w);
    EXPECT_EQ(plat::ActiveWindow(), w);
    EXPECT_TRUE(Drain()[0].Active);
}

TEST_F(Headless, PaintsArePendingUntilValidated) {
    plat::TWindowId w = plat::CreateWindow(0, 0, 100, 100);
    EXPECT_FALSE(plat::NeedsPaint(w));
    plat::InvalidateWindow(w);
    // A second invalidation adds no second Paint. Validating then takes the queued one away, so a
    // window painted early is not asked to paint again.
    plat::InvalidateWindow(w);
    EXPECT_EQ(hl::PendingEvents(), 1u);
    EXPECT_TRUE(plat::NeedsPaint(w));
    plat::ValidateWindow(w);
    EXPECT_FALSE(plat::NeedsPaint(w));
    EXPECT_EQ(hl::PendingEvents(), 0u);
}

TEST_F(Headless, WindowGeometryAndState) {
    plat::TWindowId back = Shown(10, 20, 300, 200);
    plat::TWindowId front = Shown(50, 50, 100, 100);
    Drain();
    plat::MoveWindow(back, 30, 40);
    plat::ResizeWindow(back, 120, 80);  // keeps the position, raises, does not activate
    plat::TRect r = plat::WindowRect(back);
    EXPECT_EQ(r.Left, 30);
    EXPECT_EQ(r.Top, 40);
    // Right and Bottom are position plus size: 30 + 120 = 150 and 40 + 80 = 120.
    EXPECT_EQ(r.Right, 150);
    EXPECT_EQ(r.Bottom, 120);
    EXPECT_EQ(plat::ActiveWindow(), front);
    hl::MoveMouse(60, 60);  // both cover it; the resized one is on top now
    // The last event is the one checked, as raising and resizing may have queued others before the
    // mouse move.
    EXPECT_EQ(RunScript().back().Window, back);

    plat::SetBorderless(back, true);
    // The caption holds a byte above 127, which must come back unchanged.
    plat::SetCaption(back, "Leafkit \xE9");
    plat::MinimiseWindow(front);
    hl::TWindowState s = hl::State(back);
    EXPECT_TRUE(s.Exists && s.Visible && s.Borderless && !s.Minimised);
    EXPECT_EQ(s.Caption, "Leafkit \xE9");
    EXPECT_TRUE(hl::State(front).Minimised);
    // Minimising the active window leaves none active, although the other window is still visible.
    EXPECT_EQ(plat::ActiveWindow(), 0u);
    EXPECT_EQ(hl::Shown(back).Width, 120);

    plat::DestroyWindow(front);
    EXPECT_FALSE(plat::WindowExists(front));
    EXPECT_FALSE(hl::State(front).Exists);
    EXPECT_EQ(hl::Windows(), std::vector<plat::TWindowId>{back});
}

TEST_F(Headless, DestroyingAWindowDropsItsEventsAndTimers) {
    plat::TWindowId w = Shown(0, 0, 100, 100);
    plat::StartTimer(w, 1, 50);
    plat::DestroyWindow(w);
    // Long enough for the 50 ms timer to fall due twice had it survived its window. The events
    // queued by showing the window must be gone as well.
    hl::Advance(100);
    EXPECT_EQ(hl::PendingEvents(), 0u);
    EXPECT_EQ(plat::ActiveWindow(), 0u);
}

TEST_F(Headless, TransfersAreRecordedTopDown) {
    plat::TWindowId w = plat::CreateWindow(0, 0, 4, 3);
    std::vector<uint32_t> bottomUp(4 * 2);
    // Each pixel carries its own index, so a wrong row or column shows in the value read back.
    for (size_t i = 0; i < bottomUp.size(); ++i) bottomUp[i] = 0xAA000000u + uint32_t(i);
    plat::TPixelView image{reinterpret_cast<uint8_t*>(bottomUp.data()), 4, 2};
    plat::TDeviceContext dc = plat::WindowContext(w);
    plat::CopyToContext(dc, 1, 2, image);  // only its top row fits, at x 1..3 of the last row
    const hl::TShownImage& shown = hl::Shown(w);
    ASSERT_EQ(shown.Width, 4);
    ASSERT_EQ(shown.Height, 3);
    EXPECT_EQ(shown.At(1, 2), 0xAA000004u);  // the top row of a bottom-up image is stored last
    // The top row holds indices 4 to 7. Placed at x = 1, index 6 lands on x = 3 and index 7 falls
    // outside the window.
    EXPECT_EQ(shown.At(3, 2), 0xAA000006u);
    EXPECT_EQ(shown.At(0, 2), 0u);
    EXPECT_EQ(shown.At(1, 1), 0u);
    // One transfer counts as one present, even when part of it is clipped away.
    EXPECT_EQ(hl::State(w).Presents, 1u);
}

// A resize keeps the pixels shown at the top left and shows zeros elsewhere,
// whether or not anything was presented, or the picture read, before it.
TEST_F(Headless, ResizingKeepsWhatWasShownAtTheTopLeft) {
    struct TCase {
        const char* Name;
        bool PresentFirst, ReadFirst;
        int32_t Width, Height;
    };
    // Each case enlarges one side and shrinks the other, so a single resize both cuts pixels off
    // and adds new ones.
    const TCase cases[] = {
        {"never shown, wider and lower", false, false, 5, 2},
        {"never shown, read, then narrower and taller", false, true, 2, 4},
        {"shown, wider and lower", true, false, 5, 2},
        {"shown and read, then narrower and taller", true, true, 2, 4},
    };
    constexpr int32_t kWidth = 4, kHeight = 3;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        plat::TWindowId w = plat::CreateWindow(0, 0, kWidth, kHeight);
        std::vector<uint32_t> bottomUp(size_t(kWidth) * kHeight);
        for (size_t i = 0; i < bottomUp.size(); ++i) bottomUp[i] = 0xAA000000u + uint32_t(i);
        if (c.PresentFirst)
            plat::CopyToContext(plat::WindowContext(w), 0, 0,
                                plat::TPixelView{reinterpret_cast<uint8_t*>(bottomUp.data()), kWidth, kHeight});
        if (c.ReadFirst) {
            ASSERT_EQ(hl::Shown(w).Pixels.size(), size_t(kWidth) * kHeight);
        }
        plat::ResizeWindow(w, c.Width, c.Height);
        const hl::TShownImage& shown = hl::Shown(w);
        ASSERT_EQ(shown.Width, c.Width);
        ASSERT_EQ(shown.Height, c.Height);
        ASSERT_EQ(shown.Pixels.size(), size_t(c.Width) * size_t(c.Height));
        for (int32_t y = 0; y < c.Height; ++y)
            for (int32_t x = 0; x < c.Width; ++x) {
                const bool kept = c.PresentFirst && x < kWidth && y < kHeight;
                // shown counts rows from the top and bottomUp from the bottom. For x = 1, y = 0
                // the index is (3 - 1 - 0) * 4 + 1 = 9, in the last stored row.
                EXPECT_EQ(shown.At(x, y), kept ? bottomUp[size_t(kHeight - 1 - y) * kWidth + size_t(x)] : 0u)
                    << x << ", " << y;
            }
        plat::DestroyWindow(w);
    }
}

// Text goes into pixel buffers; a window is sent finished images only.
TEST_F(Headless, TextIsNotDrawnOntoAWindow) {
    plat::TWindowId w = plat::CreateWindow(0, 0, 60, 20);
    plat::TDeviceContext dc = plat::WindowContext(w);
    plat::TFontId font = plat::CreateFont({"Arial", -13, 400});
    plat::SelectFont(dc, font);
    // White on a window of zeros: any pixel the text touched would fail the zero check below.
    plat::SetTextColour(dc, 0x00FFFFFF);
    plat::DrawText(dc, 2, 2, "Hi");
    for (uint32_t p : hl::Shown(w).Pixels) EXPECT_EQ(p, 0u);
    EXPECT_EQ(hl::State(w).Presents, 0u);
    plat::DeleteFont(font);
}

TEST_F(Headless, CursorShapeIsRecorded) {
    plat::SetCursor(plat::TCursor::Hand);
    EXPECT_EQ(hl::CurrentCursor(), plat::TCursor::Hand);
}

TEST_F(Headless, QuitReachesOnlyTheWaitForAnyWindow) {
    plat::TWindowId w = plat::CreateWindow(0, 0, 10, 10);
    plat::PostQuit();
    TEvent e;
    // The quit belongs to no window, so polling for one finds nothing and leaves it queued for the
    // wait that follows.
    EXPECT_FALSE(plat::PollEvent(w, e));
    EXPECT_EQ(plat::WaitEvent().Kind, TEventKind::Quit);
}

}  // namespace
