/*
 * Drives small generated books through page steps, jumps and loading, and checks the page reached,
 * the callbacks fired and the content kept in memory. LoadDescription fills the TBook under test
 * and also ImageList, StyleTable and AnchorList, which live outside any book and are replaced by
 * the next load. Pages arrive without lines and are decoded when their content is asked for, so
 * several tests ask for content first and then look at what is held.
 */
#include <gtest/gtest.h>

#include "base/BookError.h"
#include "book/anchorz.h"
#include "book/bookstyle.h"
#include "book/imageclass.h"
#include "book/content_fixtures.h"
#include "support/pixels.h"

namespace {

// GoogleTest builds a new fixture for each test, so the book is freshly loaded and both counters
// start at zero.
class SpreadNavigation : public testing::Test {
protected:
    void SetUp() override { LoadDescription(book, SpreadBook()); }

    // Goes to the start page first, so that only the step under test is counted.
    void StartAt(int32_t page) {
        book.GoToPage(page);
        // A failed ASSERT leaves only this helper, not the test that called it; the callbacks then
        // stay unset and the counters do not move.
        ASSERT_EQ(book.CurrentPage(), page);
        book.OnPageChanged = [this] { ++changes; };
        book.OnPastEnd = [this] { ++pastEnds; };
    }

    TBook book;
    int changes = 0;
    int pastEnds = 0;
};

// One row of the step table: the start page, the direction, the page expected afterwards and how
// often each callback must have fired.
struct TStep {
    int32_t From;
    bool Next;
    int32_t To;
    int Changes;
    int PastEnds;
};

TEST_F(SpreadNavigation, StepsByTheSpreadRules) {
    ASSERT_EQ(book.ContentWidth(), 340);
    ASSERT_TRUE(book.IsSpread());
    // Page 0 stands alone and pairs begin at odd pages, so 1 goes to 3 and 17 to 19. Stepping on
    // from the last page reports the past end once without a page change; stepping back from page
    // 0 reports nothing.
    const TStep steps[] = {
        {0, true, 1, 1, 0},  {1, true, 3, 1, 0},   {17, true, 19, 1, 0}, {19, true, 19, 0, 1},
        {3, false, 1, 1, 0}, {1, false, 0, 1, 0},  {0, false, 0, 0, 0},
    };
    for (const TStep& step : steps) {
        SCOPED_TRACE(testing::Message() << "from " << step.From << (step.Next ? " next" : " previous"));
        changes = pastEnds = 0;
        // The rows share one book, so the callbacks of the row before must go before StartAt moves
        // it. Otherwise the jump from 3 to 17 for the third row would count too, giving 2 changes
        // instead of 1.
        book.OnPageChanged = nullptr;
        book.OnPastEnd = nullptr;
        StartAt(step.From);
        step.Next ? book.NextPage() : book.PreviousPage();
        EXPECT_EQ(book.CurrentPage(), step.To);
        EXPECT_EQ(changes, step.Changes);
        EXPECT_EQ(pastEnds, step.PastEnds);
    }
}

TEST_F(SpreadNavigation, SpreadLeftPage) {
    EXPECT_EQ(book.SpreadLeftPage(2), 1);
    EXPECT_EQ(book.SpreadLeftPage(3), 3);
    // Page 0 belongs to no pair, and the result -1 is not a valid index into Pages.
    EXPECT_EQ(book.SpreadLeftPage(0), -1);
}

TEST_F(SpreadNavigation, GoToPageClampsBelowZeroAndIgnoresTheCurrentPage) {
    StartAt(4);
    book.GoToPage(-5);
    EXPECT_EQ(book.CurrentPage(), 0);
    EXPECT_EQ(changes, 1);
    book.GoToPage(0);
    // The book is already on page 0, so the count stays at 1: the callback reports a change of
    // page, not a call.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(pastEnds, 0);
}

TEST_F(SpreadNavigation, FacingContentIsNoneOnTheLastPage) {
    // Page 18 is the right half of the pair 17 and 18, yet FacingContent gives the page after it.
    // Pairing has to be asked for separately, as the next test does with CurrentIsPaired.
    StartAt(18);
    TPage* facing = book.FacingContent();
    ASSERT_NE(facing, nullptr);
    EXPECT_EQ(facing, &book.Pages[19]);
    EXPECT_EQ(facing->Lines.size(), 1u);
    book.GoToPage(19);
    EXPECT_EQ(book.FacingContent(), nullptr);
    EXPECT_EQ(book.CurrentContent(), &book.Pages[19]);
}

TEST_F(SpreadNavigation, OnlyThePagesOnScreenHoldLines) {
    auto show = [this] {
        book.CurrentContent();
        if (book.IsSpread() && book.CurrentIsPaired()) book.FacingContent();
    };
    book.OnPageChanged = show;
    // OnPageChanged does not fire for the page a book opens on, so page 0 is shown by hand; it
    // must then be released like the others.
    show();
    // The walk is 0, 1, 3, 5, 7, 9, back to 7, then 12, then 5 (the left page for 6), and on to 7.
    // That leaves 7 and 8 on screen, and every page visited before must have given up its lines.
    for (int i = 0; i < 5; ++i) book.NextPage();
    book.PreviousPage();
    book.GoToPage(12);
    book.GoToPage(book.SpreadLeftPage(6));
    book.NextPage();
    ASSERT_EQ(book.CurrentPage(), 7);
    for (int32_t i = 0; i < static_cast<int32_t>(book.Pages.size()); ++i) {
        bool onScreen = i == 7 || i == 8;
        EXPECT_EQ(book.Pages[size_t(i)].Lines.empty(), !onScreen) << "page " << i;
        EXPECT_EQ(book.Pages[size_t(i)].Unloaded, onScreen ? 0 : 1) << "page " << i;
    }
}

TEST(Navigation, SinglePagesAlwaysStepByOne) {
    TBook book;
    LoadDescription(book, PagedBook(20, 30, 30, 1));
    ASSERT_EQ(book.ContentWidth(), 740);
    ASSERT_FALSE(book.IsSpread());
    for (int32_t expected = 1; expected <= 5; ++expected) {
        book.NextPage();
        EXPECT_EQ(book.CurrentPage(), expected);
    }
    book.PreviousPage();
    EXPECT_EQ(book.CurrentPage(), 4);
}

TEST(Navigation, PreviousFromTheFirstPairedPageStepsByOne) {
    TBook book;
    LoadDescription(book, PagedBook(20, 30, 430, 3));
    book.GoToPage(5);
    book.PreviousPage();
    EXPECT_EQ(book.CurrentPage(), 3);
    // Two pages back from 3 would be page 1, but pairs begin at 3 here, so page 2 is a single page
    // and must not be skipped.
    book.PreviousPage();
    EXPECT_EQ(book.CurrentPage(), 2);
    book.NextPage();
    EXPECT_EQ(book.CurrentPage(), 3);
    book.NextPage();
    EXPECT_EQ(book.CurrentPage(), 5);
}

TEST(Navigation, BookWithoutPagesHasNoContentAndCallsNothing) {
    TBook book;
    LoadDescription(book, PagedBook(0, 30, 430, 1));
    // One counter serves both callbacks, as neither may fire: even NextPage does not report a past
    // end when there are no pages.
    int calls = 0;
    book.OnPageChanged = [&] { ++calls; };
    book.OnPastEnd = [&] { ++calls; };
    book.NextPage();
    book.PreviousPage();
    book.GoToPage(3);
    EXPECT_TRUE(book.Pages.empty());
    EXPECT_EQ(book.CurrentContent(), nullptr);
    EXPECT_EQ(book.FacingContent(), nullptr);
    EXPECT_EQ(calls, 0);
}

TBookDescription IllustratedBook() {
    TBookDescription description = PagedBook(3, 30, 30, 1);
    description.Header.Title = "Illustrated";
    description.Images = {{2, 1, 1, 0, {0x112233, 0x445566}}, {1, 1, 0, 3, {0x778899}}};
    description.Anchors = {{"start", 0}, {"end", 2}};
    description.Styles = {{"Arial", 0, 10, 0, KindChar, ""}, {"Arial", 4, 10, 0, KindChar, "#end"}};
    return description;
}

TEST(LoadBook, ReadsEverySectionAndCallsOnHeaderReadBeforeTheImages) {
    TBook book;
    int calls = 0;
    LoadDescription(book, IllustratedBook(), [&] {
        ++calls;
        EXPECT_EQ(book.Header.Title, "Illustrated");
        EXPECT_TRUE(ImageList.empty());
        // The table already holds five styles before those of the file are read. The file's two
        // follow them, so its second style is found at index 6 below.
        EXPECT_EQ(StyleTable.size(), 5u);
        EXPECT_TRUE(book.Pages.empty());
    });
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(ImageList.size(), 2u);
    EXPECT_EQ(ImageList[1]->Width(), 1);
    EXPECT_EQ(ImageList[1]->Overhang, 3);
    EXPECT_EQ(ImageList[0]->Picture().GetPixel(1, 0), 0x445566u);
    ASSERT_EQ(AnchorList.size(), 2u);
    EXPECT_EQ(AnchorList[1].Page, 2);
    ASSERT_EQ(StyleTable.size(), 7u);
    EXPECT_EQ(StyleTable[6]->Link, "#end");
    ASSERT_EQ(book.Pages.size(), 3u);
    for (const TPage& page : book.Pages) {
        EXPECT_EQ(page.Unloaded, 1);
        EXPECT_TRUE(page.Lines.empty());
    }
}

TEST(LoadBook, ReplacesTheImagesAndStylesOfTheBookBefore) {
    TBook first;
    LoadDescription(first, IllustratedBook());
    // The first book still exists during the second load, which shows that the tables follow the
    // latest load and not the lifetime of a book.
    TBook second;
    LoadDescription(second, PagedBook(2, 30, 30, 1));
    EXPECT_TRUE(ImageList.empty());
    EXPECT_EQ(StyleTable.size(), 5u);
    EXPECT_TRUE(AnchorList.empty());
}

TEST(LoadBook, DamagedSectionsRaiseBookError) {
    const TWrittenBook written = WriteBookWithLayout(IllustratedBook());
    struct TCut {
        const char* Section;
        int32_t At;
    };
    // Each cut keeps the bytes before At, so the data ends a little way past the offset of the
    // named section. At must not exceed the size of written.Bytes, since it is added to an
    // iterator.
    const TCut cuts[] = {{"header", 100},
                         {"images block", written.ImagesAt + 12},
                         {"anchors block", written.AnchorsAt + 6},
                         {"page index", written.IndexAt + 6},
                         {"styles block", written.StylesAt + 10}};
    for (const TCut& cut : cuts) {
        SCOPED_TRACE(cut.Section);
        std::vector<uint8_t> bytes(written.Bytes.begin(), written.Bytes.begin() + cut.At);
        TBook book;
        EXPECT_THROW(LoadFromBytes(book, bytes), TBookError);
    }
}

// ---- Decoded pictures

// Pictures 1 to 3 shown on pages 0 to 2, the background tile picture 0, the
// digits pictures 4 on (only 4 exists).
TBookDescription PicturedBook() {
    TBookDescription description = PagedBook(3, 30, 30, 1);
    description.Header.BackgroundImage = 0;
    description.Header.DigitImageBase = 4;
    // The pixels differ from picture to picture, so a mix-up shows: picture 2 gets 0x000002,
    // 0x000200, 0x020000 and 0x020202.
    for (uint32_t i = 0; i < 5; ++i) description.Images.push_back({2, 2, 2, 0, {i, 0x100 * i, 0x10000 * i, 0x10101 * i}});
    constexpr uint16_t kPictureStyle = 1;
    // The item's first value is the picture's index, so page 0 shows picture 1. The cast is needed
    // because page + 1 is an int, which braces would not narrow.
    for (uint16_t page = 0; page < 3; ++page) description.Pages[page].Lines[0].Items = {{uint16_t(page + 1), kPictureStyle}};
    return description;
}

// Asks PictureHeld rather than Picture, because Picture would decode a released picture and change
// the state being looked at.
std::vector<bool> HeldPictures() {
    std::vector<bool> held;
    for (const auto& image : ImageList) held.push_back(image->PictureHeld());
    return held;
}

// Every picture but the background tile and the digits is let go, whatever
// page is loaded; decoded again, when a page is decoded or a picture is asked
// for, it has the same pixels.
TEST(Pictures, AreLetGoButThoseOfEveryPageAndDecodeAgainToTheSamePixels) {
    TBook book;
    LoadDescription(book, PicturedBook());
    std::vector<std::vector<TPixel>> first;
    // Decodes all five pictures, so the first release below has something to let go.
    for (const auto& image : ImageList) first.push_back(PixelsOf(image->Picture()));
    const std::vector<bool> everyPageOnly = {true, false, false, false, true};

    for (int32_t shown : {-1, 0, 1, 2}) {
        SCOPED_TRACE(testing::Message() << "page " << shown);
        // Pages still loaded would not be decoded again, and then their pictures would not be
        // either; releasing the content first makes CurrentContent do both.
        for (TPage& page : book.Pages) page.ReleaseContent();
        book.ReleasePictures();
        EXPECT_EQ(HeldPictures(), everyPageOnly);
        if (shown >= 0) {
            book.GoToPage(shown);
            ASSERT_NE(book.CurrentContent(), nullptr);
            EXPECT_TRUE(ImageList[size_t(shown) + 1]->PictureHeld()) << "decoding the page decodes its picture";
        }
        book.ReleasePictures();
        EXPECT_EQ(HeldPictures(), everyPageOnly) << "a loaded page holds none of its pictures";
        // Comparing decodes every picture again, so the next round starts with all of them held.
        for (size_t i = 0; i < ImageList.size(); ++i) EXPECT_EQ(PixelsOf(ImageList[i]->Picture()), first[i]) << i;
    }
}

}  // namespace
