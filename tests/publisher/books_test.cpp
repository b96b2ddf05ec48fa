// The bundled books, published from their sources in books/, are laid out so
// that the reader shows every line of them whole, and their links land where
// they lead.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include "base/MyClasses.h"
#include "book/anchorz.h"
#include "book/bookstyle.h"
#include "graphics/class2d.h"
#include "graphics/embed.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "reader/ReaderClass.h"
#include "reader/StdWin.h"
#include "tools/pagesession.h"
#include "tools/publisher/publisher.h"
#include "publisher/measure.h"

namespace fs = std::filesystem;

namespace {

// The build puts each bundled book's Markdown beside the pictures it draws for it.
fs::path BookSource(const std::string& name) {
    // With the variable set, the book \"guide\" is read from books/guide/guide.md under that
    // directory; without it, the path starts at the working directory.
    const char* dir = std::getenv("LEAFKIT_BUILD_DIR");
    return (dir ? fs::path(dir) : fs::path(".")) / "books" / name / (name + ".md");
}

struct TBundledBook {
    const char* Name;
    // A lower bound and not an exact count, so the text can grow without a change here.
    size_t LeastPages;
};

// Lets GoogleTest print a parameter by its book name; without it the struct would be shown as raw
// bytes.
std::ostream& operator<<(std::ostream& out, const TBundledBook& book) { return out << book.Name; }

// The real reader window on the headless platform, open on a book in memory.
class TReaderWindow {
public:
    // Needs the headless backend, which the suite starts before its first test. The platform is
    // reset before anything is created on it. The bytes are copied into the source, whose
    // ownership passes to the window, so the caller's vector stays as it was.
    explicit TReaderWindow(const std::vector<uint8_t>& bytes) {
        plat::headless::Reset();
        InitStdWin();
        LoadInterfaceImages();
        auto source = std::make_unique<TMemFile>();
        source->Data = bytes;
        Reader = NewWindow<TLeafkit>(std::move(source), TReaderMode::PagesOnly);  // no boxes waiting for input
    }
    ~TReaderWindow() {
        Reader->Terminate();
        Reader->Destroy();
    }
    // A copy would hold the same Reader, and the window would be terminated and destroyed twice.
    TReaderWindow(const TReaderWindow&) = delete;
    TReaderWindow& operator=(const TReaderWindow&) = delete;

    // Draws the view again and returns the items entered into the item map.
    std::vector<TViewItem> RegisteredItems() {
        // An item that fills several rectangles is returned once for each, so callers gather the
        // results in sets where repeats matter.
        std::vector<TViewItem> items;
        Reader->HitMap->OnFillRect = [&](int32_t, int32_t, int32_t, int32_t, const TViewItem* item) {
            if (item) items.push_back(*item);
        };
        Reader->Render();
        // The hook refers to the local vector, so it has to go before the return; a later drawing
        // would otherwise write to a vector that no longer exists.
        Reader->HitMap->OnFillRect = nullptr;
        return items;
    }

    TLeafkit* Reader = nullptr;
};

class BundledBook : public ::testing::TestWithParam<TBundledBook> {
protected:
    static void SetUpTestSuite() { plat::Start(plat::TBackendKind::Headless); }

    // GoogleTest makes a new fixture object for each test, so the result is kept in a static map
    // and each book is published once per run. The description sits behind a pointer, so its
    // address stays the same when another book is added. If publishing throws, the entry stays
    // null and the next call tries again.
    static const TBookDescription& Book() {
        static std::map<std::string, std::unique_ptr<TBookDescription>> published;
        std::unique_ptr<TBookDescription>& book = published[GetParam().Name];
        if (!book) {
            book = std::make_unique<TBookDescription>(PublishBook(BookSource(GetParam().Name)));
        }
        return *book;
    }

    // An empty vector stands for not written yet.
    static const std::vector<uint8_t>& Bytes() {
        static std::map<std::string, std::vector<uint8_t>> written;
        std::vector<uint8_t>& bytes = written[GetParam().Name];
        if (bytes.empty()) bytes = WriteBook(Book());
        return bytes;
    }

    static TLineMeasure& Measure() {
        static std::map<std::string, std::unique_ptr<TLineMeasure>> measures;
        std::unique_ptr<TLineMeasure>& measure = measures[GetParam().Name];
        if (!measure) measure = std::make_unique<TLineMeasure>(Book());
        return *measure;
    }
    static const TStyleDescription& StyleAt(uint16_t style) { return Measure().StyleAt(style); }
    static bool IsImageStyle(uint16_t style) { return Measure().IsImageStyle(style); }
    static int32_t NaturalWidth(const TLineDescription& line) { return Measure().NaturalWidth(line); }

    // The pages a reader window shows: the cover alone, then every pair.
    static std::vector<int32_t> Views() {
        // A book of five pages gives the views 0, 1 and 3: the cover, then pages 1 and 2, then 3
        // and 4.
        std::vector<int32_t> views{0};
        for (int32_t page = 1; page < int32_t(Book().Pages.size()); page += 2) views.push_back(page);
        return views;
    }
};

TEST_P(BundledBook, IsASpreadOfCompletePairsThatFitsASmallScreen) {
    const TBookHeader& h = Book().Header;
    // Width covers both pages of a spread, so the column of one page must take up less than half
    // of it.
    EXPECT_LT(2 * (h.Width - (h.LeftMargin + h.RightMargin)), h.Width);
    EXPECT_EQ(h.FirstPairedPage, 1);
    EXPECT_LE(h.Width, 1024);
    EXPECT_LE(h.Height, 768);
    EXPECT_GE(Book().Pages.size(), GetParam().LeastPages);
    // A cover and n pairs make 1 + 2n pages: 31 pages are the cover and 15 pairs.
    EXPECT_EQ(Book().Pages.size() % 2, 1u) << "the last right page has a facing left page";
    EXPECT_NE(h.BackgroundImage, -1) << "a paper texture";
}

TEST_P(BundledBook, EveryLineFitsItsColumnAndEveryPageItsHeight) {
    const TBookHeader& h = Book().Header;
    const int32_t column = h.Width - (h.LeftMargin + h.RightMargin);
    for (size_t p = 0; p < Book().Pages.size(); ++p) {
        int32_t top = h.TopMargin;
        for (const TLineDescription& line : Book().Pages[p].Lines) {
            EXPECT_EQ(line.Height, line.Ascent + line.Descent);
            EXPECT_LE(NaturalWidth(line) + line.LeftIndent + line.RightIndent, column) << "page " << p;
            // The width stored in the line must equal the one measured afresh, not merely fit the
            // column.
            EXPECT_EQ(NaturalWidth(line), line.Width) << "page " << p;
            top += line.Height;
        }
        // The comparison is strict: a page whose lines end exactly at the bottom margin counts as
        // too full. With a height of 600 and a bottom margin of 40, the lines may end at 559 at
        // most.
        EXPECT_LT(top, h.Height - h.BottomMargin) << "page " << p << " loses its last line";
    }
}

// The reader's own measurement: after a page is drawn, each of its lines
// holds the natural width the renderer measured before widening its spaces.
TEST_P(BundledBook, TheReaderMeasuresEveryLineWithinItsColumn) {
    TReaderWindow window(Bytes());
    TBook& book = *window.Reader->Book;
    const int32_t column = book.ContentWidth();
    size_t measured = 0;
    for (int32_t view : Views()) {
        book.GoToPage(view);
        ASSERT_EQ(book.CurrentPage(), view);
        // A view has one or two pages to check; the right one is added only when the current page
        // is paired and its content is there.
        std::vector<std::pair<int32_t, TPage*>> shown{{view, book.CurrentContent()}};
        if (book.IsSpread() && book.CurrentIsPaired() && book.FacingContent())
            shown.push_back({view + 1, book.FacingContent()});
        for (auto [page, content] : shown) {
            ASSERT_TRUE(book.PageError.empty()) << "page " << page << ": " << book.PageError;
            for (const TLine& line : content->Lines) {
                EXPECT_LE(line.LeftIndent + line.Width + line.RightIndent, column) << "page " << page;
                ++measured;
            }
        }
    }
    // Guards against a pass in which the loops met hardly any lines.
    EXPECT_GT(measured, 100u);
}

TEST_P(BundledBook, LinksAndAnchorsMeetAndImagesAreInTheBook) {
    std::set<std::string> anchorNames;
    for (const TAnchor& anchor : Book().Anchors) anchorNames.insert(anchor.Name);
    bool external = false;
    for (const TStyleDescription& style : Book().Styles) {
        if (style.Link.starts_with("#")) {
            EXPECT_TRUE(anchorNames.count(style.Link.substr(1))) << style.Link;
        }
        external = external || style.Link.starts_with("https://");
    }
    EXPECT_TRUE(external);
    const TBookHeader& h = Book().Header;
    // The ten digit images stand in a row from DigitImageBase, so the last of them must exist as
    // well.
    ASSERT_LT(size_t(h.DigitImageBase + 9), Book().Images.size());
    EXPECT_GT(h.DigitImageBase, 0) << "a digit item with code 0 would be drawn at the page's corner";
    std::set<uint16_t> references, marks;
    bool picture = false;
    for (size_t p = 0; p < Book().Pages.size(); ++p)
        for (const TLineDescription& line : Book().Pages[p].Lines)
            for (const TItemDescription& item : line.Items) {
                // An item of style 3 marks the place of an anchor and one of style 4 refers to an
                // anchor; in both, Code is the anchor's index. An index out of range makes at()
                // throw, which fails the test.
                if (item.Style == 3) {
                    EXPECT_EQ(Book().Anchors.at(item.Code).Page, int32_t(p)) << Book().Anchors.at(item.Code).Name;
                    marks.insert(item.Code);
                }
                if (item.Style == 4) references.insert(item.Code);
                if (IsImageStyle(item.Style)) {
                    EXPECT_LT(item.Code, Book().Images.size());
                    EXPECT_NE(item.Code, 0) << "image 0 would be drawn at the page's corner";
                    // Counts only images beyond the digits and the one after them: with a base of
                    // 5, codes up to 15 are left out and 16 is the first to count.
                    picture = picture || item.Code > h.DigitImageBase + 10;
                }
            }
    EXPECT_FALSE(references.empty());
    // The marks are a set, so an anchor marked twice counts once and cannot hide one that is
    // missing.
    EXPECT_EQ(marks.size(), Book().Anchors.size()) << "every anchor stands on a page";
    EXPECT_TRUE(picture);
}

// Every page as the current page, the way the slider can turn to any of them.
TEST_P(BundledBook, EveryPageOpensInTheReaderWindowWithoutRefusal) {
    std::set<uint16_t> linkStyles;
    TReaderWindow window(Bytes());
    TBook& book = *window.Reader->Book;
    for (int32_t page = 0; page < int32_t(Book().Pages.size()); ++page) {
        // Cleared so that a message left by an earlier page is not put down to this one.
        book.PageError.clear();
        book.GoToPage(page);
        ASSERT_EQ(book.CurrentPage(), page);
        // This call also draws the page, so PageError and the surface width are checked after it.
        for (const TViewItem& item : window.RegisteredItems()) linkStyles.insert(item.Style);
        EXPECT_TRUE(book.PageError.empty()) << "page " << page << ": " << book.PageError;
        EXPECT_EQ(window.Reader->Surface->Width, page == 0 ? Book().Header.Width / 2 : Book().Header.Width);
    }
    EXPECT_TRUE(linkStyles.count(4)) << "an anchor reference is a link";
    // The book's own styles are numbered after the built-in ones, so its first style has the
    // number BuiltInStyles.
    for (uint16_t style = BuiltInStyles; style < BuiltInStyles + Book().Styles.size(); ++style)
        if (!StyleAt(style).Link.empty()) {
            EXPECT_TRUE(linkStyles.count(style)) << StyleAt(style).Link;
        }
}

// The render tool's own path, a reader opened on one page, for the first views.
TEST_P(BundledBook, TheRenderToolOpensTheCoverAndTheFirstSpread) {
    for (int32_t page : {0, 1}) {
        // The session takes ownership of its source, so each page needs a new one.
        auto source = std::make_unique<TMemFile>();
        source->Data = Bytes();
        TPageSession session(std::move(source), page);  // a refused page raises
        EXPECT_EQ(session.PageImage().Width, page == 0 ? Book().Header.Width / 2 : Book().Header.Width);
        EXPECT_FALSE(session.RegisteredRects().empty()) << "page " << page << " has links";
    }
}

// Every internal link and page reference the reader draws, followed as the
// reader follows it: the view that opens shows the page of its anchor, and
// going back returns to the view it was followed from.
TEST_P(BundledBook, EveryInternalLinkOpensTheViewThatShowsItsAnchor) {
    TReaderWindow window(Bytes());
    TLeafkit& reader = *window.Reader;
    TBook& book = *reader.Book;
    size_t followed = 0;
    for (int32_t view : Views()) {
        book.GoToPage(view);
        std::set<std::string> tried;
        for (const TViewItem& item : window.RegisteredItems()) {
            // Both kinds of link are brought to the form #name, so a reference and a text link to
            // the same anchor count as one target.
            const std::string target = item.Style == 4 ? "#" + AnchorList.at(item.Code).Name : StyleOf(item.Style).Link;
            // Leaves out external links and targets already followed from this view; insert
            // reports false for a repeat.
            if (!target.starts_with("#") || !tried.insert(target).second) continue;
            auto anchor = std::find_if(AnchorList.begin(), AnchorList.end(),
                                       [&](const TAnchor& a) { return "#" + a.Name == target; });
            ASSERT_NE(anchor, AnchorList.end()) << target;
            reader.FollowLink(item);
            const int32_t shown = book.CurrentPage();
            const bool paired = book.IsSpread() && book.CurrentIsPaired();
            // An anchor on the right page opens the view of its left page: one on page 2 is
            // reached when page 1 is current and paired.
            EXPECT_TRUE(anchor->Page == shown || (paired && anchor->Page == shown + 1))
                << target << " on page " << anchor->Page << " opens the view of page " << shown;
            // The remaining items belong to this view, so the reader has to be back on it before
            // the next one is followed.
            reader.GoBack();
            EXPECT_EQ(book.CurrentPage(), view) << target;
            ++followed;
        }
    }
    EXPECT_GE(followed, 4u);
}

// Runs each parameterised test once for each book. The book's name becomes part of the test's
// name, where GoogleTest accepts only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Books, BundledBook, ::testing::Values(TBundledBook{"guide", 30}, TBundledBook{"alice", 13}),
                         [](const ::testing::TestParamInfo<TBundledBook>& book) { return std::string(book.param.Name); });

}  // namespace
