// The reader as a user meets it on a desktop: its own X server, bare and under
// openbox, input from xdotool. Every case checks where the window is on the
// screen as well as what it shows there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/regstuff.h"
#include "book/anchorz.h"
#include "book/bookstyle.h"
#include "book/paraclasses.h"
#include "desktop/x_session.h"
#include "platform/settingstree.h"
#include "tools/binding.h"
#include "tools/bookwriter.h"
#include "tools/pngfile.h"

namespace desktop_test {
namespace {

constexpr uint16_t TextStyle = BuiltInStyles;
constexpr int32_t PageWidth = 400, PageHeight = 300;
const std::string Caption = " - leafKit$";
const std::string Welcome = "^Congratulations!$";

TLineDescription Line(std::vector<TItemDescription> items) {
    TLineDescription line;
    line.Height = 20;
    line.Ascent = 15;
    line.Descent = 5;
    line.Items = std::move(items);
    return line;
}

// Pages of one line of plain text, 400 x 300, no links.
TBookDescription PlainBook() {
    TBookDescription book;
    TBookHeader& h = book.Header;
    h.Title = "Desk";
    h.Width = PageWidth;
    h.Height = PageHeight;
    h.LeftMargin = h.RightMargin = h.TopMargin = 20;
    h.BottomMargin = 30;
    h.BackgroundImage = -1;
    book.Styles = {{"Arial", 0, 12, 0, KindChar, ""}};
    for (int i = 0; i < 3; ++i) book.Pages.push_back({{Line(TextItems("Page " + std::to_string(i), TextStyle))}});
    return book;
}

// The first text drawn on the first page is a reference to an anchor: it is
// drawn in whatever font the page surface has, before any style chose one.
TBookDescription AnchorFirstBook() {
    TBookDescription book = PlainBook();
    book.Anchors = {{"later", 2}};
    std::vector<TItemDescription> items = {{0, StyleAnchorReference}};
    for (TItemDescription item : TextItems(" is where it goes on", TextStyle)) items.push_back(item);
    book.Pages[0] = {{Line(items)}};
    return book;
}

class ReaderOnADesktop : public ::testing::Test {
protected:
    void SetUp() override {
        if (test_support::RunShell("command -v Xvfb xdotool xwininfo xprop import openbox").Status != 0)
            GTEST_SKIP() << "the X test tools are not installed";
    }

    // A reader with the book attached, started on the server, with these
    // variables added to its environment.
    std::unique_ptr<TChild> StartReader(TXServer& server, const TBookDescription& book,
                                        const std::vector<std::string>& variables = {}) {
        const std::string bookFile = Work / "book.bin", reader = Work / "reader";
        WriteFileBytes(bookFile, WriteBook(book));
        BindBook(test_support::BuiltProgram("leafkit-bare"), bookFile, reader);
        std::vector<std::string> environment = server.Environment();
        environment.push_back("XDG_CONFIG_HOME=" + (Work / "config"));
        environment.insert(environment.end(), variables.begin(), variables.end());
        return std::make_unique<TChild>(std::vector<std::string>{reader}, environment, Work.Path);
    }

    struct TOpened {
        std::unique_ptr<TChild> Reader;
        std::string Window;
    };

    // The reader on the server, under openbox when asked, and its window.
    TOpened Open(TXServer& server, const TBookDescription& book, bool windowManager = false,
                 const std::vector<std::string>& variables = {}) {
        TOpened opened;
        if (windowManager && !server.StartWindowManager()) {
            ADD_FAILURE() << "openbox did not start: " << server.WindowManagerErrors();
            return opened;
        }
        opened.Reader = StartReader(server, book, variables);
        opened.Window = server.FindWindow(opened.Reader->Pid, Caption, Welcome);
        if (opened.Window.empty()) ADD_FAILURE() << "the reader's window did not appear: " << opened.Reader->Err();
        return opened;
    }

    // The page as leafkit-tool renders it; with a group, as the window shows
    // it with that group hovered and faded in.
    TPngImage Rendered(int page, int hovered = 0) {
        const std::string bookFile = Work / "book.bin",
                          png = Work / ("page" + std::to_string(page) + "-" + std::to_string(hovered) + ".png");
        const std::string display = hovered ? " --display --hover " + std::to_string(hovered) : "";
        TRun run = RunShell(Quoted(test_support::BuiltProgram("leafkit-tool")) + " render " + Quoted(bookFile) + " --page " +
                            std::to_string(page) + display + " --out " + Quoted(png));
        EXPECT_EQ(run.Status, 0) << run.Err;
        return ReadPng(png);
    }

    // Whether the screen shows exactly the picture with its top-left corner at (x, y).
    static bool ScreenShows(const TXServer& server, const TPngImage& picture, int32_t x, int32_t y) {
        TScreenshot shot;
        if (!server.Screenshot(shot) || x < 0 || y < 0 || x + picture.Width > shot.Width || y + picture.Height > shot.Height)
            return false;
        for (int32_t row = 0; row < picture.Height; ++row)
            for (int32_t column = 0; column < picture.Width; ++column)
                if (shot.At(x + column, y + row) != picture.At(column, row)) return false;
        return true;
    }

    // Waits until the window shows the page wherever it stands; where that is.
    std::optional<TGeometry> AwaitPage(const TXServer& server, const std::string& window, int page) {
        const TPngImage picture = Rendered(page);
        std::optional<TGeometry> at;
        WaitUntil([&] { return (at = server.Geometry(window)) && ScreenShows(server, picture, at->X, at->Y); }, Patience);
        return at;
    }

    // The page the reader keeps for the book in the user's settings file.
    std::optional<std::string> RememberedPage() const {
        const std::vector<uint8_t> store = ReadFileBytes(Work / "config/leafkit/settings");
        const std::optional<plat::settings::TTree> tree = plat::settings::Parse(store);
        if (!tree) return std::nullopt;
        return tree->Read(std::string(SettingsRoot) + "\\Books\\" + PlainBook().Header.Title, "LastViewedPage");
    }

    static TGeometry Centred(const TXServer& server) {
        return {server.ScreenWidth / 2 - PageWidth / 2, server.ScreenHeight / 2 - PageHeight / 2, PageWidth, PageHeight};
    }

    TTempDir Work;
};

struct TScreen {
    int32_t Width, Height;
    bool WindowManager;
    bool Framebuffer = false;  // SDL's, as on a desktop without shared images
};

std::ostream& operator<<(std::ostream& out, const TScreen& s) {
    return out << s.Width << "x" << s.Height << (s.WindowManager ? " under openbox" : " bare")
               << (s.Framebuffer ? " through SDL's framebuffer" : "");
}

class CentredWindow : public ReaderOnADesktop, public ::testing::WithParamInterface<TScreen> {};

TEST_P(CentredWindow, StandsCentredFromItsFirstPaintOnAndKeepsItsPlace) {
    TXServer server(GetParam().Width, GetParam().Height);
    ASSERT_TRUE(server.Ready());
    const std::vector<std::string> variables = {GetParam().Framebuffer ? "LEAFKIT_NO_XSHM=1" : "LEAFKIT_NO_XSHM=0"};
    TOpened opened = Open(server, PlainBook(), GetParam().WindowManager, variables);
    const std::string window = opened.Window;
    ASSERT_FALSE(window.empty());
    const TGeometry centred = Centred(server);
    EXPECT_EQ(server.Geometry(window), centred) << "where the window appeared";
    EXPECT_EQ(server.AwaitGeometry(window, centred), centred);
    const TPngImage first = Rendered(0);
    EXPECT_TRUE(WaitUntil([&] { return ScreenShows(server, first, centred.X, centred.Y); }, Patience))
        << "the first page is not shown at the centre";

    // The arrow and the keypad's arrow (NumLock is off) each turn a page.
    for (const auto& [key, page] : {std::pair{"Down", 1}, std::pair{"KP_Down", 2}}) {
        ASSERT_EQ(server.Run("xdotool windowfocus --sync " + window + " key " + key).Status, 0);
        const TPngImage next = Rendered(page);
        EXPECT_TRUE(WaitUntil([&] { return ScreenShows(server, next, centred.X, centred.Y); }, Patience))
            << "after " << key << " the next page is not shown in the same place";
        EXPECT_EQ(server.Geometry(window), centred);
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, CentredWindow,
                         ::testing::Values(TScreen{800, 600, false}, TScreen{1280, 1024, false}, TScreen{1920, 1080, false},
                                           TScreen{800, 600, true}, TScreen{1280, 1024, true}, TScreen{1920, 1080, true},
                                           TScreen{1280, 1024, false, true}, TScreen{1280, 1024, true, true}),
                         [](const auto& test) {
                             return std::to_string(test.param.Width) + "x" + std::to_string(test.param.Height) +
                                    (test.param.WindowManager ? "_openbox" : "_bare") +
                                    (test.param.Framebuffer ? "_framebuffer" : "");
                         });

class DraggedWindow : public ReaderOnADesktop, public ::testing::WithParamInterface<bool> {};

// The point of the page that was grabbed stays under the pointer after every
// step of the drag, and a second drag starts from where the first one ended.
TEST_P(DraggedWindow, KeepsTheGrabbedPointUnderThePointer) {
    TXServer server;
    ASSERT_TRUE(server.Ready());
    TOpened opened = Open(server, PlainBook(), GetParam());
    const std::string window = opened.Window;
    ASSERT_FALSE(window.empty());
    TGeometry at = Centred(server);
    ASSERT_EQ(server.AwaitGeometry(window, at), at);

    struct TDrag {
        int32_t GrabX, GrabY, StepX, StepY, Steps;
    };
    for (const TDrag& drag : {TDrag{200, 150, 23, 17, 5}, TDrag{120, 220, -31, -9, 3}}) {
        int32_t pointerX = at.X + drag.GrabX, pointerY = at.Y + drag.GrabY;
        ASSERT_EQ(server.Run("xdotool mousemove " + std::to_string(pointerX) + " " + std::to_string(pointerY) + " mousedown 1").Status, 0);
        for (int32_t step = 1; step <= drag.Steps; ++step) {
            pointerX += drag.StepX;
            pointerY += drag.StepY;
            ASSERT_EQ(server.Run("xdotool mousemove " + std::to_string(pointerX) + " " + std::to_string(pointerY)).Status, 0);
            const TGeometry expected{pointerX - drag.GrabX, pointerY - drag.GrabY, PageWidth, PageHeight};
            EXPECT_EQ(server.AwaitGeometry(window, expected), expected) << "step " << step;
        }
        ASSERT_EQ(server.Run("xdotool mouseup 1").Status, 0);
        at = TGeometry{pointerX - drag.GrabX, pointerY - drag.GrabY, PageWidth, PageHeight};
    }
    EXPECT_TRUE(WaitUntil([&] { return ScreenShows(server, Rendered(0), at.X, at.Y); }, Patience))
        << "the page is not shown where the window was dragged to";
}

INSTANTIATE_TEST_SUITE_P(Desktops, DraggedWindow, ::testing::Values(false, true),
                         [](const auto& test) { return std::string(test.param ? "openbox" : "bare"); });

struct TOutsideClose {
    const char* Command;  // run with the window id appended
    bool WindowManager;
};

std::ostream& operator<<(std::ostream& out, const TOutsideClose& c) {
    return out << c.Command << (c.WindowManager ? " under openbox" : " bare");
}

class ClosedFromOutside : public ReaderOnADesktop, public ::testing::WithParamInterface<TOutsideClose> {};

// The program ends as after a close: the window's BeforeDestroy runs and
// keeps the page being read, the status is 0 and nothing is printed. The
// close comes right after the second turn, sooner than the reader keeps a
// page on its own (the first turn it keeps at once).
TEST_P(ClosedFromOutside, EndsTheReaderAsACloseDoes) {
    TXServer server;
    ASSERT_TRUE(server.Ready());
    TOpened opened = Open(server, PlainBook(), GetParam().WindowManager);
    const std::string window = opened.Window;
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(AwaitPage(server, window, 0));
    for (int page = 1; page <= 2; ++page) {
        ASSERT_EQ(server.Run("xdotool windowfocus --sync " + window + " key Down").Status, 0);
        ASSERT_TRUE(AwaitPage(server, window, page));
    }
    server.Run(std::string(GetParam().Command) + " " + window);
    EXPECT_EQ(opened.Reader->Wait(Patience), 0);
    EXPECT_EQ(opened.Reader->Err(), "");
    EXPECT_EQ(RememberedPage(), "2");
}

INSTANTIATE_TEST_SUITE_P(Ways, ClosedFromOutside,
                         ::testing::Values(TOutsideClose{"xdotool windowclose", false}, TOutsideClose{"xdotool windowclose", true},
                                           TOutsideClose{"xkill -id", false}, TOutsideClose{"xkill -id", true}),
                         [](const auto& test) {
                             return std::string(test.param.Command[1] == 'd' ? "windowclose" : "xkill") +
                                    (test.param.WindowManager ? "_openbox" : "_bare");
                         });

TEST_F(ReaderOnADesktop, StaysBorderlessWhenAWindowManagerStartsLaterOrIsReplaced) {
    TXServer server;
    ASSERT_TRUE(server.Ready());
    TOpened opened = Open(server, PlainBook());
    const std::string window = opened.Window;
    ASSERT_FALSE(window.empty());
    const std::optional<TGeometry> before = AwaitPage(server, window, 0);
    ASSERT_TRUE(before);
    ASSERT_TRUE(server.StartWindowManager());
    std::optional<std::string> frame;
    EXPECT_TRUE(WaitUntil([&] { return bool(frame = server.FrameExtents(window)); }, Patience)) << "openbox never managed the window";
    EXPECT_EQ(frame.value_or(""), "0, 0, 0, 0") << "the window got a frame";
    EXPECT_EQ(AwaitPage(server, window, 0), before) << "the window moved or the page is not shown";

    // A window manager that replaces this one finds the window borderless too.
    ASSERT_EQ(server.Run("xprop -id " + window + " -remove _NET_FRAME_EXTENTS").Status, 0);
    ASSERT_TRUE(server.ReplaceWindowManager());
    EXPECT_TRUE(WaitUntil([&] { return bool(frame = server.FrameExtents(window)); }, Patience))
        << "the new window manager never managed the window";
    EXPECT_EQ(frame.value_or(""), "0, 0, 0, 0") << "the window got a frame from the new window manager";
    EXPECT_EQ(AwaitPage(server, window, 0), before) << "the window moved or the page is not shown";
}

// The next-page corner fades in over the page, stays over the page a turn
// brings, and goes when the pointer leaves it. Each move within the corner
// shows it afresh, so that a slow screen still sees it before it fades out.
TEST_F(ReaderOnADesktop, TheHoveredCornerShowsOverThePageAcrossATurnAndGoesWithThePointer) {
    constexpr int NextCornerGroup = 2;
    TXServer server;
    ASSERT_TRUE(server.Ready());
    TOpened opened = Open(server, PlainBook());
    const std::string window = opened.Window;
    ASSERT_FALSE(window.empty());
    const std::optional<TGeometry> at = AwaitPage(server, window, 0);
    ASSERT_TRUE(at);
    auto pointTo = [&](int32_t x, int32_t y) {
        ASSERT_EQ(server.Run("xdotool mousemove " + std::to_string(at->X + x) + " " + std::to_string(at->Y + y)).Status, 0);
    };
    auto awaitShown = [&](const TPngImage& picture) {
        return WaitUntil([&] { return ScreenShows(server, picture, at->X, at->Y); }, Patience);
    };
    pointTo(PageWidth - 10, PageHeight - 10);
    EXPECT_TRUE(awaitShown(Rendered(0, NextCornerGroup))) << "the corner is not shown over the first page";
    ASSERT_EQ(server.Run("xdotool windowfocus --sync " + window + " key Down").Status, 0);
    pointTo(PageWidth - 11, PageHeight - 10);
    EXPECT_TRUE(awaitShown(Rendered(1, NextCornerGroup))) << "the corner is not shown over the page the turn brought";
    pointTo(PageWidth / 2, PageHeight / 2);
    EXPECT_TRUE(awaitShown(Rendered(1))) << "the corner stayed after the pointer left it";
    EXPECT_EQ(server.Geometry(window), at);
}

TEST_F(ReaderOnADesktop, APageOpeningOnAnAnchorReferenceShowsAndTheReaderEndsCleanly) {
    TXServer server;
    ASSERT_TRUE(server.Ready());
    TOpened opened = Open(server, AnchorFirstBook());
    const std::string window = opened.Window;
    ASSERT_FALSE(window.empty());
    EXPECT_TRUE(AwaitPage(server, window, 0));
    server.Run("xdotool windowfocus --sync " + window + " key F4");
    EXPECT_EQ(opened.Reader->Wait(Patience), 0);
    EXPECT_EQ(opened.Reader->Err(), "");
}

}  // namespace
}  // namespace desktop_test
