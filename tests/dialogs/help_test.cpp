// Message boxes on the headless screen (1024 x 768): where they stand, what
// they draw, and which key or click chooses which button.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/help.h"
#include "graphics/embed.h"
#include "platform/headless/headless.h"
#include "reader/StdWin.h"

namespace {

namespace hl = plat::headless;

constexpr int32_t ScreenWidth = 1024, ScreenHeight = 768;
constexpr int32_t BoxLeft = 317, BoxTop = 324;  // 1024 div 2 - 390 div 2, 768 div 2 - 60
constexpr uint32_t Frame = 0xBABABA;
constexpr uint32_t White = 0xFFFFFF;
constexpr uint32_t HotFace = 0xE0E0E0;
constexpr uint32_t KeyN = 'N', KeyY = 'Y';

// The window most recently created: the box, while one is up.
plat::TWindowId NewestWindow() { return hl::Windows().back(); }

// A window whose timer asks for a box while another is open.
class TTicker : public TWin {
public:
    std::function<void()> OnTick;
    void Timer(uint32_t) override {
        if (OnTick) OnTick();
    }
};

class BoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(plat::Start(plat::TBackendKind::Headless));
        hl::Reset(ScreenWidth, ScreenHeight);
        InitStdWin();
        LoadInterfaceImages();
    }

    // This holds for boxes made with NewWindow and for information windows too: whatever a test
    // opens, BoxOpen is 0 again when it ends.
    void TearDown() override { EXPECT_EQ(BoxOpen, 0); }

    // Shows a modal box while the script given so far runs; a box that would
    // wait for more than the script offers fails the test instead.
    static int32_t Run(const std::vector<std::string>& captions, const std::string& message = "Message") {
        // The script is queued beforehand and played by the box's own loop, which throws TStall
        // when it has to wait with nothing left. -2 differs from the results expected of Run here:
        // -1 for no match, 0 or 1 for a caption's index.
        try {
            return ShowMessageBox(message, "Caption", captions);
        } catch (const plat::TStall&) {
            ADD_FAILURE() << "the box stayed open after the script ended";
            return -2;
        }
    }

    // A release of `button` at a point of the box.
    static void ReleaseAt(int32_t x, int32_t y, uint8_t button = 0) {
        // The point counts from the box's top-left corner: 298, 124 becomes 615, 448 on the
        // screen. The move comes first because press and release are given no position.
        hl::MoveMouse(BoxLeft + x, BoxTop + y);
        hl::Press(button);
        hl::Release(button);
    }

    static void ExpectOpen(const char* why) {
        // The check runs inside the box's loop, where one window means the box alone, so it does
        // not suit a test that opened another. `why` is kept as a bare pointer until then and must
        // outlive the script, as a string literal does.
        hl::Call([why] { EXPECT_EQ(hl::Windows().size(), 1u) << why; });
    }
};

TEST_F(BoxTest, StandsCentredWithItsTopSixtyPixelsAboveTheMiddle) {
    hl::Call([] {
        const plat::TWindowId box = NewestWindow();
        const hl::TWindowState state = hl::State(box);
        EXPECT_EQ(state.Rect.Left, BoxLeft);
        EXPECT_EQ(state.Rect.Top, BoxTop);
        EXPECT_EQ(state.Rect.Right - state.Rect.Left, 390);
        EXPECT_EQ(state.Rect.Bottom - state.Rect.Top, 158);
        EXPECT_TRUE(state.Visible);
        EXPECT_TRUE(state.Borderless);
        EXPECT_EQ(state.Caption, "Caption");
        EXPECT_EQ(WindowStyle(box), 0u);
        EXPECT_EQ(WindowExStyle(box), WS_EX_TOOLWINDOW);
        EXPECT_EQ(plat::ActiveWindow(), box) << "the box holds the keyboard";
    });
    hl::Key(plat::KeyEnter);
    EXPECT_EQ(Run({"Ok"}), 0);
    EXPECT_TRUE(hl::Windows().empty());
}

TEST_F(BoxTest, ButtonsRunLeftwardsFromTheFirstEightyWideSixApart) {
    THelpWin* box = NewWindow<THelpWin>("", "", std::vector<std::string>{"a", "b", "c", "d", "e"});
    // Each left edge is 80 + 6 = 86 less than the one before, so the fifth is 40 - 86 = -46,
    // outside the window: the row is neither wrapped nor clipped.
    const int32_t lefts[] = {298, 212, 126, 40, -46};
    ASSERT_EQ(box->Buttons.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(box->Buttons[i].Left, lefts[i]);
        EXPECT_EQ(box->Buttons[i].Right, lefts[i] + 80);
        EXPECT_EQ(box->Buttons[i].Top, 124);
        EXPECT_EQ(box->Buttons[i].Bottom, 146);
    }
    // -1 means no button under the mouse. Choice starts on the first button, and that 0 is the
    // result if the box loses activation before a key.
    EXPECT_EQ(box->Hot, -1);
    EXPECT_EQ(box->Choice, 0);
    box->Terminate();
    box->Destroy();
}

// A caption matches when, letter case aside, it is a piece of the key's word list, not the other
// way round. "S" is found inside "YES:" and so answers both Enter and Y, while "Okay" is not found
// although "Ok" is. The captions are tried to the end: for {"Yes", "Ok"} Enter finds 0 first and
// then settles on 1.
TEST_F(BoxTest, KeysChooseByPiecesOfTheirWordLists) {
    struct TCase {
        const char* Name;
        std::vector<std::string> Captions;
        uint32_t Key;
        int32_t Result;
    };
    const TCase cases[] = {
        {"Enter on Ok", {"Ok"}, plat::KeyEnter, 0},
        {"Escape on Ok closes unmatched", {"Ok"}, plat::KeyEscape, -1},
        {"any letter case", {"oK"}, plat::KeyEnter, 0},
        {"Enter on Continue", {"Continue"}, plat::KeyEnter, 0},
        {"N on Yes/No", {"Yes", "No"}, KeyN, 1},
        {"Y on Yes/No", {"Yes", "No"}, KeyY, 0},
        {"Enter on Yes/No", {"Yes", "No"}, plat::KeyEnter, 0},
        {"Escape on Yes/No", {"Yes", "No"}, plat::KeyEscape, 1},
        {"Escape on Cancel", {"Ok", "Cancel"}, plat::KeyEscape, 1},
        {"a later match wins", {"Yes", "Ok"}, plat::KeyEnter, 1},
        {"S lies in YES:", {"S"}, plat::KeyEnter, 0},
        {"S for Y too", {"S"}, KeyY, 0},
        {"Okay matches no key", {"Okay"}, plat::KeyEnter, -1},
        {"no buttons", {}, plat::KeyEscape, -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        hl::Key(c.Key);
        EXPECT_EQ(Run(c.Captions), c.Result);
    }
}

TEST_F(BoxTest, KeysThatMatchNothingLeaveTheBoxAndItsMessageAsTheyAre) {
    THelpWin* box = NewWindow<THelpWin>("Keep me", "Caption", std::vector<std::string>{"Okay"});
    // Choice starts at 0, so the -1 checked below shows that an unmatched key resets it even
    // though the box stays open. Enter differs from Y and N in closing the box without a match.
    hl::Key(KeyY);
    hl::Key(KeyN);
    hl::KeyUp(plat::KeyEnter);
    hl::Call([box] {
        EXPECT_FALSE(box->Terminated) << "Y, N and a release leave a box with only Okay open";
        EXPECT_EQ(box->Choice, -1);
        EXPECT_EQ(box->Text, "Keep me");
    });
    hl::Key(plat::KeyEnter);
    box->Run();
    EXPECT_EQ(box->Choice, -1);
    EXPECT_EQ(box->Text, "Keep me");
    box->Destroy();
}

TEST_F(BoxTest, OnlyAReleaseOverAButtonChoosesIt) {
    struct TCase {
        const char* Name;
        std::vector<std::string> Captions;
        int32_t X, Y;
        uint8_t Button;
        int32_t Result;  // -3: nothing happens
    };
    // The edges belong to the button: with 298..378 and 124..146 a release at 378, 146 still
    // counts, while 297 or 123 is one pixel outside. Mouse button 1 chooses just as 0 does.
    const TCase cases[] = {
        {"top-left corner of Ok", {"Ok"}, 298, 124, 0, 0},
        {"bottom-right corner of Ok", {"Ok"}, 378, 146, 0, 0},
        {"right button", {"Ok"}, 340, 130, 1, 0},
        {"left of Ok", {"Ok"}, 297, 124, 0, -3},
        {"above Ok", {"Ok"}, 300, 123, 0, -3},
        {"No spans 212..292", {"Yes", "No"}, 212, 140, 0, 1},
        {"Yes spans 298..378", {"Yes", "No"}, 298, 140, 0, 0},
        {"between Yes and No", {"Yes", "No"}, 295, 140, 0, -3},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ReleaseAt(c.X, c.Y, c.Button);
        // The result alone cannot tell a miss from choosing the first button, since lost
        // activation also returns the starting choice 0. The check that the box is still open
        // after the release makes the difference.
        if (c.Result == -3) {
            ExpectOpen("a release outside every button");
            hl::ActivateOther();  // ends it with the choice it starts with
        }
        EXPECT_EQ(Run(c.Captions), c.Result == -3 ? 0 : c.Result);
    }
}

// The first run ends on 0 whichever event chose. The second separates them: the box is still open
// after the press on Ok, and Escape then gives 1, which a choice made by that press could not.
TEST_F(BoxTest, APressAloneChoosesNothing) {
    hl::MoveMouse(BoxLeft + 340, BoxTop + 130);
    hl::Press();
    hl::DoubleClick();  // ends with a release, which chooses
    EXPECT_EQ(Run({"Ok", "Cancel"}), 0);
    hl::MoveMouse(BoxLeft + 340, BoxTop + 130);
    hl::Press();
    ExpectOpen("after a press");
    hl::Key(plat::KeyEscape);
    EXPECT_EQ(Run({"Ok", "Cancel"}), 1);
}

TEST_F(BoxTest, LosingActivationEndsTheBoxKeepingTheChoiceSoFar) {
    hl::ActivateOther();
    EXPECT_EQ(Run({"Yes", "No"}), 0) << "before any key";
    // Q leaves the box open but has already moved the choice from 0 to -1, and lost activation
    // returns that value as it is.
    hl::Key('Q');
    hl::ActivateOther();
    EXPECT_EQ(Run({"Yes", "No"}), -1) << "after a key that matched nothing";
}

TEST_F(BoxTest, TheCloseCommandEndsTheBoxAsEscapeDoes) {
    // The window is looked up when the script gets here; before Run there is no box to name.
    hl::Call([] { hl::CloseRequest(NewestWindow()); });
    EXPECT_EQ(Run({"Ok"}), -1);
    EXPECT_TRUE(hl::Windows().empty());
}

TEST_F(BoxTest, ActivationReturnsToTheWindowThatHadIt) {
    TTicker* owner = NewWindow<TTicker>();
    owner->Show();
    ASSERT_EQ(plat::ActiveWindow(), owner->Handle);
    hl::Key(plat::KeyEnter);
    EXPECT_EQ(Run({"Ok"}), 0);
    EXPECT_EQ(plat::ActiveWindow(), owner->Handle);
    owner->Terminate();
    owner->Destroy();
}

TEST_F(BoxTest, ASecondModalBoxIsRefusedAndTheFirstKeepsRunningTheOtherWindows) {
    TTicker* ticker = NewWindow<TTicker>();
    plat::StartTimer(ticker->Handle, 1, 50);
    std::vector<int32_t> refused;
    size_t windowsDuringRefusal = 0;
    ticker->OnTick = [&] {
        windowsDuringRefusal = hl::Windows().size();
        // This call comes from inside the first box's loop and has to return at once: a second
        // loop here would take the Enter meant for the first box.
        refused.push_back(ShowMessageBox("Second", "Second", {"Ok"}));
        EXPECT_EQ(hl::Windows().size(), windowsDuringRefusal) << "a refused box shows nothing";
    };
    // The timer runs every 50, so the two waits pass its ticks at 50 and 100 and stop at 120,
    // short of a third.
    hl::Wait(60);
    hl::Wait(60);
    hl::Key(plat::KeyEnter);
    EXPECT_EQ(Run({"Ok"}), 0);
    EXPECT_EQ(refused, (std::vector<int32_t>{RefusedBox, RefusedBox})) << "two ticks of the timer came through the box's loop";
    EXPECT_EQ(windowsDuringRefusal, 2u);
    ticker->Terminate();
    ticker->Destroy();
}

// ---- What a box draws

class BoxPicture : public BoxTest {
protected:
    // The box's window as shown when the script reaches this point.
    void Grab(hl::TShownImage& into) {
        // The picture is copied while the box is up, to be read after Run when the window is gone.
        // `into` is held by reference and must live until the script has played.
        hl::Call([&into] { into = hl::Shown(NewestWindow()); });
    }

    static bool HasInk(const hl::TShownImage& image, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                       uint32_t background) {
        for (int32_t y = y1; y <= y2; ++y)
            for (int32_t x = x1; x <= x2; ++x)
                if (image.At(x, y) != background) return true;
        return false;
    }
};

TEST_F(BoxPicture, PanelBandRuleAndButtonsAsTheLayoutPlacesThem) {
    hl::TShownImage shown;
    Grab(shown);
    hl::Key(plat::KeyEnter);
    Run({"Ok", "Cancel"}, "");
    ASSERT_EQ(shown.Width, 390);
    ASSERT_EQ(shown.Height, 158);
    EXPECT_FALSE(HasInk(shown, 20, 65, 378, 123, White)) << "an empty message leaves the panel white";
    EXPECT_FALSE(HasInk(shown, 10, 124, 211, 143, White)) << "the band left of the buttons";
    EXPECT_FALSE(HasInk(shown, 10, 144, 378, 146, Frame)) << "the rule under the buttons";
    for (int32_t x : {212, 292, 298, 378}) {
        EXPECT_EQ(shown.At(x, 124), Frame) << x;
        EXPECT_EQ(shown.At(x, 146), Frame) << x;
    }
    EXPECT_EQ(shown.At(295, 130), White) << "the gap between the buttons";
    EXPECT_TRUE(HasInk(shown, 298, 124, 378, 146, Frame)) << "the caption Ok";
    EXPECT_EQ(shown.At(12, 12), Frame) << "the background picture stays around the panel";
}

// A program that shows pages only decodes the controls' pictures; its first
// box decodes the background it draws on. A child process of its own, so
// that no other test has decoded it yet.
TEST(BoxOfAProgramWithoutTheBoxPicture, DecodesItWhenItOpens) {
    // This style starts the test program afresh for the child. A plain fork would inherit the
    // pictures that earlier tests had decoded.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The conditions are folded into the exit code because the child's variables do not reach the
    // test process.
    EXPECT_EXIT(
        {
            plat::Start(plat::TBackendKind::Headless);
            hl::Reset(ScreenWidth, ScreenHeight);
            InitStdWin();
            LoadControlImages();
            const bool undecoded = !InterfaceImagesLoaded();
            hl::TShownImage shown;
            hl::Call([&shown] { shown = hl::Shown(NewestWindow()); });
            hl::Key(plat::KeyEnter);
            ShowMessageBox("Message", "Caption", {"Ok"});
            std::exit(undecoded && shown.Width == 390 && shown.At(12, 12) == Frame ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(BoxPicture, TheButtonUnderTheMouseTurnsLightAndBackWhenLeft) {
    hl::TShownImage over, off;
    // 300, 126 is just inside the corner of Ok, away from the caption, so the pixel read there is
    // bare face. 200, 100 lies over neither button, and the same open box has to redraw when the
    // mouse gets there.
    hl::MoveMouse(BoxLeft + 300, BoxTop + 126);
    Grab(over);
    hl::MoveMouse(BoxLeft + 200, BoxTop + 100);
    Grab(off);
    hl::Key(plat::KeyEnter);
    Run({"Ok", "Cancel"});
    EXPECT_EQ(over.At(300, 126), HotFace);
    EXPECT_EQ(over.At(214, 126), Frame) << "the other button";
    EXPECT_EQ(off.At(300, 126), Frame);
}

TEST_F(BoxPicture, TheButtonFaceIsReadFromTheBackgroundOnEveryDraw) {
    const TPixel original = BoxImage.GetPixel(12, 12);
    hl::TShownImage shown;
    // The pixel changes while the box is already up, and the mouse move stands between the change
    // and the picture, so a face colour read once at opening would fail here.
    hl::Call([] { BoxImage.SetPixel(12, 12, 0x123456); });
    hl::MoveMouse(BoxLeft + 100, BoxTop + 100);
    Grab(shown);
    hl::Key(plat::KeyEnter);
    Run({"Ok"});
    // BoxImage is shared and loading it again does not decode it anew, so later tests that expect
    // Frame at this pixel depend on the restore.
    BoxImage.SetPixel(12, 12, original);
    EXPECT_EQ(shown.At(300, 126), 0x123456u);
    EXPECT_EQ(shown.At(100, 145), 0x123456u);
}

TEST_F(BoxPicture, AnEmptyLineBetweenTwoIsASpacesHeight) {
    hl::TShownImage shown;
    int32_t line = 0;
    Grab(shown);
    // The height is measured while the box is up because its own font is selected just then. With
    // a height of 15 the three lines would take rows 65..79, 80..94 and 95..109.
    hl::Call([&line] { line = plat::FontMetrics(plat::SelectedFont(*BoxImage.DC)).Height; });
    hl::Key(plat::KeyEnter);
    Run({}, "First\r\n\r\nThird");
    ASSERT_GT(line, 0);
    EXPECT_TRUE(HasInk(shown, 20, 65, 378, 65 + line - 1, White));
    EXPECT_FALSE(HasInk(shown, 20, 65 + line, 378, 65 + 2 * line - 1, White));
    EXPECT_TRUE(HasInk(shown, 20, 65 + 2 * line, 378, 65 + 3 * line - 1, White));
    EXPECT_FALSE(HasInk(shown, 20, 65 + 3 * line, 378, 123, White));
}

TEST_F(BoxPicture, TextIsBlackAndTheFontBeforeTheBoxComesBack) {
    const plat::TFontId before = plat::SelectedFont(*BoxImage.DC);
    hl::TShownImage shown;
    Grab(shown);
    hl::Key(plat::KeyEnter);
    Run({}, "MMMM");
    EXPECT_EQ(plat::SelectedFont(*BoxImage.DC), before);
    // Comparing whole pixels finds the darkest one as long as the ink is grey; the last check
    // confirms that by comparing the red and blue bytes.
    uint32_t darkest = White;
    for (int32_t y = 65; y < 90; ++y)
        for (int32_t x = 20; x < 80; ++x) darkest = std::min(darkest, shown.At(x, y));
    EXPECT_LT(darkest & 0xFF, 0x40u) << "black ink, antialiased";
    EXPECT_EQ(darkest >> 16, darkest & 0xFF) << "grey: no colour in the ink";
}

// ---- The information window

TEST_F(BoxTest, AnInformationWindowComesBackOpenWithoutButtonsOrModality) {
    // The call returns with the window still open and already drawn, as no script runs before its
    // picture is read. Ending and destroying the window is left to the caller.
    THelpWin* info = ShowInfoWindow("Author, Title", "Information");
    EXPECT_EQ(BoxOpen, 0);
    EXPECT_TRUE(info->Buttons.empty());
    const hl::TWindowState state = hl::State(info->Handle);
    EXPECT_TRUE(state.Visible);
    EXPECT_EQ(state.Rect.Left, BoxLeft);
    EXPECT_EQ(state.Caption, "Information");
    const hl::TShownImage& shown = hl::Shown(info->Handle);
    EXPECT_EQ(shown.At(300, 130), White) << "no button in the band";
    EXPECT_EQ(shown.At(300, 145), Frame);
    hl::Key(plat::KeyEnter);
    EXPECT_EQ(ShowMessageBox("Over it", "Box", {"Ok"}), 0) << "an information window does not block a box";
    info->Terminate();
    info->Destroy();
    EXPECT_TRUE(hl::Windows().empty());
}

}  // namespace
