/*
 * Drives a real reader window on the headless platform and checks what it does with links, keys,
 * dragging, painting and damaged books. A typical test opens a book built in memory, queues mouse
 * and key steps, then calls RunScript, which works them off in order; until then nothing queued
 * has happened. Checks wrapped in hl::Call are steps of the script too and see the state between
 * two inputs, while checks after RunScript see the end state. The global PageSurface and the
 * headless world outlive a window, so tests that loop over several cases call Restart before
 * opening the next one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/BookError.h"
#include "book/anchorz.h"
#include "graphics/surfaces.h"
#include "platform/backend.h"
#include "reader/reader_session.h"

namespace reader_test {
namespace {

constexpr uint16_t PlainStyle = FirstBookStyle;
// SinglePageBook and SpreadBook define one style, numbered 5, so the first style appended to them
// is number 6.
constexpr uint16_t FirstLinkStyle = FirstBookStyle + 1;

// A book whose page `from` starts with a link in style FirstLinkStyle + k for
// each given link text.
TBookDescription WithLinks(TBookDescription book, const std::vector<std::pair<int, std::string>>& links) {
    // Works only on a book that holds exactly one style on entry, since the number given to the
    // page text must match the position of the style just pushed. With links on pages 0, 2 and 4,
    // styles 6, 7 and 8 are added and used there. The page's own text is replaced, so a second
    // link for the same page would displace the first.
    for (size_t k = 0; k < links.size(); ++k) {
        book.Styles.push_back(TextStyle(links[k].second));
        book.Pages[size_t(links[k].first)] = TextPage("Go there", uint16_t(FirstLinkStyle + k));
    }
    return book;
}

// ---- Links and the back list

class Links : public ReaderSession {};

// A press over a link must neither follow it nor begin a drag: the pointer moves away with the
// button down and the window stays where it is.
TEST_F(Links, FollowOnReleaseOverTheLinkOnly) {
    TBookDescription book = WithLinks(SinglePageBook(5), {{0, "#target"}});
    book.Anchors = {{"target", 3}};
    TLeafkit& reader = Open(book);
    // Without a link on the page, value() throws and the test fails here instead of clicking at
    // some arbitrary place.
    const plat::TPoint link = FirstLinkCell().value();
    const plat::TRect before = Rect();

    hl::MoveMouseTo(reader.Handle, link.X, link.Y);
    hl::Press();
    hl::Call([&] { EXPECT_EQ(reader.Book->CurrentPage(), 0) << "a press does not follow"; });
    // The page's single line of text is 20 high and starts at the top margin of 20, so y = 150 is
    // well below the link.
    hl::MoveMouseTo(reader.Handle, link.X, 150);
    hl::Release();
    RunScript();
    EXPECT_EQ(reader.Book->CurrentPage(), 0) << "released beside the link";
    EXPECT_FALSE(reader.Drag.Dragging);
    EXPECT_EQ(Rect().Left, before.Left);
    EXPECT_EQ(Rect().Top, before.Top);

    hl::MoveMouseTo(reader.Handle, link.X, link.Y);
    hl::Click();
    RunScript();
    EXPECT_EQ(reader.Book->CurrentPage(), 3);
    // The back list keeps the page that was left, not the page that was reached.
    EXPECT_EQ(reader.BackList, std::vector<int32_t>{0});
}

// With pairing from page 1 on, the spreads are 1-2, 3-4 and 5-6. Page 4 is the right half of 3-4,
// so the jump has to make 3 the current page. The back list still records 0, and Backspace removes
// that entry as it returns.
TEST_F(Links, AnchorOnTheRightPageOfASpreadLandsOnItsLeftPageAndBackspaceReturns) {
    TBookDescription book = WithLinks(SpreadBook(8), {{0, "#right"}});
    book.Anchors = {{"left", 1}, {"right", 4}};
    TLeafkit& reader = Open(book);
    const plat::TPoint link = FirstLinkCell().value();

    hl::MoveMouseTo(reader.Handle, link.X, link.Y);
    hl::Click();
    hl::Call([&] { EXPECT_EQ(reader.Book->CurrentPage(), 3); });
    hl::Key(plat::KeyBackspace);
    RunScript();
    EXPECT_EQ(reader.Book->CurrentPage(), 0);
    EXPECT_TRUE(reader.BackList.empty());
}

// Rounding down to a left page applies to paired pages alone. With pairing from page 3 on, pages 0
// to 2 stand alone, so anchor 2 lands on 2; the spreads are 3-4 and 5-6, so anchor 4 lands on 3
// and anchor 5 on 5.
TEST_F(Links, PagesShownAloneAreReachedExactly) {
    struct TCase {
        TBookDescription Book;
        int32_t Anchor, Lands;
    };
    TBookDescription lateSpread = SpreadBook(8);
    lateSpread.Header.FirstPairedPage = 3;
    const TCase cases[] = {{SinglePageBook(8), 3, 3}, {SinglePageBook(8), 4, 4}, {lateSpread, 2, 2},
                           {lateSpread, 4, 3}, {lateSpread, 5, 5}, {SpreadBook(8), 0, 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "anchor on page " << c.Anchor);
        Restart();
        TBookDescription book = c.Book;
        book.Styles.push_back(TextStyle("#there"));
        book.Anchors = {{"there", c.Anchor}};
        TLeafkit& reader = Open(book);
        // Starts away from every target, so that the case with anchor 0 cannot pass merely because
        // a book opens on page 0.
        reader.Book->GoToPage(7);
        // FollowLink is called directly, so the item needs no place on a page; its style number is
        // enough to find the link text pushed above.
        TViewItem link;
        link.Style = FirstLinkStyle;
        reader.FollowLink(link);
        EXPECT_EQ(reader.Book->CurrentPage(), c.Lands);
    }
}

// Pages 0, 2 and 4 begin with the same linked text in the same place, so the pointer can stay put
// for all three clicks. The jumps record 0, 2 and 4, and Backspace takes them off from the end: 4,
// 2, 0. The fourth finds the list empty and leaves page 0 showing.
TEST_F(Links, ThreeJumpsWalkBackInReverseOrderAndAFourthBackspaceDoesNothing) {
    TBookDescription book = WithLinks(SinglePageBook(8), {{0, "#a"}, {2, "#b"}, {4, "#c"}});
    book.Anchors = {{"a", 2}, {"b", 4}, {"c", 6}};
    TLeafkit& reader = Open(book);
    const plat::TPoint link = FirstLinkCell().value();

    std::vector<int32_t> seen;
    auto note = [&] { seen.push_back(reader.Book->CurrentPage()); };
    hl::MoveMouseTo(reader.Handle, link.X, link.Y);
    for (int jump = 0; jump < 3; ++jump) {
        hl::Click();
        hl::Call(note);
    }
    for (int back = 0; back < 4; ++back) {
        hl::Key(plat::KeyBackspace);
        hl::Call(note);
    }
    RunScript();
    EXPECT_EQ(seen, (std::vector<int32_t>{2, 4, 6, 4, 2, 0, 0}));
}

TEST_F(Links, UnknownAnchorsAndEmptyLinksChangeNothing) {
    TBookDescription book = WithLinks(SinglePageBook(3), {{0, "#Target"}});
    book.Anchors = {{"target", 2}};
    TLeafkit& reader = Open(book);
    const plat::TPoint link = FirstLinkCell().value();
    hl::MoveMouseTo(reader.Handle, link.X, link.Y);
    hl::Click();
    RunScript();
    EXPECT_EQ(reader.Book->CurrentPage(), 0) << "anchor names are case-sensitive";
    // A failed lookup must not leave an entry behind, or the next Backspace would appear to do
    // nothing. Nor may the reference be handed to the desktop as if it were an external link.
    EXPECT_TRUE(reader.BackList.empty());
    EXPECT_TRUE(hl::OpenedLinks().empty());
}

// Style 4 lies below FirstBookStyle, so it is none of the book's own styles and has no link text
// there. Code is the zero-based position in Anchors: 1 picks "second" on page 5, and 2 is one past
// the end.
TEST_F(Links, AnAnchorReferenceGoesToItsAnchorWhateverItsStyleSays) {
    TBookDescription book = SinglePageBook(6);
    book.Anchors = {{"first", 1}, {"second", 5}};
    TLeafkit& reader = Open(book);
    TViewItem reference;
    reference.Style = 4;
    reference.Code = 1;
    reader.FollowLink(reference);
    EXPECT_EQ(reader.Book->CurrentPage(), 5);
    reference.Code = 2;  // no such anchor
    reader.FollowLink(reference);
    EXPECT_EQ(reader.Book->CurrentPage(), 5);
    // One entry for two calls: the reference without an anchor changed neither the page nor the
    // back list.
    EXPECT_EQ(reader.BackList, std::vector<int32_t>{0});
}

// A space inside a link is accepted and the text is passed on unchanged. A leading dash, a line
// break or the control character 0x7f causes the link to be refused. In both outcomes the book
// stays on its page.
TEST_F(Links, ExternalLinksGoToTheDesktopUnlessUnsafe) {
    struct TCase {
        std::string Link;
        bool Opened;
    };
    const TCase cases[] = {{"https://example.org/a b", true}, {"-x", false}, {"https://example.org/\nrm", false},
                           {"mailto:\x7f", false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Link);
        // The expected list holds this case's link or nothing, so links opened by an earlier case
        // must be gone.
        Restart();
        TLeafkit& reader = Open(WithLinks(SinglePageBook(2), {{0, c.Link}}));
        const plat::TPoint link = FirstLinkCell().value();
        hl::MoveMouseTo(reader.Handle, link.X, link.Y);
        hl::Click();
        RunScript();
        EXPECT_EQ(hl::OpenedLinks(), c.Opened ? std::vector<std::string>{c.Link} : std::vector<std::string>{});
        EXPECT_EQ(reader.Book->CurrentPage(), 0);
    }
}

// The book has no anchor called "nowhere", so the hand depends on a link being under the pointer,
// not on its target existing.
TEST_F(Links, TheCursorIsAHandOverALinkOnly) {
    TLeafkit& reader = Open(WithLinks(SinglePageBook(2), {{0, "#nowhere"}}));
    const plat::TPoint link = FirstLinkCell().value();
    hl::MoveMouseTo(reader.Handle, link.X, link.Y);
    hl::Call([] { EXPECT_EQ(hl::CurrentCursor(), plat::TCursor::Hand); });
    hl::MoveMouseTo(reader.Handle, link.X, 150);
    RunScript();
    EXPECT_EQ(hl::CurrentCursor(), plat::TCursor::Arrow);
}

// ---- Keys and closing

class Keys : public ReaderSession {};

// The session's clock starts at 100000, so the first Space turns at once. The second comes at
// 109999 and is ignored; the third, at 110000, is exactly ten seconds after the turn and counts.
// The ignored press must not restart the wait, or the third would fail too.
TEST_F(Keys, SpaceTurnsAtMostOnePagePerTenSeconds) {
    TLeafkit& reader = Open(SinglePageBook(6));
    std::vector<int32_t> seen;
    auto note = [&] { seen.push_back(reader.Book->CurrentPage()); };
    hl::Key(plat::KeySpace);
    hl::Call(note);
    hl::Wait(9999);
    hl::Key(plat::KeySpace);
    hl::Call(note);
    hl::Wait(1);
    hl::Key(plat::KeySpace);
    hl::Call(note);
    RunScript();
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 1, 2}));
}

TEST_F(Keys, TheFirstSpaceWaitsForTheTickCountToReachTenSeconds) {
    // Replaces the world made by SetUp with one whose clock starts at zero. Before any turn the
    // ten seconds count from tick 0, so Space is ignored at 9999 and accepted at 10000.
    Restart(0);
    TLeafkit& reader = Open(SinglePageBook(3));
    hl::Wait(9999);
    hl::Key(plat::KeySpace);
    hl::Call([&] { EXPECT_EQ(reader.Book->CurrentPage(), 0); });
    hl::Wait(1);
    hl::Key(plat::KeySpace);
    RunScript();
    EXPECT_EQ(reader.Book->CurrentPage(), 1);
}

// Down and Enter go forward and Up goes back, giving 1, 2, 1. Right and PageDown leave the page
// alone, and so does letting go of Down, which must not count as a second press.
TEST_F(Keys, PageKeysTurnPagesAndReleasesDoNothing) {
    TLeafkit& reader = Open(SinglePageBook(6));
    std::vector<int32_t> seen;
    auto note = [&] { seen.push_back(reader.Book->CurrentPage()); };
    for (uint32_t key : {plat::KeyDown, plat::KeyEnter, plat::KeyUp, plat::KeyRight, plat::KeyPageDown}) {
        hl::Key(key);
        hl::Call(note);
    }
    hl::KeyUp(plat::KeyDown);
    hl::Call(note);
    RunScript();
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 1, 1, 1, 1}));
}

TEST_F(Keys, EscapeMinimisesAndLeavesTheControlsIdle) {
    TLeafkit& reader = Open(SinglePageBook(2));
    // Poses a fade in progress, with values unlike the idle ones, so the checks below show that
    // Escape itself reset them.
    reader.Fade.FadeCount = 3;
    reader.Fade.FadeAlpha = 50;
    hl::Key(plat::KeyEscape);
    RunScript();
    EXPECT_TRUE(hl::State(reader.Handle).Minimised);
    EXPECT_EQ(reader.Fade.FadeCount, 0xFFFF);
    EXPECT_EQ(reader.Fade.FadeAlpha, 0);
}

TEST_F(Keys, F4AndTheCloseCommandEndTheLoop) {
    for (bool byKey : {true, false}) {
        SCOPED_TRACE(byKey ? "F4" : "close command");
        Restart();
        TLeafkit& reader = Open(SinglePageBook(3));
        if (byKey)
            hl::Key(plat::KeyF4);
        else
            hl::CloseRequest(reader.Handle);
        // Queued behind the closing step and never reached: it is the one step left in the script,
        // and the page is still 0.
        hl::Key(plat::KeyDown);
        // False means that Run returned by itself; a script that runs dry ends in TStall and gives
        // true.
        EXPECT_FALSE(RunScript()) << "the loop ends before the script does";
        EXPECT_EQ(hl::ScriptLength(), 1u);
        EXPECT_TRUE(hl::State(reader.Handle).Exists) << "the window stays until it is released";
        EXPECT_EQ(reader.Book->CurrentPage(), 0);
    }
}

// ---- Width, position and dragging

class Window : public ReaderSession {};

// The headless desktop is 1024 x 768, so its centre is 512, 384, and half the book's size is taken
// off each way.
TEST_F(Window, IsCentredAndBorderlessWithTheTitleInItsCaption) {
    TLeafkit& reader = Open(SinglePageBook(2));
    const hl::TWindowState state = hl::State(reader.Handle);
    EXPECT_EQ(state.Rect.Left, 512 - 150);
    EXPECT_EQ(state.Rect.Top, 384 - 100);
    EXPECT_EQ(state.Rect.Right - state.Rect.Left, 300);
    EXPECT_EQ(state.Rect.Bottom - state.Rect.Top, 200);
    EXPECT_TRUE(state.Borderless);
    EXPECT_EQ(state.Caption, "Single - leafKit");
}

// The position is worked out for the full 600-pixel spread, whose left edge is 212, although the
// cover shows just 300 pixels of it. On widening, the left edge can then stay put while the right
// one moves from 512 to 812.
TEST_F(Window, ASpreadOpenedOnTheCoverIsHalfWideAndWidensToTheRight) {
    TLeafkit& reader = Open(SpreadBook(6));
    plat::TRect rect = Rect();
    EXPECT_EQ(rect.Left, 512 - 300) << "the left edge of the centred spread";
    EXPECT_EQ(rect.Right - rect.Left, 300);
    EXPECT_EQ(reader.ViewWidth, 300);
    EXPECT_EQ(reader.Surface->Width, 300);
    EXPECT_EQ(reader.HitMap->Width, 300);

    hl::Key(plat::KeyDown);
    RunScript();
    rect = Rect();
    EXPECT_EQ(reader.Book->CurrentPage(), 1);
    EXPECT_EQ(rect.Left, 212);
    EXPECT_EQ(rect.Right - rect.Left, 600);
    EXPECT_EQ(reader.Surface->Width, 600);
    EXPECT_EQ(reader.Display, nullptr) << "no group hovered, no display";
    EXPECT_EQ(reader.Background.Width, 600);
    EXPECT_EQ(reader.HitMap->Width, 600);
    // PageSurface and its ItemMap are plain pointers to objects the reader owns. They must name
    // the current ones after a change of width, or drawing would go to a surface of the wrong size
    // or one already freed.
    EXPECT_EQ(PageSurface, reader.Surface.get());
    EXPECT_EQ(PageSurface->ItemMap, reader.HitMap.get());
    EXPECT_EQ(hl::Shown(reader.Handle).Width, 600);
}

// Each axis is mapped on its own, so a bad x leaves a good y untouched. The window is 300 x 200:
// 300 and 200 are the first values outside, 299 and 199 the last inside.
TEST_F(Window, MappedPositionsOutsideTheWindowBecomeZero) {
    TLeafkit& reader = Open(SinglePageBook(1));
    struct TCase {
        int32_t X, Y, MappedX, MappedY;
    };
    const TCase cases[] = {{65535, 10, 0, 10}, {10, 200, 10, 0}, {300, 65535, 0, 0}, {299, 199, 299, 199}};
    for (const TCase& c : cases) {
        int32_t x = c.X, y = c.Y;
        reader.MapPoint(x, y);
        EXPECT_EQ(x, c.MappedX);
        EXPECT_EQ(y, c.MappedY);
    }
}

TEST_F(Window, ADragKeepsTheGrabbedPointUnderTheCursorUntilRelease) {
    TLeafkit& reader = Open(SinglePageBook(1));
    const plat::TRect start = Rect();
    hl::MoveMouseTo(reader.Handle, 50, 60);
    hl::Press();
    hl::Call([&] { EXPECT_EQ(plat::CaptureWindow(), reader.Handle); });
    // The pointer ends 30 pixels left of the window, where the event's x no longer tells how far
    // it went. The window must still move by exactly -80 and +20.
    hl::MoveMouse(start.Left + 50 - 80, start.Top + 60 + 20);  // left of the window: x arrives as 65535
    hl::Call([&] {
        EXPECT_EQ(Rect().Left, start.Left - 80);
        EXPECT_EQ(Rect().Top, start.Top + 20);
    });
    hl::Release();
    // With the button up, this move must leave the window where the drag put it.
    hl::MoveMouse(start.Left + 200, start.Top + 100);
    RunScript();
    EXPECT_FALSE(reader.Drag.Dragging);
    EXPECT_EQ(plat::CaptureWindow(), 0u);
    EXPECT_EQ(Rect().Left, start.Left - 80);
    EXPECT_EQ(Rect().Top, start.Top + 20);
}

// A release and the next press reach the reader together (a quick second
// drag on a busy desktop): the capture the release gave up is lost before the
// press takes it again, and the second drag follows the pointer.
TEST_F(Window, ADragStartedRightAfterAReleaseFollowsThePointer) {
    TLeafkit& reader = Open(SinglePageBook(1));
    const plat::TRect start = Rect();
    hl::MoveMouseTo(reader.Handle, 50, 60);
    hl::Press();
    // Both events are posted from a single callback, so the press is already waiting when the
    // reader handles the release.
    hl::Call([&] {
        for (plat::TEventKind kind : {plat::TEventKind::ButtonUp, plat::TEventKind::ButtonDown})
            plat::front::Post(plat::TEvent{.Kind = kind, .Window = reader.Handle, .X = 50, .Y = 60});
    });
    hl::MoveMouse(start.Left + 50 + 30, start.Top + 60 + 10);
    RunScript();
    // No release follows the second press, so the drag is still under way when the script ends.
    EXPECT_TRUE(reader.Drag.Dragging);
    EXPECT_EQ(plat::CaptureWindow(), reader.Handle);
    EXPECT_EQ(Rect().Left, start.Left + 30);
    EXPECT_EQ(Rect().Top, start.Top + 10);
}

// Neither case sends a button release, so the reader has to end the drag on the loss alone.
TEST_F(Window, LosingActivationOrCaptureDuringADragEndsIt) {
    for (bool byActivation : {true, false}) {
        SCOPED_TRACE(byActivation ? "another application activated" : "another window took the capture");
        Restart();
        TLeafkit& reader = Open(SinglePageBook(1));
        const plat::TRect start = Rect();
        hl::MoveMouseTo(reader.Handle, 50, 60);
        hl::Press();
        hl::Call([&] { EXPECT_TRUE(reader.Drag.Dragging); });
        if (byActivation)
            hl::ActivateOther();
        else
            hl::Call([] { plat::SetCapture(plat::CreateWindow(0, 0, 10, 10)); });
        // A drag still alive would carry the window 100 right and 60 down from its start.
        hl::MoveMouse(start.Left + 150, start.Top + 120);
        RunScript();
        EXPECT_FALSE(reader.Drag.Dragging);
        EXPECT_EQ(Rect().Left, start.Left);
        EXPECT_EQ(Rect().Top, start.Top);
    }
}

TEST_F(Window, ReleasingTheReaderLetsGoOfThePageSurfaceAndTheWindow) {
    Open(SinglePageBook(1));
    // Makes sure the pointer was set beforehand, so that finding it null after Close means
    // something.
    ASSERT_NE(PageSurface, nullptr);
    Close();
    EXPECT_EQ(PageSurface, nullptr);
    EXPECT_TRUE(hl::Windows().empty());
}

TEST_F(Window, AReleaseOverALinkThatAppearedDuringTheDragEndsIt) {
    TLeafkit& reader = Open(WithLinks(SinglePageBook(3), {{1, "#nowhere"}}));
    // Visits page 1 just to learn where its link lies, then returns to page 0, which has no item
    // at that spot. The press there therefore begins a drag and not a click on a link.
    reader.Book->GoToPage(1);
    const plat::TPoint link = FirstLinkCell().value();
    reader.Book->GoToPage(0);
    ASSERT_EQ(reader.HitMap->ItemAt(link.X, link.Y), nullptr);
    const plat::TRect start = Rect();
    hl::MoveMouseTo(reader.Handle, link.X, link.Y);
    hl::Press();
    // Turns the page while the button is held, which brings the link under a pointer that has not
    // moved. The release must still end the drag and give up the capture.
    hl::Key(plat::KeyDown);
    hl::Release();
    hl::MoveMouse(start.Left + 5, start.Top + 5);
    RunScript();
    EXPECT_EQ(reader.Book->CurrentPage(), 1);
    EXPECT_FALSE(reader.Drag.Dragging);
    EXPECT_EQ(plat::CaptureWindow(), 0u);
    EXPECT_EQ(Rect().Left, start.Left);
    EXPECT_EQ(Rect().Top, start.Top);
}

// ---- What the window shows

class Pictures : public ReaderSession {
protected:
    // Any steps queued before the call are run as well, so a test can queue a key and then ask for
    // the resulting picture.
    const hl::TShownImage& Shown() {
        RunScript();  // the paint that showing the window asks for
        return hl::Shown(Reader->Handle);
    }

    // The frame is one pixel wide: the outermost rows and columns are black, and the pixels
    // diagonally inside two opposite corners already have the inner colour. A failed ASSERT leaves
    // this helper, not the test that called it.
    static void ExpectFrame(const hl::TShownImage& image, uint32_t inside) {
        for (int32_t x = 0; x < image.Width; ++x) {
            ASSERT_EQ(image.At(x, 0), 0u) << x;
            ASSERT_EQ(image.At(x, image.Height - 1), 0u) << x;
        }
        for (int32_t y = 0; y < image.Height; ++y) {
            ASSERT_EQ(image.At(0, y), 0u) << y;
            ASSERT_EQ(image.At(image.Width - 1, y), 0u) << y;
        }
        EXPECT_EQ(image.At(1, 1), inside);
        EXPECT_EQ(image.At(image.Width - 2, image.Height - 2), inside);
    }
};

TEST_F(Pictures, APlainBookShowsWhiteInABlackFrame) {
    TBookDescription book = SinglePageBook(1);
    book.Pages[0] = {};
    Open(book);
    const hl::TShownImage& image = Shown();
    ASSERT_EQ(image.Width, 300);
    ASSERT_EQ(image.Height, 200);
    ExpectFrame(image, 0xFFFFFF);
    for (int32_t y = 1; y < image.Height - 1; ++y)
        for (int32_t x = 1; x < image.Width - 1; ++x) ASSERT_EQ(image.At(x, y), 0xFFFFFFu) << x << "," << y;
}

// The count is compared with its value after the first paint, not with a fixed number. A Paint
// with nothing new adds no transfer; one after InvalidateWindow adds one and clears the request;
// NextPage adds the next without waiting for the loop.
TEST_F(Pictures, APaintTransfersOnlyWhenThePageChangedOrTheWindowAsksForIt) {
    TLeafkit& reader = Open(SinglePageBook(2));
    RunScript();
    const uint32_t shown = hl::State(reader.Handle).Presents;
    reader.Paint();
    EXPECT_EQ(hl::State(reader.Handle).Presents, shown);
    plat::InvalidateWindow(reader.Handle);
    reader.Paint();
    EXPECT_EQ(hl::State(reader.Handle).Presents, shown + 1);
    EXPECT_FALSE(plat::NeedsPaint(reader.Handle));
    reader.Book->NextPage();
    EXPECT_EQ(hl::State(reader.Handle).Presents, shown + 2) << "a page change paints at once";
}

TEST_F(Pictures, TheFoldLineIsTwoPixelsInTheMiddleOfAPairedSpreadOnly) {
    TBookDescription book = SpreadBook(4);
    for (auto& page : book.Pages) page = {};
    book.Header.FoldLine = 1;
    book.Header.FoldLineColour = 0x123456;
    TLeafkit& reader = Open(book);
    // Column 149 is next to the middle of the 300-pixel cover, where a line placed by the window's
    // current width would fall.
    EXPECT_EQ(Shown().At(149, 100), 0xFFFFFFu) << "no fold on the cover";

    hl::Key(plat::KeyDown);
    const hl::TShownImage& image = Shown();
    ExpectFrame(image, 0xFFFFFF);
    // On the 600-pixel spread the two middle columns are 299 and 300. Rows 0 and 199 are left out
    // because the frame covers them.
    for (int32_t y = 1; y < 199; ++y) {
        ASSERT_EQ(image.At(299, y), 0x123456u) << y;
        ASSERT_EQ(image.At(300, y), 0x123456u) << y;
    }
    EXPECT_EQ(image.At(298, 100), 0xFFFFFFu);
    EXPECT_EQ(image.At(301, 100), 0xFFFFFFu);

    // Changes the open book's header, so Render has to read the setting afresh and show the result
    // without a page turn.
    reader.Book->Header.FoldLine = 0;
    reader.Render();
    EXPECT_EQ(hl::Shown(reader.Handle).At(299, 100), 0xFFFFFFu);
}

// Neither side of the 7 x 5 tile divides the page evenly, so mirroring differs from tiling
// straight on: column 599 must match column 0, whereas plain tiling would put tile column 599 % 7
// = 4 there. The 35 pixels have distinct colours, so a shift or a swapped axis shows up.
TEST_F(Pictures, TheBackgroundIsTiledAndMirroredOnTheRightPage) {
    TImageDescription tile{7, 5, 0, 0, {}};
    for (uint32_t i = 0; i < 35; ++i) tile.Pixels.push_back(0x010203 * (i + 1));
    TBookDescription book = SpreadBook(4);
    for (auto& page : book.Pages) page = {};
    book.Images = {tile};
    book.Header.BackgroundImage = 0;
    TLeafkit& reader = Open(book);
    hl::Key(plat::KeyDown);
    RunScript();
    // The clean background has no frame, so it can be compared right from column 0; the shown
    // picture is sampled at 10, 10, inside the frame.
    const TCleanPage& background = reader.Background;
    auto tiled = [&](int32_t x, int32_t y) { return tile.Pixels[size_t((y % 5) * 7 + x % 7)]; };
    // Steps of 3 and 2 share no factor with 5 and 7, so the samples still reach every pixel of the
    // tile.
    for (int32_t y = 0; y < 200; y += 3)
        for (int32_t x = 0; x < 300; x += 2) {
            ASSERT_EQ(background.PixelAt(x, y), tiled(x, y)) << x << "," << y;
            ASSERT_EQ(background.PixelAt(599 - x, y), tiled(x, y)) << x << "," << y;
        }
    EXPECT_EQ(hl::Shown(reader.Handle).At(10, 10), tiled(10, 10));
}

TEST_F(Pictures, ABrokenBackgroundIndexShowsWhite) {
    TBookDescription book = SinglePageBook(1);
    book.Pages[0] = {};
    // The book has no images at all, so the index points past the end of an empty list; the reader
    // must fall back to white and still open.
    book.Header.BackgroundImage = 3;
    Open(book);
    ExpectFrame(Shown(), 0xFFFFFF);
}

// Digit images 3 wide and 5 high, digit d in colour 0x101010 * (d + 1).
TBookDescription NumberedBook(TBookDescription book) {
    // The images go in from digit 0 up, and the base below is 0, so the book passed in must have
    // no images yet. The colours run from 0x101010 to 0xA0A0A0, distinct from each other and from
    // the black frame and the white page.
    for (uint32_t d = 0; d < 10; ++d)
        book.Images.push_back({3, 5, 5, 0, std::vector<uint32_t>(15, 0x101010 * (d + 1))});
    book.Header.DigitImageBase = 0;
    // Empties the pages so that text cannot add pixels of its own to the columns being searched.
    for (auto& page : book.Pages) page = {};
    return book;
}

// Columns of the row that show the colour.
std::vector<int32_t> ColumnsOf(const TXif& image, int32_t y, TPixel colour) {
    std::vector<int32_t> columns;
    for (int32_t x = 0; x < image.Width; ++x)
        if (image.GetPixel(x, y) == colour) columns.push_back(x);
    return columns;
}

TEST_F(Pictures, PageNumbersAreTheIndexInDigitImagesCentredInTheBottomMargin) {
    TLeafkit& reader = Open(NumberedBook(SinglePageBook(14)));
    const TPixel one = 0x202020, two = 0x303030;
    // 200 - 15 - 5 = 180, so the digits fill rows 180 to 184 and the rows on either side must be
    // free of them.
    const int32_t top = 200 - 30 / 2 - 5;  // the digits' tops: their ascent above the line
    reader.Book->GoToPage(1);
    EXPECT_TRUE(ColumnsOf(*reader.Surface, top, two).empty()) << "nothing before page 2";
    reader.Book->GoToPage(12);
    // Two digits of 3 pixels make 6, so the number starts at column 147: the 1 covers 147 to 149
    // and the 2 covers 150 to 152.
    const int32_t left = (300 - 6) / 2;
    EXPECT_EQ(ColumnsOf(*reader.Surface, top, one), (std::vector<int32_t>{left, left + 1, left + 2}));
    EXPECT_EQ(ColumnsOf(*reader.Surface, top + 4, two), (std::vector<int32_t>{left + 3, left + 4, left + 5}));
    EXPECT_TRUE(ColumnsOf(*reader.Surface, top - 1, one).empty());
    EXPECT_TRUE(ColumnsOf(*reader.Surface, top + 5, one).empty());
}

TEST_F(Pictures, ASpreadNumbersBothPagesAndTheCoverNone) {
    TLeafkit& reader = Open(NumberedBook(SpreadBook(8)));
    const int32_t top = 200 - 30 / 2 - 5;
    const TPixel three = 0x404040, four = 0x505050;
    reader.Book->GoToPage(3);
    // Each number is centred on its own half: (300 - 3) / 2 = 148 on the left page, and 300 more
    // on the right one.
    EXPECT_EQ(ColumnsOf(*reader.Surface, top, three), (std::vector<int32_t>{148, 149, 150}));
    EXPECT_EQ(ColumnsOf(*reader.Surface, top, four), (std::vector<int32_t>{448, 449, 450}));
}

// ---- Damaged books

class DamagedBooks : public ReaderSession {};

TEST_F(DamagedBooks, FailToOpenWithoutLeavingAWindow) {
    std::vector<uint8_t> truncated = WriteBook(SinglePageBook(2));
    truncated.resize(900);
    TBookDescription noWidth = SinglePageBook(1);
    noWidth.Header.Width = 0;
    TBookDescription huge = SinglePageBook(1);
    // At a width of 300 this would take about 3.2e11 pixels, so the size has to be refused before
    // a surface is made for it.
    huge.Header.Height = 1 << 30;
    for (const std::vector<uint8_t>& bytes : {truncated, WriteBook(noWidth), WriteBook(huge)}) {
        // The exception comes out of NewWindow, so the fixture's Reader stays null and Close has
        // nothing to release. Whatever opening had set up by then must already be undone, as the
        // next two checks show.
        EXPECT_THROW(NewWindow<TLeafkit>(MemorySource(bytes)), TBookError);
        EXPECT_TRUE(hl::Windows().empty());
        EXPECT_EQ(PageSurface, nullptr);
    }
}

// Page 0 is current although the book has no page 0. Down and Space must not move past it, and
// painting must give the frame and white paper.
TEST_F(DamagedBooks, ABookWithoutPagesShowsAnEmptyPage) {
    TBookDescription book = SinglePageBook(0);
    TLeafkit& reader = Open(book);
    hl::Key(plat::KeyDown);
    hl::Key(plat::KeySpace);
    // The comma runs the script first, so the picture is taken after both keys.
    const hl::TShownImage& image = (RunScript(), hl::Shown(reader.Handle));
    EXPECT_EQ(image.At(0, 0), 0u);
    EXPECT_EQ(image.At(150, 100), 0xFFFFFFu);
    EXPECT_EQ(reader.Book->CurrentPage(), 0);
}

// Pixels inside the frame that are not white: the page's text.
int32_t InkOf(const TXif& page) {
    // Skips the outermost rows and columns, because the black frame would otherwise count as ink
    // even on an empty page.
    int32_t ink = 0;
    for (int32_t y = 1; y < page.Height - 1; ++y)
        for (int32_t x = 1; x < page.Width - 1; ++x) ink += page.GetPixel(x, y) != 0xFFFFFF;
    return ink;
}

TEST_F(DamagedBooks, ADamagedPageShowsEmptyAndTheBookStaysReadable) {
    TWrittenBook written = WriteBookWithLayout(SinglePageBook(3));
    // Flipping all eight bits is certain to change the byte, whatever the writer put there.
    written.Bytes[size_t(written.BlockOffsets[1]) + 12] ^= 0xFF;  // inside page 1's compressed content
    // Opened by hand because Open takes a description, not finished bytes. Storing the window in
    // Reader lets TearDown close it.
    Reader = NewWindow<TLeafkit>(MemorySource(written.Bytes), TReaderMode::PagesOnly);
    Reader->Show();
    std::vector<int32_t> ink;
    auto note = [&] { ink.push_back(InkOf(*Reader->Surface)); };
    hl::Call(note);
    for (int turn = 0; turn < 2; ++turn) {
        hl::Key(plat::KeyDown);
        hl::Call(note);
    }
    RunScript();
    // Stops the test if a step was lost, before the entries are read by index.
    ASSERT_EQ(ink.size(), 3u);
    EXPECT_GT(ink[0], 0);
    // The damaged page is blank but can still be turned to, and the page after it is read
    // normally.
    EXPECT_EQ(ink[1], 0);
    EXPECT_GT(ink[2], 0);
    EXPECT_EQ(Reader->Book->CurrentPage(), 2);
}

}  // namespace
}  // namespace reader_test
