// The hidden controls of the reader window: where they are, how they fade in
// and out on the 50 ms clock, what they do, and the page slider.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "base/regstuff.h"
#include "graphics/embed.h"
#include "graphics/xifzoom.h"
#include "reader/clicks.h"
#include "reader/reader_session.h"

namespace reader_test {
namespace {

// At this height the slider's track runs from row 55 up to, not including, row 400, so it has 345
// rows. The page numbers the drag tests expect come from dividing those rows by the number of
// pages.
constexpr int32_t kWidth = 680, kHeight = 450, kBottomMargin = 30;
// Ticks waits this long for each step, so the tick numbers in the tests hold only while it equals
// the period of the reader's fade clock.
constexpr uint32_t kTickMs = 50;
constexpr int32_t kIdle = TFadeState::FadeIdle;
constexpr uint16_t kButtons = 1, kNext = 2, kPrevious = 3, kWindow = 4, kSlider = 5;
// The slider's track starts below the close box.
constexpr int32_t kSliderTop = 55;

// Plain pages 680 wide, one page at a time.
TBookDescription ControlsBook(int pages, bool printable = false, int32_t height = kHeight) {
    // The texts start at column 150 and row 120, so a link found by FirstLinkCell does not lie
    // under a button or a corner. Tests that vary the height pass it in, and the track's length
    // follows from it.
    TBookDescription book = SinglePageBook(pages);
    book.Header.Width = kWidth;
    book.Header.Height = height;
    book.Header.BottomMargin = kBottomMargin;
    // The text stands clear of every control.
    book.Header.LeftMargin = 150;
    book.Header.TopMargin = 120;
    book.Header.RightMargin = 40;
    book.Header.PrintEnabled = printable ? 1 : 0;
    return book;
}

// The first row below the track: 450 - 30 - 20 = 400. The click strip ends one row above it, while
// the highlight rectangle and the track's frame still include it.
int32_t SliderBottomOf(int32_t height) { return height - kBottomMargin - 20; }

// Every pixel of an image, top-down, without the fourth byte.
std::vector<uint32_t> PixelsOf(const TXif& image) {
    // The fourth byte is masked off so that pictures compare by colour alone, whatever an image
    // keeps there.
    std::vector<uint32_t> pixels;
    pixels.reserve(size_t(image.Width) * size_t(image.Height));
    for (int32_t y = 0; y < image.Height; ++y) {
        const TPixel* row = image.Row(y);
        for (int32_t x = 0; x < image.Width; ++x) pixels.push_back(row[x] & 0xFFFFFF);
    }
    return pixels;
}

// Gives the same form as the overload for TXif, so what the window shows can be compared directly
// with a page or with ExpectedDisplay.
std::vector<uint32_t> PixelsOf(const hl::TShownImage& image) {
    std::vector<uint32_t> pixels;
    for (uint32_t p : image.Pixels) pixels.push_back(p & 0xFFFFFF);
    return pixels;
}

// The page with the hovered group's rectangle of the overlay blended over it,
// worked out pixel by pixel.
std::vector<uint32_t> ExpectedDisplay(const TLeafkit& reader) {
    // An independent model of the blend, kept apart from the reader's own code so that the two can
    // be held against each other. It reads the state at the moment of the call, so it must run at
    // the same point of the script as the picture it is compared with.
    const TXif& page = *reader.Surface;
    std::vector<uint32_t> pixels = PixelsOf(page);
    const TClickRect* r = FindClickRect(reader.Fade.HoverGroup);
    if (reader.Fade.HoverGroup == 0 || !r) return pixels;
    // The weight of the page out of 256, cut to a whole number. Opacity 50 gives 125, leaving 131
    // for the controls; opacity 1 gives 247. Opacity 0 gives 250, so a hovered group that has a
    // rectangle still counts for 6 parts.
    const auto t = uint32_t((100 - reader.Fade.FadeAlpha) * 2.5);
    if (t >= 255) return pixels;
    // Bottom is a row inside the rectangle and Right a column outside it, hence the two different
    // comparisons.
    for (int32_t y = r->Top; y <= r->Bottom; ++y)
        for (int32_t x = r->Left; x < r->Right; ++x) {
            const TPixel o = ControlOverlay.GetPixel(x, y);
            // A zero overlay pixel is see-through and leaves the page as it is. The rectangle may
            // reach past the page, as the corners do in a low window, so those cells are passed
            // over before the page is indexed.
            if (o == 0 || x < 0 || y < 0 || x >= page.Width || y >= page.Height) continue;
            const TPixel d = page.GetPixel(x, y);
            uint32_t blended = 0;
            // Each colour is blended by itself and each product is cut down before the sum. White
            // over white at opacity 50 gives 124 + 130 = 254, not 255; adding first and dividing
            // once would differ by one and break the exact comparisons.
            for (int shift = 0; shift < 24; shift += 8) {
                const uint32_t db = (d >> shift) & 0xFF, ob = (o >> shift) & 0xFF;
                blended |= (db * t / 256 + ob * (256 - t) / 256) << shift;
            }
            pixels[size_t(y) * size_t(page.Width) + size_t(x)] = blended;
        }
    return pixels;
}

// The page with the reader's display over its rectangle, as the reader makes it.
std::vector<uint32_t> PictureOf(const TLeafkit& reader) {
    // Asks the reader for its picture directly, so the composed state can be checked without a
    // paint having reached the window.
    TXif picture(reader.Surface->Width, reader.Surface->Height, false);
    reader.DrawWindowPicture(picture);
    return PixelsOf(picture);
}

// The hovered group's rectangle cut to the page, worked out from its bounds:
// its right edge is the first column past it, its bottom the last row in it.
TPixelRect HoveredRectOf(const TLeafkit& reader) {
    // The result has both edges inside, so a width is Right - Left + 1. The window group, with
    // Left 570 and Right 680, ends at column 679 and is 110 wide. With no hovered group the
    // default rectangle is returned, which ExpectDisplaySized expects to be empty.
    const TClickRect* r = FindClickRect(reader.Fade.HoverGroup);
    if (reader.Fade.HoverGroup == 0 || !r) return {};
    return {std::max(r->Left, 0), std::max(r->Top, 0), std::min(r->Right, reader.Surface->Width) - 1,
            std::min(r->Bottom + 1, reader.Surface->Height) - 1};
}

// Mouse moves, waits, keys and calls made through hl are queued and take effect in RunScript,
// while calls made straight on the reader act at once. A check on a state halfway through a script
// therefore has to sit in hl::Call or in Ticks.
class Controls : public ReaderSession {
protected:
    // Runs `after` following each of n ticks of the fade clock.
    void Ticks(int n, const std::function<void()>& after) {
        // The wait comes before the call, so `after` sees the state the tick has left. Its first
        // run follows tick 1, and a vector filled by it holds tick n at index n - 1.
        for (int i = 0; i < n; ++i) {
            hl::Wait(kTickMs);
            hl::Call(after);
        }
    }

    // Points of the corners' hot areas, well inside them.
    plat::TPoint NextCorner() const { return {Reader->ViewWidth - 10, Reader->Book->Header.Height - 10}; }
    plat::TPoint PreviousCorner() const { return {10, Reader->Book->Header.Height - 10}; }

    // Takes page pixels, unlike hl::MoveMouse, which takes a place on the screen and can thus put
    // the pointer outside the window.
    void MoveTo(plat::TPoint p) { hl::MoveMouseTo(Reader->Handle, p.X, p.Y); }
};

// ---- Where the controls are

TEST_F(Controls, CloseAndMinimiseSitAtTheTopRightWithOneFreeColumnBetween) {
    Open(ControlsBook(3));
    struct TCase {
        int32_t X, Y;
        uint16_t Group;
        uint8_t Id;
    };
    // The cells lie on both sides of each edge: close covers columns 626 to 679, minimise 570 to
    // 624, both rows 0 to 53. Column 625 between them, column 569 and row 54 belong to nothing.
    const TCase cases[] = {{626, 0, kWindow, 1}, {679, 53, kWindow, 1}, {570, 0, kWindow, 2}, {624, 53, kWindow, 2},
                           {625, 10, 0, 0},      {569, 10, 0, 0},       {626, 54, 0, 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.X << ", " << c.Y);
        EXPECT_EQ(ClickGroupAt(c.X, c.Y), c.Group);
        EXPECT_EQ(ClickIdAt(c.X, c.Y), c.Id);
    }
    EXPECT_NE(ControlOverlay.GetPixel(623, 20), 0u) << "the minimise picture covers x 570 to 623";
    // The minimise click box is one column wider than its picture, so column 624 can be clicked
    // but has nothing drawn on it.
    EXPECT_EQ(ControlOverlay.GetPixel(624, 20), 0u);
    EXPECT_EQ(ControlOverlay.GetPixel(626, 20), CloseImage.GetPixel(0, 20));
    const TClickRect* window = FindClickRect(kWindow);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Left, 570);
    EXPECT_EQ(window->Right, 680);
    // The rectangle takes in row 54 although the last row that can be clicked is 53, which makes
    // the highlight 55 rows high.
    EXPECT_EQ(window->Bottom, 54);
}

TEST_F(Controls, BackSitsBelowAboutAndBelowPrintWhenTheBookMayBePrinted) {
    struct TCase {
        bool Printable;
        int32_t BackTop;
    };
    // The Print button takes 23 rows, so Back moves from row 54 to 54 + 23 = 77 when the book may
    // be printed.
    for (const TCase& c : {TCase{false, 54}, TCase{true, 77}}) {
        SCOPED_TRACE(c.Printable ? "printable" : "not printable");
        Restart();
        Open(ControlsBook(3, c.Printable));
        EXPECT_EQ(ClickIdAt(1, 1), 1) << "About";
        EXPECT_EQ(ClickIdAt(104, 53), 1);
        EXPECT_EQ(ClickIdAt(105, 20), 0);
        // The row right below About belongs to Print (2) in a printable book and to Back (4)
        // otherwise.
        EXPECT_EQ(ClickIdAt(1, 54), c.Printable ? 2 : 4);
        EXPECT_EQ(ClickIdAt(1, c.BackTop), 4) << "Back";
        EXPECT_EQ(ClickIdAt(23, c.BackTop + 22), 4);
        EXPECT_EQ(ClickIdAt(1, c.BackTop + 23), 0);
        EXPECT_EQ(ClickGroupAt(1, c.BackTop), kButtons);
        EXPECT_EQ(ControlOverlay.GetPixel(1, c.BackTop), BackImage.GetPixel(0, 0));
        EXPECT_EQ(FindClickRect(kButtons)->Bottom, c.BackTop + 23);
    }
}

TEST_F(Controls, TheCornersAreTrianglesAndTheSliderAStripAtTheRightEdge) {
    Open(ControlsBook(3));
    const int32_t bottom = SliderBottomOf(kHeight);
    struct TCase {
        int32_t X, Y;
        uint16_t Group;
    };
    // The sloping edge is tested 100 rows above the last one, where 30 columns from the side is
    // inside the triangle and 100 columns is outside. The strip of the slider, columns 660 to 679,
    // wins over the next corner where both lie, down to row 399; from row 400 the corner has the
    // cells again.
    const TCase cases[] = {
        {1, kHeight - 1, kPrevious},    {149, kHeight - 1, kPrevious}, {150, kHeight - 1, 0},
        {1, kHeight - 149, kPrevious},  {30, kHeight - 100, kPrevious}, {100, kHeight - 100, 0},
        {678, kHeight - 1, kNext},      {650, kHeight - 100, kNext},  {580, kHeight - 100, 0},
        {670, kHeight - 100, kSlider},  {660, kSliderTop, kSlider},   {679, bottom - 1, kSlider},
        {659, kSliderTop, 0},           {670, bottom, kNext},         {670, kSliderTop - 1, 0},
    };
    for (const TCase& c : cases) EXPECT_EQ(ClickGroupAt(c.X, c.Y), c.Group) << c.X << ", " << c.Y;
    EXPECT_EQ(FindClickRect(kNext)->Top, bottom + 1) << "the next corner's highlight starts below the slider";
    // The corner pictures stand one column in from the side: the left one starts at column 1 and
    // the right one has its column 46 on page column 678. Row 448 shows row 46 of either picture.
    EXPECT_EQ(ControlOverlay.GetPixel(1, kHeight - 2), PrevCornerImage.GetPixel(0, 46));
    EXPECT_EQ(ControlOverlay.GetPixel(678, kHeight - 2), NextCornerImage.GetPixel(46, 46));
    EXPECT_LT(ClickMap.HeldBytes(), size_t(ClickMap.Width) * size_t(ClickMap.Height) / 3)
        << "the click map holds the tiles along the controls, not a byte for every pixel";
}

TEST_F(Controls, AWidthChangeBuildsTheControlsForTheNewWidth) {
    // This book shows its cover alone, 300 wide, and then spreads 600 wide, so one key press
    // changes the width of the window.
    TLeafkit& reader = Open(SpreadBook(8));
    EXPECT_EQ(ClickMap.Width, 300);
    EXPECT_EQ(ClickGroupAt(250, 10), kWindow);
    MoveTo({290, 190});
    // The corner has to be hovered before the turn; without that the checks at the end that the
    // group is forgotten would pass trivially.
    hl::Call([&] { EXPECT_EQ(reader.Fade.HoverGroup, kNext); });
    hl::Key(plat::KeyDown);
    RunScript();
    EXPECT_EQ(reader.ViewWidth, 600);
    EXPECT_EQ(ClickMap.Width, 600);
    EXPECT_EQ(ControlOverlay.Width, 600);
    EXPECT_EQ(ClickGroupAt(250, 10), 0);
    EXPECT_EQ(ClickGroupAt(550, 10), kWindow);
    EXPECT_EQ(ClickGroupAt(590, 190), kNext);
    // The strip is 20 columns wide and follows the right edge: 600 - 20 = 580.
    EXPECT_EQ(reader.Slider.SliderRect.Left, 580);
    EXPECT_EQ(reader.Fade.HoverGroup, 0) << "the hovered group is forgotten with the old controls";
    EXPECT_EQ(reader.Fade.FadeAlpha, 0);
}

// ---- The fade

TEST_F(Controls, MovingOntoTheNextCornerFadesItInHoldsItThenFadesItOut) {
    TLeafkit& reader = Open(ControlsBook(3));
    MoveTo(NextCorner());
    std::vector<double> alpha;
    Ticks(131, [&] { alpha.push_back(reader.Fade.FadeAlpha); });
    RunScript();
    ASSERT_EQ(alpha.size(), 131u);
    // The fade count starts at -10 and goes up by one a tick. While it is below 0 the opacity
    // grows by a tenth of the group's brightness, here 50 / 10 = 5, so tick 9 leaves 45.
    for (int tick = 1; tick <= 9; ++tick) EXPECT_EQ(alpha[size_t(tick - 1)], 5.0 * tick) << "tick " << tick;
    EXPECT_EQ(alpha[9], 45) << "the tenth tick keeps the opacity";
    for (int tick = 11; tick <= 90; ++tick) EXPECT_EQ(alpha[size_t(tick - 1)], 50) << "tick " << tick;
    // Tick 91 brings the count to 81 and the opacity to 50 * (120 - 81) / 40 = 48.75. At tick 130
    // the count is 120 and the opacity 0, and tick 131 makes the fade idle.
    for (int tick = 91; tick <= 130; ++tick)
        EXPECT_DOUBLE_EQ(alpha[size_t(tick - 1)], 50.0 * (120 - (tick - 10)) / 40) << "tick " << tick;
    EXPECT_EQ(alpha[129], 0);
    EXPECT_EQ(alpha[130], 0);
    EXPECT_EQ(reader.Fade.FadeCount, kIdle);
}

TEST_F(Controls, EveryChangeOfOpacityIsPaintedAsComposedAndNothingElse) {
    TLeafkit& reader = Open(ControlsBook(3));
    MoveTo(NextCorner());
    std::vector<uint32_t> presents;
    int mismatches = 0;
    Ticks(131, [&] {
        presents.push_back(hl::State(reader.Handle).Presents);
        // Differences are counted rather than reported one by one, so a single fault in the blend
        // does not print whole pictures for 131 ticks.
        if (PixelsOf(hl::Shown(reader.Handle)) != ExpectedDisplay(reader)) ++mismatches;
    });
    RunScript();
    EXPECT_EQ(mismatches, 0);
    // The paints made by one tick, as the count after it less the count after the tick before. It
    // needs a tick of at least 2, since nothing is recorded before tick 1.
    auto paintsAt = [&](int tick) { return presents[size_t(tick - 1)] - presents[size_t(tick - 2)]; };
    EXPECT_EQ(paintsAt(2), 1u);
    EXPECT_EQ(paintsAt(10), 0u) << "the opacity held";
    EXPECT_EQ(paintsAt(11), 1u);
    // The span runs from the state after tick 11, which reached full opacity, to the state after
    // tick 90, the last before the fade out.
    EXPECT_EQ(presents[89] - presents[10], 0u) << "shown without change for 80 ticks";
    EXPECT_EQ(paintsAt(91), 1u);
    EXPECT_EQ(paintsAt(131), 0u) << "idle again: no paint";
}

TEST_F(Controls, MovingWithinAShownGroupKeepsItShownAndAnotherGroupFadesInAfresh) {
    TLeafkit& reader = Open(ControlsBook(3));
    MoveTo(NextCorner());
    Ticks(30, [] {});
    // Thirty ticks from -10 give 20, well within the time the group is held shown.
    hl::Call([&] { EXPECT_EQ(reader.Fade.FadeCount, 20); });
    MoveTo({NextCorner().X - 3, NextCorner().Y});
    // Within the same group the count goes back to 0, not to -10, so the next tick brings it to 1
    // and the corner stays at 50 with no new fade in.
    hl::Call([&] { EXPECT_EQ(reader.Fade.FadeCount, 0) << "shown again from the start"; });
    Ticks(1, [&] { EXPECT_EQ(reader.Fade.FadeAlpha, 50); });
    MoveTo({640, 20});  // close
    hl::Call([&] {
        EXPECT_EQ(reader.Fade.HoverGroup, kWindow);
        // A different group starts over at -10 and with its own brightness of 80, so its first
        // tick gives 80 / 10 = 8.
        EXPECT_EQ(reader.Fade.FadeCount, -10);
        EXPECT_EQ(Brightness, 80);
        EXPECT_EQ(reader.Display, nullptr) << "the next corner's display is gone";
    });
    Ticks(1, [&] {
        EXPECT_EQ(reader.Fade.FadeAlpha, 8);
        EXPECT_EQ(PixelsOf(hl::Shown(reader.Handle)), ExpectedDisplay(reader)) << "the next corner is no longer shown";
    });
    MoveTo({300, 200});  // the bare page restarts the fade on every move
    hl::Call([&] { EXPECT_EQ(reader.Fade.FadeCount, -10); });
    // These ticks take the count to -7, so the -10 found at the end can only come from the second
    // move.
    Ticks(3, [] {});
    MoveTo({301, 200});
    RunScript();
    EXPECT_EQ(reader.Fade.FadeCount, -10);
    EXPECT_EQ(reader.Fade.HoverGroup, 0);
    EXPECT_EQ(PixelsOf(hl::Shown(reader.Handle)), PixelsOf(*reader.Surface));
}

TEST_F(Controls, OverALinkTheControlsFadeInToOnePercent) {
    TBookDescription book = ControlsBook(3);
    book.Styles.push_back(TextStyle("#nowhere"));
    book.Pages[0] = TextPage("Link", FirstBookStyle + 1);
    TLeafkit& reader = Open(book);
    const plat::TPoint link = FirstLinkCell().value();
    MoveTo(link);
    // Eleven ticks are the shortest way to full opacity, since the tenth keeps the value of the
    // ninth. Over a link that full value is 1.
    Ticks(11, [] {});
    RunScript();
    EXPECT_EQ(Brightness, 1);
    EXPECT_EQ(reader.Fade.FadeAlpha, 1);
}

TEST_F(Controls, LeavingTheWindowWhileShownEndsTheFadeAtOnce) {
    TLeafkit& reader = Open(ControlsBook(3));
    MoveTo(NextCorner());
    Ticks(20, [] {});
    hl::Call([&] { EXPECT_EQ(reader.Fade.FadeAlpha, 50); });
    hl::MoveMouse(5, 5);  // off the window: no event reaches it
    // Only the clock can notice that the pointer has gone. It puts the count at 120, the end of
    // the fade out, so the opacity drops from 50 to 0 in one tick and the next tick goes idle.
    Ticks(1, [&] {
        EXPECT_EQ(reader.Fade.FadeCount, 120);
        EXPECT_EQ(reader.Fade.FadeAlpha, 0);
    });
    Ticks(1, [&] { EXPECT_EQ(reader.Fade.FadeCount, kIdle); });
    RunScript();
}

TEST_F(Controls, TheWindowsRightAndBottomEdgesCountAsInside) {
    TLeafkit& reader = Open(ControlsBook(3));
    const plat::TRect r = Rect();
    MoveTo(NextCorner());
    Ticks(20, [] {});
    hl::MoveMouse(r.Right, r.Bottom);
    Ticks(1, [&] {
        // Twenty ticks left the count at 10, so 11 is the plain next step: on the edge itself the
        // fade runs on. One column further right the same tick jumps to 120.
        EXPECT_EQ(reader.Fade.FadeCount, 11);
        EXPECT_EQ(reader.CursorPagePos().X, 0) << "mapped into the page";
    });
    hl::MoveMouse(r.Right + 1, r.Bottom);
    Ticks(1, [&] {
        EXPECT_EQ(reader.Fade.FadeCount, 120);
        EXPECT_EQ(reader.CursorPagePos().X, -1);
        EXPECT_EQ(reader.CursorPagePos().Y, -1);
    });
    RunScript();
}

// ---- Page corners and buttons

TEST_F(Controls, ACornerTurnsOnThePressAndHeldTurnsOnEveryTickFromTheTwentyFirst) {
    // The book needs more pages than the hold can turn, or its end would stop the count before the
    // fade does.
    TLeafkit& reader = Open(ControlsBook(300));
    std::vector<int32_t> pages;
    MoveTo(NextCorner());
    hl::Press();  // before any tick: the hold counts from here
    hl::Call([&] { pages.push_back(reader.Book->CurrentPage()); });
    Ticks(140, [&] { pages.push_back(reader.Book->CurrentPage()); });
    RunScript();
    EXPECT_EQ(pages[0], 1);
    // Index 0 is the page right after the press, so index n is the page after tick n. From tick 21
    // on the page is n - 19: 2 at tick 21, and 112 at tick 131, when the fade goes idle and the
    // turning stops.
    EXPECT_EQ(pages[20], 1) << "twenty ticks held";
    EXPECT_EQ(pages[21], 2);
    EXPECT_EQ(pages[22], 3);
    EXPECT_EQ(pages[131], 112) << "one page per tick until the fade went idle";
    EXPECT_EQ(pages[140], 112);
    EXPECT_EQ(reader.Fade.FadeCount, kIdle);
}

TEST_F(Controls, AHeldCornerStopsWithTheReleaseAndWhenThePointerLeaves) {
    TLeafkit& reader = Open(ControlsBook(300));
    MoveTo(PreviousCorner());
    Ticks(2, [] {});
    // Queued, not called directly, so that it happens after the pointer has settled on the corner.
    // From page 100 the press gives 99 and the twenty-first tick 98.
    hl::Call([&] { reader.Book->GoToPage(100); });
    hl::Press();
    Ticks(21, [] {});
    hl::Call([&] { EXPECT_EQ(reader.Book->CurrentPage(), 98); });
    hl::Release();
    Ticks(5, [&] { EXPECT_EQ(reader.Book->CurrentPage(), 98); });
    // A new press counts its hold from the start: it turns to 97 at once, and only the
    // twenty-first tick turns to 96.
    hl::Press();
    Ticks(21, [] {});
    hl::Call([&] { EXPECT_EQ(reader.Book->CurrentPage(), 96); });
    hl::MoveMouse(5, 5);
    Ticks(3, [] {});
    RunScript();
    EXPECT_EQ(reader.Book->CurrentPage(), 96);
    EXPECT_EQ(reader.Hold.HoldTicks, 0);
}

TEST_F(Controls, ButtonsActOnTheReleaseAndCornersOnThePress) {
    TBookDescription book = ControlsBook(6);
    book.Styles.push_back(TextStyle("#four"));
    book.Pages[1] = TextPage("Go", FirstBookStyle + 1);
    book.Anchors = {{"four", 4}};
    TLeafkit& reader = Open(book);
    // The link can be looked up only while its page is shown, so the book goes to page 1 for it
    // and back to page 0 before the script starts.
    reader.Book->GoToPage(1);
    const plat::TPoint link = FirstLinkCell().value();
    reader.Book->GoToPage(0);
    MoveTo(NextCorner());
    hl::Press();
    hl::Call([&] { EXPECT_EQ(reader.Book->CurrentPage(), 1); });
    hl::Release();
    hl::Call([&] { EXPECT_EQ(reader.Book->CurrentPage(), 1); });
    MoveTo(link);
    hl::Click();
    // The link leads from page 1 to the anchor on page 4, which gives Back a page to return to.
    // Back in turn must land on 1, so that the previous corner ends on 0.
    hl::Call([&] { EXPECT_EQ(reader.Book->CurrentPage(), 4); });
    MoveTo({10, 60});  // Back
    hl::Press();
    hl::Call([&] { EXPECT_EQ(reader.Book->CurrentPage(), 4) << "not on the press"; });
    hl::Release();
    hl::Call([&] { EXPECT_EQ(reader.Book->CurrentPage(), 1); });
    MoveTo(PreviousCorner());
    hl::Click();
    MoveTo({50, 20});  // About: nothing yet
    hl::Click();
    RunScript();
    EXPECT_EQ(reader.Book->CurrentPage(), 0);
    EXPECT_FALSE(reader.Terminated);
}

TEST_F(Controls, CloseEndsTheLoopAndMinimiseLeavesTheControlsIdle) {
    TLeafkit& reader = Open(ControlsBook(3));
    MoveTo({600, 20});
    Ticks(12, [] {});
    hl::Click();
    hl::Call([&] {
        EXPECT_TRUE(hl::State(reader.Handle).Minimised);
        EXPECT_EQ(reader.Fade.FadeCount, kIdle);
        EXPECT_EQ(reader.Fade.FadeAlpha, 0);
        // The window must be shown again before the script can go on to the close control.
        reader.Show();
    });
    MoveTo({650, 20});
    Ticks(12, [] {});
    hl::Click();
    // RunScript gives false when the loop was ended from inside the reader, and true when the
    // script simply ran out.
    EXPECT_FALSE(RunScript()) << "the close control ends the loop";
    EXPECT_EQ(reader.Fade.FadeAlpha, 0);
}

TEST_F(Controls, CloseRefusesAReleaseThatEndsADragButMinimiseTakesIt) {
    TLeafkit& reader = Open(ControlsBook(40));
    // A slider drag that ends on close, then one that ends on minimise.
    MoveTo({670, 100});
    hl::Press();
    // The pointer goes from the track straight into the close box, so the release lands on close
    // while the slider is still being dragged. It must end the drag and nothing more.
    MoveTo({660, 10});
    hl::Release();
    hl::Call([&] {
        EXPECT_FALSE(reader.Terminated);
        EXPECT_FALSE(reader.Slider.SliderDragging);
    });
    MoveTo({670, 100});
    hl::Press();
    MoveTo({600, 10});
    hl::Release();
    hl::Call([&] {
        EXPECT_TRUE(hl::State(reader.Handle).Minimised);
        reader.Show();
    });
    // A window drag whose release comes in over close.
    MoveTo({300, 200});
    hl::Press();
    hl::Call([&] {
        ASSERT_TRUE(reader.Drag.Dragging);
        // The release is sent to the window itself, with row 10 in the high word and column 650 in
        // the low one, while the pointer still rests at 300, 200. Close is thus hit by the
        // message's own position during a window drag.
        SendMessage(reader.Handle, WM_LBUTTONUP, 0, 10u << 16 | 650u);
        EXPECT_FALSE(reader.Drag.Dragging);
    });
    EXPECT_TRUE(RunScript()) << "not closed";
    EXPECT_FALSE(reader.Terminated);
}

// ---- The page slider

TEST_F(Controls, TheThumbOfATenPageBookOnA300PixelTrack) {
    // The sum undoes SliderBottomOf: a height of 405 puts the bottom at 355, which is 300 rows
    // below row 55.
    const int32_t height = kSliderTop + 300 + 20 + kBottomMargin;
    TLeafkit& reader = Open(ControlsBook(10, false, height));
    const TSliderRect& r = reader.Slider.SliderRect;
    ASSERT_EQ(r.Bottom - r.Top, 300);
    // Rows of the track's middle column that show the thumb's frame.
    auto thumbRows = [&] {
        std::vector<int32_t> rows;
        // Starting at row 2 skips the track's own upper frame and stopping before Bottom skips the
        // lower one. Both have the same colour 1 as the thumb's frame and would be counted with
        // it.
        for (int32_t y = r.Top + 2; y < r.Bottom; ++y)
            if (ControlOverlay.GetPixel(r.Left + 2, y) == 1) rows.push_back(y - r.Top);
        return rows;
    };
    auto span = [](int32_t a, int32_t b) {
        std::vector<int32_t> rows;
        for (int32_t y = a; y <= b; ++y) rows.push_back(y);
        return rows;
    };
    EXPECT_EQ(thumbRows(), span(3, 33)) << "page 0 starts at row 3, not 0";
    EXPECT_EQ(ControlOverlay.GetPixel(r.Left + 3, r.Top + 4), 0xFFFFFFu);
    EXPECT_EQ(ControlOverlay.GetPixel(r.Left + 2, r.Top + 2), 0xDDDDDDu);
    reader.Book->GoToPage(5);
    // Each page has 300 / 10 = 30 rows and the thumb covers 31, so page 5 starts at 150. Page 9
    // would start at 270 and end at 300, so it is moved up to 268 to 298.
    EXPECT_EQ(thumbRows(), span(150, 180));
    reader.Book->GoToPage(9);
    EXPECT_EQ(thumbRows(), span(268, 298)) << "kept clear of the bottom frame";
    EXPECT_EQ(ControlOverlay.GetPixel(r.Left, r.Top + 1), 1u);
    EXPECT_EQ(ControlOverlay.GetPixel(r.Left + 5, r.Bottom), 1u);
}

TEST_F(Controls, APressAtTheTopGoesToPageZeroAndADragBelowTheTrackGoesPastTheEnd) {
    TLeafkit& reader = Open(ControlsBook(10));
    int pastEnd = 0;
    reader.Book->OnPastEnd = [&] { ++pastEnd; };
    // With 345 rows for 10 pages a page has 34.5 rows. Row 180 gives 5.2 and so page 5, and the
    // last row, 344, gives 9.97 and so page 9.
    const TSliderRect r = reader.Slider.SliderRect;
    reader.Book->GoToPage(6);
    MoveTo({670, r.Top});
    hl::Press();
    hl::Call([&] { EXPECT_EQ(reader.Book->CurrentPage(), 0); });
    MoveTo({600, r.Top + 180});  // off the strip, still dragging
    hl::Call([&] { EXPECT_EQ(reader.Book->CurrentPage(), 5); });
    MoveTo({670, r.Bottom - 1});
    hl::Call([&] {
        EXPECT_EQ(reader.Book->CurrentPage(), 9);
        EXPECT_EQ(pastEnd, 0);
    });
    MoveTo({670, r.Bottom + 2});
    // Row 347 is past the tenth page's share. The past-end handler is called and the current page
    // stays 9.
    hl::Call([&] { EXPECT_EQ(pastEnd, 1); });
    hl::Release();
    // Row 10 belongs to page 0, so a drag that had outlived the release would show here.
    MoveTo({670, r.Top + 10});
    RunScript();
    EXPECT_EQ(reader.Book->CurrentPage(), 9) << "the release ended the drag";
    EXPECT_FALSE(reader.Slider.SliderDragging);
}

TEST_F(Controls, APointerOutsideTheWindowDuringASliderDragSeeksByItsNearestPointOnTheWindow) {
    TLeafkit& reader = Open(ControlsBook(10));
    int pastEnd = 0;
    reader.Book->OnPastEnd = [&] { ++pastEnd; };
    const plat::TRect w = Rect();
    const TSliderRect r = reader.Slider.SliderRect;
    MoveTo({670, r.Top + 100});
    hl::Press();
    hl::Call([&] { EXPECT_EQ(reader.Book->CurrentPage(), 2); });
    // The row still counts although the column is off the window: 200 / 34.5 is 5.8, so page 5.
    hl::MoveMouse(w.Right + 40, w.Top + r.Top + 200);  // right of the window: its row counts
    hl::Call([&] { EXPECT_EQ(reader.Book->CurrentPage(), 5); });
    hl::MoveMouse(w.Left + 670, w.Top - 30);  // above the window: the first page
    hl::Call([&] { EXPECT_EQ(reader.Book->CurrentPage(), 0); });
    hl::MoveMouse(w.Left + 670, w.Bottom + 30);  // below it: past the end
    hl::Call([&] {
        EXPECT_EQ(pastEnd, 1);
        EXPECT_EQ(reader.Book->CurrentPage(), 0);
    });
    hl::Release();
    RunScript();
    // A capture left behind would keep sending the mouse to this window after the drag.
    EXPECT_EQ(plat::CaptureWindow(), 0u);
}

TEST_F(Controls, ASliderDragEndsWhenTheCaptureGoesOrTheReleaseLandsOnALink) {
    TBookDescription book = ControlsBook(10);
    book.Styles.push_back(TextStyle("#nowhere"));
    // The drag turns pages on its way to the link, so the link must be there whichever page it
    // ends on.
    for (int i = 0; i < 10; ++i) book.Pages[size_t(i)] = TextPage("Link on every page", FirstBookStyle + 1);
    TLeafkit& reader = Open(book);
    const plat::TPoint link = FirstLinkCell().value();
    const TSliderRect r = reader.Slider.SliderRect;
    MoveTo({670, r.Top + 100});
    hl::Press();
    hl::Call([] { plat::ReleaseCapture(); });  // another window took it
    // The check is a call of its own, queued after the one that gives up the capture.
    hl::Call([&] { EXPECT_FALSE(reader.Slider.SliderDragging); });
    MoveTo({670, r.Top + 100});
    hl::Press();
    MoveTo(link);
    hl::Release();
    hl::Call([&] {
        EXPECT_FALSE(reader.Slider.SliderDragging);
        // The last move, to row 10 of the track, would seek page 0 if the drag were still on; page
        // 7 shows that it does not.
        reader.Book->GoToPage(7);
    });
    MoveTo({670, r.Top + 10});
    RunScript();
    EXPECT_EQ(reader.Book->CurrentPage(), 7) << "moves after the release do not seek";
}

TEST_F(Controls, AShortTrackDividesByItsTrueShareOfManyPages) {
    // The height is 55 + 3 + 20 + 30 = 108, leaving three rows for 900 pages.
    const int32_t height = kSliderTop + 3 + 20 + kBottomMargin;
    TLeafkit& reader = Open(ControlsBook(900, false, height));
    ASSERT_EQ(reader.Slider.SliderRect.Bottom - reader.Slider.SliderRect.Top, 3);
    std::vector<int32_t> pages;
    for (int32_t row = 0; row < 3; ++row) {
        MoveTo({670, kSliderTop + row});
        hl::Click();
        hl::Call([&] { pages.push_back(reader.Book->CurrentPage()); });
    }
    RunScript();
    // A row stands for 300 pages. Whole rows per page would come to 3 / 900 = 0, so the division
    // has to go by the true share.
    EXPECT_EQ(pages, (std::vector<int32_t>{0, 300, 600}));
}

TEST_F(Controls, AWindowTooShortForATrackHasNoSlider) {
    // A track of 0 rows puts the bottom on the top, and -5 puts it above the top; both must count
    // as no slider.
    for (int32_t track : {0, -5}) {
        SCOPED_TRACE(track);
        Restart();
        TLeafkit& reader = Open(ControlsBook(20, false, kSliderTop + track + 20 + kBottomMargin));
        EXPECT_FALSE(reader.Slider.Shown());
        EXPECT_EQ(FindClickRect(kSlider), nullptr);
        for (int32_t y = 0; y < reader.Book->Header.Height; ++y) ASSERT_NE(ClickGroupAt(670, y), kSlider) << y;
        // Called directly, as no click can reach a slider that is not there. It has to return
        // without dividing by the missing track, and the page turn below must manage without a
        // thumb to move.
        reader.SliderSeek(670, kSliderTop);
        reader.Book->GoToPage(3);
        EXPECT_EQ(reader.Book->CurrentPage(), 3);
    }
}

TEST_F(Controls, ABookWithoutPagesHasATrackWithoutAThumb) {
    TLeafkit& reader = Open(ControlsBook(0));
    const TSliderRect& r = reader.Slider.SliderRect;
    // The whole middle column shows the track's plain fill. With no pages there is no share to
    // compute, and the click below must leave the page at 0.
    for (int32_t y = r.Top + 2; y < r.Bottom; ++y) ASSERT_EQ(ControlOverlay.GetPixel(r.Left + 2, y), 0xDDDDDDu) << y;
    MoveTo({670, r.Top + 5});
    hl::Click();
    RunScript();
    EXPECT_EQ(reader.Book->CurrentPage(), 0);
}

// ---- What the window shows

TEST_F(Controls, TheDisplayStaysExactAcrossPageTurnsAndGroupChanges) {
    TLeafkit& reader = Open(ControlsBook(8, true));
    int checks = 0;
    auto check = [&] {
        ++checks;
        // Compares the picture composed at that moment rather than the window, so a composed state
        // that is out of date shows up even if no paint followed.
        EXPECT_EQ(PictureOf(reader), ExpectedDisplay(reader)) << "check " << checks;
    };
    MoveTo(NextCorner());
    Ticks(12, check);
    hl::Click();  // the next page under the shown corner
    hl::Call(check);
    MoveTo({650, 20});
    Ticks(3, check);
    MoveTo({10, 60});
    Ticks(12, check);
    hl::Key(plat::KeyDown);
    hl::Call(check);
    MoveTo({670, 200});
    Ticks(12, check);
    hl::Click();
    Ticks(2, check);
    RunScript();
    // 12 + 1 + 3 + 12 + 1 + 12 + 2 checks. The sum proves that the script ran to its end and no
    // step was dropped.
    EXPECT_EQ(checks, 43);
    EXPECT_EQ(PixelsOf(hl::Shown(reader.Handle)), ExpectedDisplay(reader));
}

TEST_F(Controls, WithNoGroupHoveredTheWindowShowsThePageItself) {
    TLeafkit& reader = Open(ControlsBook(3));
    hl::Key(plat::KeyDown);
    RunScript();
    EXPECT_EQ(PixelsOf(hl::Shown(reader.Handle)), PixelsOf(*reader.Surface));
    // The fade is set by hand once the script is over, so no tick can alter it. Compose must
    // follow, since the fields alone do not renew the display. Opacity 100 gives the page weight
    // 0, so the controls' pixel must come through unchanged.
    reader.Fade.HoverGroup = kNext;
    reader.Fade.FadeAlpha = 100;
    reader.Compose();
    const std::vector<uint32_t> picture = PictureOf(reader);
    EXPECT_EQ(picture[size_t(kHeight - 10) * kWidth + kWidth - 10], ControlOverlay.GetPixel(kWidth - 10, kHeight - 10));
    EXPECT_EQ(picture, ExpectedDisplay(reader));
}

// What a paint leaves on the window, each paint a single transfer: the page,
// and the hovered group's rectangle with the controls blended over it, worked
// out pixel by pixel; the display only as large as that rectangle.
class HoverSessions : public Controls {
protected:
    // ExposeUncomposed: the window asks for a paint before the group just
    // hovered was composed, and is shown the page alone.
    enum class TDo { Hover, Ticks, Turn, TurnBack, Leave, LeaveWindow, Click, Expose, ExposeUncomposed };
    // At and Times are read only by the kinds of step named beside them. Ticks therefore has to be
    // written with an empty point before its count.
    struct TStep {
        TDo Do;
        plat::TPoint At{};  // Hover and Click, in page pixels
        int Times = 1;      // Ticks
    };

    // After every step and every tick: at most one transfer, the window as
    // worked out when something was sent, and the display's size.
    void Run(const std::vector<TStep>& steps) {
        uint32_t presents = 0;
        // Read as the first step of the script, so paints made while the book was opened do not
        // count towards the first check.
        hl::Call([&] { presents = hl::State(Reader->Handle).Presents; });
        auto check = [&](size_t step) {
            const uint32_t now = hl::State(Reader->Handle).Presents;
            ASSERT_LE(now - presents, 1u) << "step " << step << ": one transfer a paint";
            if (now != presents) {
                ++Paints;
                // Between hovering a group and the tick that composes it the window has only the
                // page to show, whereas ExpectedDisplay would already blend the group in.
                const bool uncomposed = steps[step].Do == TDo::ExposeUncomposed;
                EXPECT_EQ(PixelsOf(hl::Shown(Reader->Handle)),
                          uncomposed ? PixelsOf(*Reader->Surface) : ExpectedDisplay(*Reader))
                    << "step " << step;
            }
            presents = now;
            ExpectDisplaySized(step);
        };
        for (size_t i = 0; i < steps.size(); ++i) {
            const TStep& step = steps[i];
            switch (step.Do) {
            case TDo::Hover: MoveTo(step.At); break;
            // The check runs after each tick, as several ticks together may paint more than once.
            // `continue` then skips the common check below.
            case TDo::Ticks: Ticks(step.Times, [&, i] { check(i); }); continue;
            case TDo::Turn: hl::Key(plat::KeyDown); break;
            case TDo::TurnBack: hl::Key(plat::KeyUp); break;
            case TDo::Leave: MoveTo({300, 200}); break;
            case TDo::LeaveWindow: hl::MoveMouse(5, 5); break;
            case TDo::Click:
                MoveTo(step.At);
                hl::Click();
                break;
            case TDo::Expose:
            case TDo::ExposeUncomposed:
                // Marks the window as needing a paint and paints it in the same call, so the
                // transfer happens within this step and no tick can come between.
                hl::Call([this] {
                    plat::InvalidateWindow(Reader->Handle);
                    Reader->Paint();
                });
                break;
            }
            // The step number is captured by value, because the call runs in RunScript, when the
            // loop is long over.
            hl::Call([&, i] { check(i); });
        }
        // The script has to run before this method returns: the queued calls hold references to
        // `presents`, `check` and `steps`.
        RunScript();
    }

    // A display is the hovered group's rectangle, and there is none without one.
    void ExpectDisplaySized(size_t step) const {
        const TPixelRect r = HoveredRectOf(*Reader);
        // No display is allowed at any time, also with a group hovered, for instance before the
        // first tick has composed it. A display without a hovered group is not allowed.
        if (!Reader->Display) return;
        ASSERT_FALSE(r.Empty()) << "step " << step << ": a display without a hovered group";
        EXPECT_EQ(Reader->Display->Width, r.Right - r.Left + 1) << "step " << step;
        EXPECT_EQ(Reader->Display->Height, r.Bottom - r.Top + 1) << "step " << step;
    }

    int Paints = 0;
};

TEST_F(HoverSessions, EveryPaintShowsThePageWithTheHoveredGroupBlendedOverIt) {
    using enum TDo;
    // The books used here are printable, so row 60 of the buttons is Print. The steps only hover
    // there and do not click.
    const plat::TPoint next{670, 440}, previous{10, 440}, buttons{10, 60}, window{640, 20}, slider{670, 200};
    struct TCase {
        const char* Name;
        int32_t Height;
        std::vector<TStep> Steps;
        int Paints;  // at least
    };
    // The least number of paints follows from the changes of opacity. The whole fade has 9 ticks
    // up, one to full opacity and 40 down, so 50; leaving while shown has 9 + 1 and a last one
    // that takes the group away, so 11.
    const TCase cases[] = {
        {"a whole fade of the next corner", kHeight, {{Hover, next}, {Ticks, {}, 131}}, 50},
        {"turns by key while the corner shows",
         kHeight,
         {{Hover, next}, {Ticks, {}, 12}, {Turn}, {Ticks, {}, 3}, {TurnBack}, {Turn}, {Ticks, {}, 2}, {Leave}, {Ticks, {}, 3}},
         14},
        {"turns by the hovered corners",
         kHeight,
         {{Hover, next}, {Ticks, {}, 5}, {Click, next}, {Ticks, {}, 5}, {Hover, previous}, {Ticks, {}, 12}, {Click, previous},
          {Ticks, {}, 2}},
         12},
        {"from group to group",
         kHeight,
         {{Hover, buttons}, {Ticks, {}, 5}, {Hover, window}, {Ticks, {}, 1}, {Hover, slider}, {Ticks, {}, 12},
          {Hover, previous}, {Ticks, {}, 1}, {Hover, next}, {Ticks, {}, 3}, {Leave}, {Ticks, {}, 3}},
         20},
        {"slider jumps", kHeight, {{Hover, slider}, {Ticks, {}, 5}, {Click, slider}, {Ticks, {}, 2}, {Click, {670, 300}}}, 7},
        {"paints the window asks for",
         kHeight,
         {{Expose}, {Hover, next}, {ExposeUncomposed}, {Ticks, {}, 4}, {Expose}, {Turn}, {Expose}, {Hover, window},
          {ExposeUncomposed}, {Ticks, {}, 1}, {Expose}, {Leave}, {Expose}, {Ticks, {}, 1}},
         12},
        {"leaving the window while shown", kHeight, {{Hover, next}, {Ticks, {}, 20}, {LeaveWindow}, {Ticks, {}, 3}}, 11},
        // The corners reach above the window and the slider has no room.
        {"a window shorter than the corners' reach",
         100,
         {{Hover, {10, 90}}, {Ticks, {}, 12}, {Hover, {670, 90}}, {Ticks, {}, 12}, {Click, {670, 90}}, {Ticks, {}, 2},
          {Hover, {650, 20}}, {Ticks, {}, 2}},
         22},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Restart();
        Paints = 0;
        Open(ControlsBook(8, true, c.Height));
        // Starting from page 3 leaves pages on both sides for the turns back and forth.
        Reader->Book->GoToPage(3);
        Run(c.Steps);
        EXPECT_GE(Paints, c.Paints);
        Close();
    }
}

TEST_F(HoverSessions, TheDisplayHoldsTheHoveredGroupsRectangleAlone) {
    TLeafkit& reader = Open(ControlsBook(3, true));
    EXPECT_EQ(reader.Display, nullptr) << "none before a group is hovered";
    struct TCase {
        plat::TPoint At;
        uint16_t Group;
        int32_t Width, Height;
    };
    const int32_t sliderBottom = SliderBottomOf(kHeight);
    // The highlight of the next corner is cut off by the slider: it covers rows 401 to 449, 49
    // rows, against 150 for the previous corner. The slider has 346 rows, one more than its track,
    // for the frame's bottom row.
    const TCase cases[] = {
        {{10, 60}, kButtons, 104, 100},
        {{670, 440}, kNext, 149, kHeight - 1 - sliderBottom},
        {{10, 440}, kPrevious, 149, 150},
        {{640, 20}, kWindow, 110, 55},
        {{670, 200}, kSlider, 20, sliderBottom - kSliderTop + 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Group);
        MoveTo(c.At);
        Ticks(12, [] {});
        hl::Call([&] {
            ASSERT_EQ(reader.Fade.HoverGroup, c.Group);
            ASSERT_NE(reader.Display, nullptr);
            EXPECT_EQ(reader.Display->Width, c.Width);
            EXPECT_EQ(reader.Display->Height, c.Height);
            EXPECT_EQ(PictureOf(reader), ExpectedDisplay(reader));
        });
        MoveTo({300, 200});
        hl::Call([&] { EXPECT_EQ(reader.Display, nullptr) << "released as the pointer leaves the group"; });
        RunScript();
    }
}

TEST_F(HoverSessions, AWidthChangeWhileHoveredShowsThePageThenTheGroupOfTheNewWidth) {
    TLeafkit& reader = Open(SpreadBook(8));
    auto shownAsExpected = [&](const char* when) {
        EXPECT_EQ(PixelsOf(hl::Shown(reader.Handle)), ExpectedDisplay(reader)) << when;
        ExpectDisplaySized(0);
    };
    MoveTo({290, 190});
    Ticks(12, [&] { shownAsExpected("the cover's corner"); });
    hl::Key(plat::KeyDown);
    hl::Call([&] {
        ASSERT_EQ(reader.ViewWidth, 600);
        EXPECT_EQ(reader.Display, nullptr) << "the old width's display went with its controls";
        shownAsExpected("the spread, nothing hovered");
    });
    MoveTo({590, 190});
    Ticks(12, [&] { shownAsExpected("the spread's corner"); });
    // On the 600 wide spread this point is bare page, but on the 300 wide cover it lies in the
    // next corner. The turn back thus brings the corner under a pointer that has not moved.
    MoveTo({290, 190});
    hl::Key(plat::KeyUp);
    hl::Call([&] {
        ASSERT_EQ(reader.ViewWidth, 300);
        shownAsExpected("the cover again");
    });
    MoveTo({10, 190});
    Ticks(12, [&] { shownAsExpected("the cover's previous corner"); });
    RunScript();
    EXPECT_EQ(PixelsOf(hl::Shown(reader.Handle)), ExpectedDisplay(reader));
}

TEST_F(HoverSessions, PrintingFromThePrintControlPrintsThePagesAloneAndShowsTheButtonsOverThePage) {
    WriteSetting("Setup", "FirstLaunch", "True");
    TLeafkit& reader = Open(ControlsBook(4, true), TReaderMode::Reading);
    std::vector<std::shared_ptr<TXif>> pages;
    for (int32_t page = 0; page < 4; ++page) {
        reader.Book->GoToPage(page);
        // Zooming to the same size serves as a copy. It is needed because the surface is drawn
        // anew with every page.
        pages.push_back(ZoomImage(*reader.Surface, kWidth, kHeight));
    }
    // The shown page lies outside the range to be printed, 0 to 2, so printing has to bring it
    // back to pass the check on the current page.
    reader.Book->GoToPage(3);
    // The answer to the print dialog is prepared before the click that opens it.
    hl::ConfirmPrint({0, 2});
    MoveTo({5, 60});  // Print, below About
    Ticks(12, [] {});
    hl::Click();
    hl::Call([&] {  // the box saying printing completed
        EXPECT_EQ(reader.Book->CurrentPage(), 3);
        EXPECT_EQ(PixelsOf(hl::Shown(reader.Handle)), ExpectedDisplay(reader));
        ExpectDisplaySized(0);
    });
    hl::Key(plat::KeyEnter);
    Ticks(2, [&] { EXPECT_EQ(PixelsOf(hl::Shown(reader.Handle)), ExpectedDisplay(reader)); });
    RunScript();
    const std::vector<hl::TPrintJob> jobs = hl::PrintJobs();
    ASSERT_EQ(jobs.size(), 3u);
    for (size_t i = 0; i < jobs.size(); ++i) {
        SCOPED_TRACE(i);
        const hl::TShownImage& printed = jobs[i].Pages.at(0).Images.at(0).Image;
        // Each of the three jobs holds one page, and job i is page i because the range starts at
        // 0. The kept copy is scaled to the printed size by the same function, so the pixels can
        // be compared exactly.
        const std::unique_ptr<TXif> expected = ZoomImage(*pages[i], printed.Width, printed.Height);
        std::vector<uint32_t> printedPixels;
        for (uint32_t p : printed.Pixels) printedPixels.push_back(p & 0xFFFFFF);
        EXPECT_EQ(printedPixels, PixelsOf(*expected)) << "the page without the controls";
    }
}

TEST_F(Controls, TheFacingNumberOfAPageShownAloneFallsOutsideTheWindow) {
    TBookDescription book = SpreadBook(8);
    // Pairs start at page 5, so page 3 is shown alone in a 300 wide window, with no room for the
    // number of the page that would face it.
    book.Header.FirstPairedPage = 5;
    // Digit d is a 3 by 5 block of the single colour 0x101010 * (d + 1), so 3 is 0x404040 and 4 is
    // 0x505050. Counting pixels of a colour then tells which digits were drawn.
    for (uint32_t d = 0; d < 10; ++d) book.Images.push_back({3, 5, 5, 0, std::vector<uint32_t>(15, 0x101010 * (d + 1))});
    book.Header.DigitImageBase = 0;
    // The pages are emptied so that no text can add pixels of a digit's colour.
    for (auto& page : book.Pages) page = {};
    TLeafkit& reader = Open(book);
    reader.Book->GoToPage(3);
    ASSERT_EQ(reader.ViewWidth, 300);
    const TPixel three = 0x404040, four = 0x505050;
    int threes = 0, fours = 0;
    for (int32_t y = 0; y < reader.Surface->Height; ++y)
        for (int32_t x = 0; x < reader.Surface->Width; ++x) {
            threes += reader.Surface->GetPixel(x, y) == three;
            fours += reader.Surface->GetPixel(x, y) == four;
        }
    // Fifteen pixels are one whole digit 3, neither cut nor drawn twice.
    EXPECT_EQ(threes, 15);
    EXPECT_EQ(fours, 0);
}

}  // namespace
}  // namespace reader_test
