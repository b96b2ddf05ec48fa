/*
 * Checks the window base TWin on the headless platform: creation and release, the turning of raw
 * messages into virtual calls, message tables, nested loops and idle work. A TProbe writes its
 * hooks as lines of text into Calls, which a test compares with what it expects. SendMessage
 * reaches the window procedure at once, while scripted input and timers wait until PumpAll, Run,
 * HandleNextMessage or ProcessMessage dispatches them. Windows are released through Destroy, and a
 * static set of live probes lets the fixture destroy what a test leaves behind.
 */
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "reader/StdWin.h"

namespace hl = plat::headless;

namespace {

// Logs every virtual operation; Escape stops its loop.
class TProbe : public TWin {
public:
    // The constructor adds each probe and the destructor removes it, so the set holds no pointer
    // to a released object.
    static std::set<TProbe*>& Live() {
        static std::set<TProbe*> live;
        return live;
    }
    // Counts destructor runs since SetUp. It lives outside the objects, so a test can still read
    // it after its window is gone.
    static int& Released() {
        static int released = 0;
        return released;
    }

    // One line for each call, in order of arrival. Tests compare the exact text, so a change of
    // format here changes the expected values throughout.
    std::vector<std::string> Calls;

    TProbe() { Live().insert(this); }

    void Paint() override { Calls.push_back("paint"); }
    void MouseMove(int32_t x, int32_t y) override { Log("move", x, y); }
    void MouseButton(bool down, uint8_t button, int32_t x, int32_t y) override {
        Log(std::string(down ? "down " : "up ") + std::to_string(button), x, y);
    }
    void KeyEvent(bool down, uint32_t key) override {
        Calls.push_back((down ? "key down " : "key up ") + std::to_string(key));
        // The key is logged before the window stops, so the Escape that ends a loop still appears
        // in Calls. The release of the key does not stop anything.
        if (down && key == plat::KeyEscape) Terminate();
    }
    void CharTyped(uint8_t ch) override { Calls.push_back("char " + std::to_string(ch)); }
    void Timer(uint32_t id) override { Calls.push_back("timer " + std::to_string(id)); }
    void UserMessage(uint16_t a, uint16_t b) override { Log("user", a, b); }
    void BeforeDestroy() override { Calls.push_back("before destroy"); }
    void Idle() override { Calls.push_back("idle"); }

    std::vector<std::string> CallsStartingWith(const std::string& prefix) const {
        std::vector<std::string> found;
        // rfind with position 0 can match only at the start, so this tests for a prefix: "key"
        // finds both "key down 65" and "key up 65", but not "child key 65".
        for (const std::string& call : Calls)
            if (call.rfind(prefix, 0) == 0) found.push_back(call);
        return found;
    }

protected:
    // Protected, so a test can neither delete a probe nor put one on the stack; the object goes
    // when its window is released.
    ~TProbe() override {
        Live().erase(this);
        ++Released();
    }

private:
    void Log(const std::string& what, int32_t x, int32_t y) {
        Calls.push_back(what + " " + std::to_string(x) + "," + std::to_string(y));
    }
};

class StdWinTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(plat::Start(plat::TBackendKind::Headless));
        hl::Reset();
        InitStdWin();
        // Cleared for every test, because the TearDown before it may have counted the windows it
        // destroyed.
        TProbe::Released() = 0;
    }

    void TearDown() override {
        // Works on a copy: Destroy runs the probe's destructor, which erases it from Live() and
        // would invalidate an iterator over the set itself.
        std::set<TProbe*> left = TProbe::Live();
        for (TProbe* window : left) window->Destroy();
    }

    // Dispatches the events of every window until the queue and the script are
    // used up; any window's HandleNextMessage serves them all.
    static void PumpAll(TWin& any) {
        // The loop has no exit of its own. HandleNextMessage throws TStall once no event and no
        // script step is left, and that is the normal end here; other exceptions pass through to
        // the test.
        try {
            for (;;) any.HandleNextMessage();
        } catch (const plat::TStall&) {
        }
    }

    static void Clear(TProbe* window) { window->Calls.clear(); }
};

TEST_F(StdWinTest, SecondWindowRegistersQuietlyAndBothWindowsWork) {
    TProbe* first = NewWindow<TProbe>();
    TProbe* second = NewWindow<TProbe>();
    // The first window has already registered this class, so a second attempt only reports false,
    // and the second window must still be created with it.
    EXPECT_FALSE(second->RegisterWindowClass("WCLeafkit"));
    ASSERT_NE(first->Handle, 0u);
    ASSERT_NE(second->Handle, 0u);
    EXPECT_NE(first->Handle, second->Handle);

    for (TProbe* window : {first, second}) {
        hl::TWindowState state = hl::State(window->Handle);
        EXPECT_TRUE(state.Exists);
        EXPECT_FALSE(state.Visible);
        EXPECT_EQ(state.Caption, "LeafkitWin");
        EXPECT_EQ(window->Left(), 150);
        EXPECT_EQ(window->Top(), 150);
        EXPECT_EQ(window->Width(), 200);
        EXPECT_EQ(window->Height(), 170);
        EXPECT_EQ(WindowExStyle(window->Handle), WS_EX_CONTROLPARENT);
        EXPECT_EQ(window->WindowProc, &WindowProc);
        uint32_t pixel = 0;
        // Draws a single pixel through the window's own context. The count of presents must rise
        // to 1 on this window, which would fail for the second one if both contexts drew onto the
        // first.
        plat::CopyToContext(window->DC, 0, 0, plat::TPixelView{reinterpret_cast<uint8_t*>(&pixel), 1, 1});
        EXPECT_EQ(hl::State(window->Handle).Presents, 1u) << "the context draws onto its own window";
        EXPECT_NE(DefaultFont, 0u);
        EXPECT_EQ(plat::SelectedFont(window->DC), DefaultFont);
    }
    plat::TFontId font = DefaultFont;
    // A repeated call must keep the font, since both windows already have it selected.
    InitStdWin();
    EXPECT_EQ(DefaultFont, font);

    plat::StartTimer(first->Handle, 1, 50);
    plat::StartTimer(second->Handle, 2, 50);
    // Both timers fall due at the same moment. They are pumped through the first window only, and
    // each tick must still reach the window it was started for.
    hl::Advance(50);
    PumpAll(*first);
    EXPECT_EQ(first->CallsStartingWith("timer"), std::vector<std::string>{"timer 1"});
    EXPECT_EQ(second->CallsStartingWith("timer"), std::vector<std::string>{"timer 2"});
}

TEST_F(StdWinTest, CapturedPositionsOutsideArriveAsUnsigned16BitHalves) {
    TProbe* window = NewWindow<TProbe>();
    window->Show();
    // With the mouse captured, the window goes on receiving positions outside its own area, and
    // these can be negative.
    plat::SetCapture(window->Handle);
    // Each coordinate travels as 16 bits and is not sign-extended, so -1 (0xFFFF) arrives as 65535
    // and the -2 below (0xFFFE) as 65534. Code that handles a captured mouse must expect these
    // large values.
    hl::MoveMouseTo(window->Handle, -1, 5);
    hl::MoveMouseTo(window->Handle, 7, -2);
    // Set before the queued moves are dispatched, so finding the arrow afterwards shows that
    // handling a move sets the cursor back.
    plat::SetCursor(plat::TCursor::Hand);
    PumpAll(*window);
    EXPECT_EQ(window->CallsStartingWith("move"), (std::vector<std::string>{"move 65535,5", "move 7,65534"}));
    EXPECT_EQ(hl::CurrentCursor(), plat::TCursor::Arrow);
}

TEST_F(StdWinTest, FastDoubleClicks) {
    struct TCase {
        uint8_t Button;
        std::vector<std::string> Expected;
    };
    // The second press of a fast double click is a message of its own. For button 0 it arrives as
    // another down; for button 1 it reaches no hook, so two ups follow a single down.
    const TCase cases[] = {
        {0, {"down 0 10,20", "up 0 10,20", "down 0 10,20", "up 0 10,20"}},
        {1, {"down 1 10,20", "up 1 10,20", "up 1 10,20"}},
    };
    for (const TCase& c : cases) {
        TProbe* window = NewWindow<TProbe>();
        window->Show();
        hl::MoveMouseTo(window->Handle, 10, 20);
        hl::DoubleClick(c.Button);
        PumpAll(*window);
        std::vector<std::string> buttons;
        // Moves and paints also land in Calls, so only the button lines are kept for the
        // comparison.
        for (const std::string& call : window->Calls)
            if (call.rfind("down", 0) == 0 || call.rfind("up", 0) == 0) buttons.push_back(call);
        EXPECT_EQ(buttons, c.Expected) << "button " << int(c.Button);
        window->Destroy();
    }
}

TEST_F(StdWinTest, StoppedWindowAnswersEveryMessageWithZeroUntilReleased) {
    TProbe* window = NewWindow<TProbe>();
    plat::TWindowId handle = window->Handle;
    // Marks the window for painting, so that the check after WM_PAINT shows that handling the
    // message clears the mark.
    plat::InvalidateWindow(handle);
    SendMessage(handle, WM_PAINT);
    EXPECT_EQ(window->Calls, std::vector<std::string>{"paint"});
    EXPECT_FALSE(plat::NeedsPaint(handle));

    // From here on messages are answered with 0 and reach no hook. The need to paint therefore
    // stays set after WM_PAINT, and neither WM_CLOSE nor WM_DESTROY takes the window away; only
    // Destroy does.
    window->Terminate();
    Clear(window);
    plat::InvalidateWindow(handle);
    EXPECT_EQ(SendMessage(handle, WM_PAINT), 0);
    EXPECT_TRUE(plat::NeedsPaint(handle));
    EXPECT_EQ(SendMessage(handle, WM_CLOSE), 0);
    EXPECT_EQ(SendMessage(handle, WM_SYSCOMMAND, SC_CLOSE), 0);
    EXPECT_EQ(SendMessage(handle, WM_DESTROY), 0);
    EXPECT_EQ(SendMessage(handle, WM_KEYDOWN, plat::KeyEnter), 0);
    EXPECT_TRUE(window->Calls.empty());
    EXPECT_TRUE(plat::WindowExists(handle));

    window->Destroy();
    EXPECT_FALSE(plat::WindowExists(handle));
    EXPECT_EQ(TProbe::Released(), 1);
    // The handle now belongs to no window, and a message sent to it must still be answered with 0
    // without touching the released object.
    EXPECT_EQ(SendMessage(handle, WM_PAINT), 0);
}

TEST_F(StdWinTest, DestroyStopsTheWindowSoTheObjectIsReleasedOnce) {
    TProbe* window = NewWindow<TProbe>();
    plat::TWindowId handle = window->Handle;
    // The window has not been stopped beforehand, unlike in the test above. Taking it away must
    // not release the object a second time on the way, hence the count of exactly 1.
    window->Destroy();
    EXPECT_EQ(TProbe::Released(), 1);
    EXPECT_FALSE(plat::WindowExists(handle));
}

class TFailsToCreate : public TProbe {
public:
    // Throws when the window already exists, so NewWindow has both a window and an object to undo.
    void AfterCreate() override { throw std::runtime_error("no book"); }
};

TEST_F(StdWinTest, FailedCreationReleasesTheWindowAndPassesTheErrorOn) {
    // The caller never gets a pointer, so NewWindow itself must release everything and let the
    // error through with its type unchanged.
    EXPECT_THROW(NewWindow<TFailsToCreate>(), std::runtime_error);
    EXPECT_EQ(TProbe::Released(), 1);
    EXPECT_TRUE(hl::Windows().empty());
}

// A window the desktop refuses stops the creation with the platform's reason,
// before any hook runs on a window that is not there.
TEST_F(StdWinTest, AWindowTheDesktopRefusesStopsCreationWithTheReason) {
    // Applies to the next creation only, as the last lines of the test confirm.
    hl::RefuseNextWindow("the display is full");
    try {
        NewWindow<TProbe>();
        FAIL() << "created without a window";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "cannot create a window: the display is full");
    }
    EXPECT_EQ(plat::LastError(), "the display is full");
    // The object was constructed before its window was refused, so it has to be released even
    // though there is no window to destroy.
    EXPECT_EQ(TProbe::Released(), 1);
    EXPECT_TRUE(hl::Windows().empty());
    TProbe* next = NewWindow<TProbe>();
    EXPECT_NE(next->Handle, 0u) << "only the one creation was refused";
}

TEST_F(StdWinTest, QuitTakenByTheLoopDoesNotEndRun) {
    TProbe* window = NewWindow<TProbe>();
    window->Show();
    // The loop takes the quit event and goes on, because Run ends by the window's own Terminated
    // flag. Enter (13) must still arrive after it, and only Escape (27) lets Run return.
    hl::Call([] { plat::PostQuit(); });
    hl::Wait(10);
    hl::KeyDown(plat::KeyEnter);
    hl::KeyDown(plat::KeyEscape);
    window->Run();
    EXPECT_EQ(window->CallsStartingWith("key"),
              (std::vector<std::string>{"key down 13", "key down 27"}));
}

TEST_F(StdWinTest, KeyCodesPassWholeAndCharactersAsLowByte) {
    TProbe* window = NewWindow<TProbe>();
    window->Show();
    hl::KeyDown(0x1234);
    hl::KeyUp(0x1234);
    PumpAll(*window);
    // Only the low byte of a character counts: 0x141 becomes 0x41, which is 65.
    SendMessage(window->Handle, WM_CHAR, 0x141);
    // Both parameters are cut to their low 16 bits: 0x12345 gives 0x2345, or 9029, and 0xABCDEF
    // gives 0xCDEF, or 52719.
    SendMessage(window->Handle, WM_USER + 1, 0x12345, 0xABCDEF);
    EXPECT_EQ(window->CallsStartingWith("key"), (std::vector<std::string>{"key down 4660", "key up 4660"}));
    EXPECT_EQ(window->CallsStartingWith("char"), std::vector<std::string>{"char 65"});
    EXPECT_EQ(window->CallsStartingWith("user"), std::vector<std::string>{"user 9029,52719"});
}

TEST_F(StdWinTest, GeometryStyleAndCaption) {
    TProbe* behind = NewWindow<TProbe>();
    TProbe* front = NewWindow<TProbe>();
    behind->Show();
    front->Show();
    ASSERT_EQ(plat::ActiveWindow(), front->Handle);

    // Resizing must neither move the window nor activate it, which is why the test resizes the one
    // that is not active.
    behind->SetSize(300, 210);
    EXPECT_EQ(behind->Left(), 150);
    EXPECT_EQ(behind->Top(), 150);
    EXPECT_EQ(behind->Width(), 300);
    EXPECT_EQ(behind->Height(), 210);
    EXPECT_EQ(plat::ActiveWindow(), front->Handle);

    // A position left of the desktop's edge is kept as given and not clamped to 0.
    behind->MoveTo(-20, 40);
    EXPECT_EQ(behind->Left(), -20);
    EXPECT_EQ(behind->Top(), 40);
    EXPECT_EQ(behind->Width(), 300);

    // Without WS_THICKFRAME the window has no border; adding the flag below brings the border
    // back.
    behind->SetStyle(WS_SYSMENU);
    EXPECT_TRUE(hl::State(behind->Handle).Borderless);
    EXPECT_EQ(WindowStyle(behind->Handle), WS_SYSMENU);
    behind->SetStyle(WS_SYSMENU | WS_THICKFRAME);
    EXPECT_FALSE(hl::State(behind->Handle).Borderless);
    behind->SetExStyle(WS_EX_TOOLWINDOW);
    EXPECT_EQ(WindowExStyle(behind->Handle), WS_EX_TOOLWINDOW);
    behind->SetCaption("Title");
    EXPECT_EQ(hl::State(behind->Handle).Caption, "Title");
}

TEST_F(StdWinTest, ShowPaintsAtOnce) {
    TProbe* window = NewWindow<TProbe>();
    // No events are pumped in this test, so the paint has to come from within Show.
    window->Show();
    EXPECT_TRUE(hl::State(window->Handle).Visible);
    EXPECT_EQ(window->CallsStartingWith("paint"), std::vector<std::string>{"paint"});
    EXPECT_FALSE(plat::NeedsPaint(window->Handle));
}

// Logs the raw messages the window procedure hands on.
class TRawProbe : public TProbe {
public:
    void HandleMessage(const TMsg& message, bool& wantDefault) override {
        // Logged before the base class handles the message, so the raw line stands ahead of the
        // line of the hook it leads to.
        Calls.push_back("msg " + std::to_string(message.Message) + " " + std::to_string(message.WParam));
        TProbe::HandleMessage(message, wantDefault);
    }
};

TEST_F(StdWinTest, ActivationAndCaptureLossArriveAsMessages) {
    TRawProbe* window = NewWindow<TRawProbe>();
    window->Show();
    hl::ActivateOther();
    hl::Call([window] {
        plat::SetCapture(window->Handle);
        plat::ReleaseCapture();
    });
    // Expected are WM_PAINT (15), which comes first because Show paints at once, WM_ACTIVATE (6)
    // with 1 and then 0 as the window gains and loses activation, and WM_CAPTURECHANGED (533) for
    // the released capture.
    PumpAll(*window);
    EXPECT_EQ(window->CallsStartingWith("msg"),
              (std::vector<std::string>{"msg 15 0", "msg 6 1", "msg 6 0", "msg 533 0"}));
}

// A two-level chain of tables over TWin's.
class TChild : public TProbe {
public:
    const TMessageTable* Messages() const override {
        // Built once, on the first call, and shared by all windows of the class. The parent's
        // table is passed in, and a message not listed here is looked up there.
        static const TMessageTable table = MakeMessageTable<TChild>(TProbe::Messages(), {
            {WM_KEYDOWN, &TChild::OwnKey},
            {WM_COMMAND, &TChild::OwnCommand},
        });
        return &table;
    }

private:
    void OwnKey(TMessage& message) { Calls.push_back("child key " + std::to_string(message.WParam)); }
    void OwnCommand(TMessage& message) { Calls.push_back("child command " + std::to_string(message.WParam)); }
};

class TGrandChild : public TChild {
public:
    const TMessageTable* Messages() const override {
        // Adds a third level on top of TChild's table, so a lookup may have to climb more than one
        // step.
        static const TMessageTable table = MakeMessageTable<TGrandChild>(TChild::Messages(), {
            {WM_TIMER, &TGrandChild::OwnTimer},
        });
        return &table;
    }

private:
    void OwnTimer(TMessage& message) { Calls.push_back("grandchild timer " + std::to_string(message.WParam)); }
};

TEST_F(StdWinTest, SubclassTablesOverrideAndFallBackUpTheChain) {
    TGrandChild* window = NewWindow<TGrandChild>();
    plat::TWindowId handle = window->Handle;
    // The timer is found in the nearest table and the key press one level up, where it replaces
    // the base handling, so no "key down 65" appears. The key release and the character are in
    // neither table and climb on to TWin, which calls the probe's hooks.
    SendMessage(handle, WM_TIMER, 3);
    SendMessage(handle, WM_KEYDOWN, 65);
    SendMessage(handle, WM_KEYUP, 65);
    SendMessage(handle, WM_CHAR, 66);
    SendMessage(handle, WM_RBUTTONDBLCLK, 0, 0x00020001);
    SendMessage(handle, WM_COMMAND, 0x00000005);  // notification 0: child controls only
    // The high word is 1 and the low word 5. The handler gets the whole value, 65536 + 5 = 65541.
    SendMessage(handle, WM_COMMAND, 0x00010005);
    EXPECT_EQ(window->Calls, (std::vector<std::string>{"grandchild timer 3", "child key 65", "key up 65",
                                                       "char 66", "child command 65541"}));
}

// Runs a modal window of its own from a key handler, as message boxes do.
class TOwner : public TProbe {
public:
    TProbe* Box = nullptr;
    size_t TicksDuringBox = 0;
    bool PaintedDuringBox = false;
    // Starts as true, so the test fails if the box never runs and this is never written.
    bool StoppedWhenBoxEnded = true;

    // Space opens the box and does not return until it has closed, so the owner's outer loop
    // stands still meanwhile. What the owner logs in that time was dispatched by the box's loop.
    void KeyEvent(bool down, uint32_t key) override {
        TProbe::KeyEvent(down, key);
        if (!down || key != plat::KeySpace) return;
        Box = NewWindow<TProbe>();
        Box->Show();
        // Drops what was logged before, so the counts below cover only the time of the box's loop.
        Calls.clear();
        Box->Run();
        TicksDuringBox = CallsStartingWith("timer").size();
        PaintedDuringBox = !CallsStartingWith("paint").empty();
        // Must be read before the Terminate() below, which stops the owner on purpose so that its
        // own Run returns.
        StoppedWhenBoxEnded = Terminated;
        Box->Destroy();
        Box = nullptr;
        Terminate();
    }
};

TEST_F(StdWinTest, NestedLoopKeepsTheOwnerTickingAndEndsByItsOwnFlag) {
    TOwner* owner = NewWindow<TOwner>();
    owner->Show();
    plat::StartTimer(owner->Handle, 1, 50);
    hl::Key(plat::KeySpace);
    for (int i = 0; i < 4; ++i) hl::Wait(50);
    hl::Call([owner] { plat::InvalidateWindow(owner->Handle); });
    // The box was shown last and is the active window, so Escape goes to it and ends its loop, not
    // the owner's.
    hl::Key(plat::KeyEscape);
    owner->Run();
    EXPECT_GE(owner->TicksDuringBox, 4u);
    EXPECT_TRUE(owner->PaintedDuringBox);
    EXPECT_FALSE(owner->StoppedWhenBoxEnded);
    // Only the box has been released; the owner is stopped but lives until TearDown.
    EXPECT_EQ(TProbe::Released(), 1);
}

// The idle work runs on every live window when a loop is about to wait and
// nothing is queued: between a key's down and up events it does not.
TEST_F(StdWinTest, IdleWorkRunsOnEveryWindowOnlyWhenNothingIsQueued) {
    TProbe* first = NewWindow<TProbe>();
    TProbe* second = NewWindow<TProbe>();
    TProbe* stopped = NewWindow<TProbe>();
    first->Show();
    // Uses up the events that Show caused, so they cannot mix with the calls compared below.
    PumpAll(*first);
    stopped->Terminate();
    Clear(first);
    Clear(second);
    Clear(stopped);
    hl::Key(plat::KeyA);
    hl::Call([] { EXPECT_EQ(plat::EventPending(), false) << "the script runs only when the program waits"; });
    PumpAll(*first);
    // The loop runs the idle work before it waits, and the wait lets the script queue the key. The
    // three key events then follow without a break, and the next idle comes only when the queue is
    // empty again.
    const std::vector<std::string> expected{"idle", "key down 65", "char 97", "key up 65", "idle"};
    EXPECT_EQ(first->Calls, expected);
    // The loop belongs to the first window, yet the second does its idle work as often.
    EXPECT_EQ(second->CallsStartingWith("idle").size(), 2u);
    EXPECT_TRUE(stopped->Calls.empty()) << "a stopped window does no idle work";
    // A posted quit counts as a pending event, and a single HandleNextMessage must use it up.
    plat::PostQuit();
    EXPECT_TRUE(plat::EventPending());
    first->HandleNextMessage();
    EXPECT_FALSE(plat::EventPending());
}

TEST_F(StdWinTest, ProcessMessageTakesOnlyItsOwnWindowsEvent) {
    TProbe* mine = NewWindow<TProbe>();
    TProbe* other = NewWindow<TProbe>();
    // Started first, so that the foreign event is likely to be met before the window's own.
    plat::StartTimer(other->Handle, 2, 50);
    plat::StartTimer(mine->Handle, 1, 50);
    hl::Advance(50);
    ASSERT_EQ(hl::PendingEvents(), 2u);
    mine->ProcessMessage();
    // Finds nothing more for its own window and must return without waiting, leaving the other
    // window's tick in the queue.
    mine->ProcessMessage();
    EXPECT_EQ(mine->Calls, std::vector<std::string>{"timer 1"});
    EXPECT_TRUE(other->Calls.empty());
    EXPECT_EQ(hl::PendingEvents(), 1u);
}

// Stops on the system's close command, like the reader window.
class TStopOnClose : public TProbe {
public:
    const TMessageTable* Messages() const override {
        static const TMessageTable table = MakeMessageTable<TStopOnClose>(TProbe::Messages(), {
            {WM_SYSCOMMAND, &TStopOnClose::SysCommand},
        });
        return &table;
    }

private:
    void SysCommand(TMessage& message) {
        // Only stops the loop. The window and the object stay, so whoever called Run can still
        // read them and has to call Destroy.
        if (message.WParam == SC_CLOSE) Terminate();
    }
};

TEST_F(StdWinTest, CloseRequestReachesTheSubclassAndStopsItsLoop) {
    TStopOnClose* window = NewWindow<TStopOnClose>();
    window->Show();
    hl::CloseRequest(window->Handle);
    window->Run();
    EXPECT_TRUE(window->Terminated);
    EXPECT_TRUE(plat::WindowExists(window->Handle));
    EXPECT_EQ(TProbe::Released(), 0);
}

TEST_F(StdWinTest, CloseRequestWithoutHandlerDestroysTheWindowUnderItsLoop) {
    TProbe* window = NewWindow<TProbe>();
    // Copied now, because the object no longer exists after Run and only the handle may still be
    // used.
    plat::TWindowId handle = window->Handle;
    window->Show();
    hl::CloseRequest(handle);
    // Without a handler the close request destroys the window and releases the object while Run is
    // still on the stack, so Run has to return without touching its members again.
    window->Run();
    EXPECT_FALSE(plat::WindowExists(handle));
    EXPECT_EQ(TProbe::Released(), 1);
    EXPECT_EQ(SendMessage(handle, WM_PAINT), 0);
}

TEST_F(StdWinTest, MinimiseCommandMinimises) {
    TProbe* window = NewWindow<TProbe>();
    window->Show();
    SendMessage(window->Handle, WM_SYSCOMMAND, SC_MINIMIZE);
    EXPECT_TRUE(hl::State(window->Handle).Minimised);
}

}  // namespace
