// What the reader skips when it draws fast (views prepared while it waits,
// only what changed drawn again and copied to the window) is a cache: whole
// sessions through the reader's own loop (turns by key, corner and Space, THE
// END, a slider jump, a link and Back, About), drawn fast and drawn plainly,
// must show the same pixels, leave the same item map, the same pages loaded
// with the same widths, the same refusals, text state, boxes and remembered
// page.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/regstuff.h"
#include "book/anchorz.h"
#include "book/bookstyle.h"
#include "book/imageclass.h"
#include "reader/reader_session.h"

namespace reader_test {
namespace {

constexpr uint16_t kAnchorReference = 4, kGlyphStyle = 2, kPictureStyle = 1;
constexpr uint16_t kRoman = 5, kItalic = 6, kLinked = 7, kStruck = 8;
constexpr uint16_t kTile = 0, kFirstDigit = 1, kOrnament = 11, kPicture = 12, kStripe = 13;

// A digest of each row of pixels, top row first: a row that differs in any
// pixel gives another digest, save for odds of one in 2^64.
template <typename TRowOf>
std::vector<uint64_t> RowDigests(int32_t width, int32_t height, TRowOf rowOf) {
    std::vector<uint64_t> rows;
    for (int32_t y = 0; y < height; ++y) {
        const uint32_t* row = rowOf(y);
        uint64_t digest = 0x9E3779B97F4A7C15u;
        for (int32_t x = 0; x < width; ++x) {
            digest = (digest ^ row[x]) * 0xFF51AFD7ED558CCDu;
            digest ^= digest >> 32;
        }
        rows.push_back(digest);
    }
    return rows;
}

// Runs of equal values: item maps are mostly empty.
template <typename T>
std::vector<std::pair<T, uint32_t>> Runs(const std::vector<T>& values) {
    std::vector<std::pair<T, uint32_t>> runs;
    for (const T& value : values)
        if (!runs.empty() && runs.back().first == value)
            ++runs.back().second;
        else
            runs.push_back({value, 1});
    return runs;
}

// What an observer can see of the reader after each step of a session.
struct TObservation {
    int32_t Page = 0;
    int32_t Width = 0;
    uint32_t Presents = 0;
    std::vector<uint64_t> Shown, Surface;  // row digests
    // Each cell's item as page, line and item index, -1 for none.
    std::vector<std::pair<int64_t, uint32_t>> Map;
    std::vector<uint8_t> Unloaded;
    std::vector<int32_t> Widths;  // every item of every loaded page
    std::string PageError;
    int32_t Style = 0;
    uint32_t Colour = 0;
    bool OwnFont = false, ReplacedFont = false;
    plat::TFontMetrics Metrics;
    std::vector<std::string> Windows;
    std::vector<int32_t> BackList;

    bool operator==(const TObservation& o) const {
        return Page == o.Page && Width == o.Width && Presents == o.Presents && Shown == o.Shown &&
               Surface == o.Surface && Map == o.Map && Unloaded == o.Unloaded && Widths == o.Widths &&
               PageError == o.PageError && Style == o.Style && Colour == o.Colour && OwnFont == o.OwnFont &&
               ReplacedFont == o.ReplacedFont && Metrics.Height == o.Metrics.Height &&
               Metrics.Ascent == o.Metrics.Ascent && Windows == o.Windows && BackList == o.BackList;
    }
};

TObservation Observe(TLeafkit& reader) {
    TObservation o;
    TBook& book = *reader.Book;
    o.Page = book.CurrentPage();
    o.Width = reader.ViewWidth;
    o.Presents = hl::State(reader.Handle).Presents;
    const hl::TShownImage& shown = hl::Shown(reader.Handle);
    o.Shown = RowDigests(shown.Width, shown.Height,
                         [&shown](int32_t y) { return shown.Pixels.data() + size_t(y) * size_t(shown.Width); });
    const TSurface& surface = *reader.Surface;
    o.Surface = RowDigests(surface.Width, surface.Height, [&surface](int32_t y) { return surface.Row(y); });
    std::unordered_map<const TViewItem*, int64_t> position;
    for (size_t p = 0; p < book.Pages.size(); ++p) {
        const TPage& page = book.Pages[p];
        o.Unloaded.push_back(page.Unloaded);
        for (size_t l = 0; l < page.Lines.size(); ++l)
            for (size_t i = 0; i < page.Lines[l].Items.size(); ++i) {
                const TViewItem& item = page.Lines[l].Items[i];
                position[&item] = (int64_t(p) << 40) | (int64_t(l) << 20) | int64_t(i);
                o.Widths.push_back(item.CachedWidth);
            }
    }
    std::vector<int64_t> cells;
    const T2D& map = *reader.HitMap;
    for (int32_t y = 0; y < map.Height; ++y)
        for (int32_t x = 0; x < map.Width; ++x) {
            const TViewItem* item = map.ItemAt(x, y);
            auto found = item ? position.find(item) : position.end();
            cells.push_back(item ? (found == position.end() ? -2 : found->second) : -1);
        }
    o.Map = Runs(cells);
    o.PageError = book.PageError;
    o.Style = surface.CurrentStyle;
    o.Colour = plat::TextColour(*surface.DC);
    o.OwnFont = surface.Font != NoFont;
    o.ReplacedFont = surface.PreviousFont != NoFont;
    o.Metrics = plat::FontMetrics(plat::SelectedFont(*surface.DC));
    for (plat::TWindowId window : hl::Windows())
        if (hl::State(window).Visible) o.Windows.push_back(hl::State(window).Caption);
    o.BackList = reader.BackList;
    return o;
}

TImageDescription Filled(int32_t width, int32_t height, int32_t ascent, uint32_t colour, uint32_t keyed = 0) {
    TImageDescription image{width, height, ascent, 0, std::vector<uint32_t>(size_t(width * height), colour)};
    for (size_t i = 0; keyed && i < image.Pixels.size(); i += 3) image.Pixels[i] = keyed;
    return image;
}

TLineDescription Line(uint8_t alignment, std::vector<TItemDescription> items) {
    TLineDescription line;
    line.Height = 22;
    line.Ascent = 17;
    line.Descent = 5;
    line.Alignment = alignment;
    line.Items = std::move(items);
    return line;
}

std::vector<TItemDescription> Words(const std::string& text, uint16_t style) { return TextItems(text, style); }

std::vector<TItemDescription> Join(std::vector<std::vector<TItemDescription>> parts) {
    std::vector<TItemDescription> items;
    for (auto& part : parts) items.insert(items.end(), part.begin(), part.end());
    return items;
}

// Page p: an anchor reference first on every third page (drawn in whatever
// font the view before left selected), justified text in several styles, a
// link, glyph images and a picture; each page ends in a style of its own, so
// the views leave different text states behind, in fonts whose digits differ
// in width.
TPageDescription RichPage(int p) {
    static const uint16_t lastStyles[] = {kRoman, kItalic, kStruck};
    TPageDescription page;
    std::vector<TItemDescription> first;
    if (p % 3 == 0) first.push_back({uint16_t(p % 3), kAnchorReference});
    page.Lines.push_back(Line(0, Join({first, Words(" Chapter " + std::to_string(p), kItalic)})));
    page.Lines.push_back(Line(3, Join({Words("The reader turns a page of laid out lines, ", kRoman),
                                       Words("justified", kItalic), Words(" between margins.", kRoman)})));
    page.Lines.push_back(Line(3, Join({Words("See ", kRoman), Words("the target", kLinked), Words(" or page ", kRoman),
                                       {{2, kAnchorReference}}, Words(" for more of it.", kRoman)})));
    page.Lines.push_back(Line(2, Join({{{kOrnament, kGlyphStyle}}, Words(" ornament ", kStruck),
                                       {{kOrnament, kGlyphStyle}}, {{kPicture, kPictureStyle}}})));
    // On every other page the tile at the corner (code 0) over the frame, and
    // a stripe wider than the column, over the fold.
    if (p % 2 == 1) page.Lines.push_back(Line(0, {{kTile, kPictureStyle}, {kStripe, kPictureStyle}}));
    page.Lines.push_back(Line(1, Words("Last words of page " + std::to_string(p), lastStyles[p % 3])));
    return page;
}

TBookDescription RichBook(bool spread, int pages) {
    TBookDescription book;
    book.Header.Title = spread ? "Rich spread" : "Rich single";
    book.Header.Edition = "First";
    book.Header.Width = spread ? 640 : 320;
    book.Header.Height = 300;
    book.Header.LeftMargin = 20;
    book.Header.RightMargin = spread ? 340 : 20;
    book.Header.TopMargin = 20;
    book.Header.BottomMargin = 40;
    book.Header.BackgroundImage = kTile;
    book.Header.DigitImageBase = kFirstDigit;
    book.Header.GlyphTransparency = 60;
    book.Header.GlyphKeyColour = {0xFF, 0xFF, 0xFF};
    book.Header.FirstPairedPage = 1;
    book.Header.FoldLine = 1;
    book.Header.FoldLineColour = 0x806040;
    book.Header.PrintEnabled = 0;
    book.Images.push_back(Filled(7, 5, 0, 0xF4EEDD));
    for (uint32_t d = 0; d < 10; ++d) book.Images.push_back(Filled(5, 7, 7, 0x101010 * (d + 1)));
    book.Images.push_back(Filled(9, 9, 8, 0x2040C0, 0xFFFFFF));
    book.Images.push_back(Filled(24, 14, 12, 0xC04020));
    book.Images.push_back(Filled(330, 4, 4, 0x30A030));
    book.Anchors = {{"cover", 0}, {"target", pages - 3}, {"two", 2}};
    book.Styles = {{"Arial", 0, 11, 0x202020, 1, ""},
                   {"Times New Roman", TStyleFont::Italic, 15, 0x000080, 1, ""},
                   {"Arial", TStyleFont::Underline, 11, 0xA04000, 1, "#target"},
                   {"Courier New", TStyleFont::StrikeOut, 9, 0x006000, 1, ""}};
    for (int p = 0; p < pages; ++p) book.Pages.push_back(RichPage(p));
    return book;
}

// The book with one page whose block is damaged.
std::vector<uint8_t> WithDamagedPage(const TBookDescription& book, int page) {
    TBookBlocks blocks = BlocksOf(book);
    std::vector<uint8_t>& block = blocks.Pages[size_t(page)];
    for (size_t i = 8; i < block.size(); i += 5) block[i] ^= 0x5A;
    return AssembleBook(blocks).Bytes;
}

// One phase of a session: queues steps on the reader as it stands; false
// when the session is over.
using TPhase = std::function<bool(TLeafkit& reader, int phase)>;

class PreparedViews : public ReaderSession {
protected:
    // The whole reader on the book, the welcome box answered, then the phases
    // one after the other, each run until its script is used up; an
    // observation after each input, and the page stored at the end.
    std::vector<TObservation> Session(const std::vector<uint8_t>& bytes, TDrawing drawing, const TPhase& phases,
                                      uint32_t& preparedTurns, std::string& stored) {
        Restart();
        hl::UseBufferLayout(Layout);
        Seen.clear();
        hl::Key(plat::KeyEnter);  // the welcome box
        Reader = NewWindow<TLeafkit>(MemorySource(bytes), TReaderMode::Reading, drawing);
        Reader->Show();
        Seen.push_back(Observe(*Reader));
        for (int phase = 0; phases(*Reader, phase); ++phase) EXPECT_TRUE(RunScript()) << "phase " << phase;
        preparedTurns = Reader->PreparedTurns;
        Printed = PrintedPages();
        const std::string section = Reader->BookSection();
        Close();
        stored = ReadSetting(section, "LastViewedPage");
        return std::move(Seen);
    }

    // Both ways of drawing, compared step by step.
    void ExpectSameSessions(const std::vector<uint8_t>& bytes, const TPhase& phases) {
        uint32_t preparedTurns = 0, unpreparedTurns = 0;
        std::string preparedStored, unpreparedStored;
        const std::vector<TObservation> prepared = Session(bytes, TDrawing::Fast, phases, preparedTurns, preparedStored);
        const std::vector<std::vector<uint64_t>> preparedPrinted = Printed;
        const std::vector<TObservation> drawn = Session(bytes, TDrawing::Plain, phases, unpreparedTurns, unpreparedStored);
        EXPECT_TRUE(preparedPrinted == Printed) << "the printed pages";
        ASSERT_EQ(prepared.size(), drawn.size());
        for (size_t i = 0; i < prepared.size(); ++i) {
            const TObservation &a = prepared[i], &b = drawn[i];
            ASSERT_EQ(a.Page, b.Page) << "step " << i;
            EXPECT_TRUE(a.Shown == b.Shown) << "the window at step " << i << ", page " << b.Page;
            EXPECT_TRUE(a.Surface == b.Surface) << "the page surface at step " << i << ", page " << b.Page;
            EXPECT_TRUE(a.Map == b.Map) << "the item map at step " << i << ", page " << b.Page;
            EXPECT_TRUE(a.Widths == b.Widths) << "the widths at step " << i << ", page " << b.Page;
            EXPECT_TRUE(a == b) << "step " << i << ", page " << b.Page;
        }
        EXPECT_EQ(preparedStored, unpreparedStored);
        EXPECT_EQ(unpreparedTurns, 0u);
        EXPECT_GE(preparedTurns, MinimumPreparedTurns) << "the prepared session showed prepared views";
    }

    // The same drawing on device-backed buffers laid out as a desktop may lay
    // them out, compared step by step with the default layout's.
    void ExpectSameInEveryLayout(const std::vector<uint8_t>& bytes, const TPhase& phases) {
        uint32_t turns = 0;
        std::string stored, storedThere;
        Layout = {};
        const std::vector<TObservation> expected = Session(bytes, TDrawing::Fast, phases, turns, stored);
        for (const hl::TBufferLayout layout : {hl::TBufferLayout{true, 0}, hl::TBufferLayout{true, 8}, hl::TBufferLayout{false, 8}}) {
            SCOPED_TRACE(testing::Message() << (layout.TopDown ? "top-down" : "bottom-up") << ", padded by " << layout.RowPadding);
            Layout = layout;
            const std::vector<TObservation> seen = Session(bytes, TDrawing::Fast, phases, turns, storedThere);
            ASSERT_EQ(seen.size(), expected.size());
            for (size_t i = 0; i < seen.size(); ++i) EXPECT_TRUE(seen[i] == expected[i]) << "step " << i << ", page " << expected[i].Page;
            EXPECT_EQ(storedThere, stored);
        }
        Layout = {};
    }

    void Note() {
        hl::Call([this] { Seen.push_back(Observe(*Reader)); });
    }
    void Key(uint32_t key) {
        hl::Key(key);
        Note();
    }
    void ClickAt(int32_t x, int32_t y) {
        hl::MoveMouseTo(Reader->Handle, x, y);
        hl::Click();
        Note();
    }

    // Every kind of turn and THE END, then the inputs that draw anew in
    // between: a slider jump, a link and Back, About.
    TPhase TurnEverywhere(int pages, int zigzags) {
        return [this, pages, zigzags](TLeafkit& reader, int phase) {
            const int32_t w = reader.Width(), h = reader.Height();
            switch (phase) {
            case 0:
                for (int i = 0; i < pages; ++i) Key(plat::KeyDown);
                hl::Key(plat::KeyDown);  // past the end
                Key(plat::KeyEnter);     // "Ok" on THE END
                for (int i = 0; i < pages; ++i) Key(plat::KeyUp);
                for (uint32_t k : {plat::KeyDown, plat::KeyDown, plat::KeyUp, plat::KeyDown, plat::KeyEnter,
                                   plat::KeySpace, plat::KeyUp, plat::KeyUp, plat::KeyDown, plat::KeyDown})
                    Key(k);
                // Back and forth from every page: a view kept from one side
                // is shown again from the other, after a view that left
                // another text state behind.
                for (int i = 0; i < pages; ++i) Key(plat::KeyUp);
                for (int i = 0; i < zigzags; ++i)
                    for (uint32_t k : {plat::KeyDown, plat::KeyDown, plat::KeyUp}) Key(k);
                return true;
            case 1:  // the corners, where their triangles are thickest
                ClickAt(w - 10, h - 10);
                ClickAt(w - 10, h - 10);
                ClickAt(10, h - 10);
                ClickAt(10, h - 10);
                ClickAt(w - 10, h - 10);
                hl::MoveMouseTo(reader.Handle, w / 2, 10);
                Key(plat::KeyDown);
                return true;
            case 2:  // a slider jump and turns from there
                ClickAt(w - 10, h / 2);
                Key(plat::KeyDown);
                Key(plat::KeyUp);
                Key(plat::KeyUp);
                return true;
            case 3:
                if (std::optional<plat::TPoint> link = FirstLinkCell()) {
                    ClickAt(link->X, link->Y);
                    Key(plat::KeyDown);
                    Key(plat::KeyBackspace);
                    Key(plat::KeyDown);
                }
                return true;
            case 4:  // About shows the cover behind its box, then the page again
                ClickAt(20, 20);
                Key(plat::KeyEnter);
                Key(plat::KeyDown);
                hl::Wait(1200);
                Key(plat::KeyUp);
                return true;
            default:
                return false;
            }
        };
    }

    // Each printed image's row digests, in the order printed.
    static std::vector<std::vector<uint64_t>> PrintedPages() {
        std::vector<std::vector<uint64_t>> pages;
        for (const hl::TPrintJob& job : hl::PrintJobs())
            for (const hl::TPrintedPage& page : job.Pages)
                for (const hl::TPrintedImage& printed : page.Images) {
                    const hl::TShownImage& image = printed.Image;
                    pages.push_back(RowDigests(image.Width, image.Height, [&image](int32_t y) {
                        return image.Pixels.data() + size_t(y) * size_t(image.Width);
                    }));
                }
        return pages;
    }

    std::vector<TObservation> Seen;
    std::vector<std::vector<uint64_t>> Printed;  // by the last session
    uint32_t MinimumPreparedTurns = 1;
    hl::TBufferLayout Layout;  // of the device-backed buffers of a session
};

TEST_F(PreparedViews, ASpreadBookShowsTheSameAsEverWhateverWasPrepared) {
    MinimumPreparedTurns = 12;
    ExpectSameSessions(WriteBook(RichBook(true, 12)), TurnEverywhere(7, 7));
}

TEST_F(PreparedViews, ASinglePageBookShowsTheSameAsEverWhateverWasPrepared) {
    MinimumPreparedTurns = 12;
    ExpectSameSessions(WriteBook(RichBook(false, 9)), TurnEverywhere(9, 9));
}

// A damaged page is refused when the view showing it is shown, prepared or not.
TEST_F(PreparedViews, RefusalsAreReportedWhenTheirViewIsShown) {
    ExpectSameSessions(WithDamagedPage(RichBook(true, 12), 6), TurnEverywhere(7, 7));
    ExpectSameSessions(WithDamagedPage(RichBook(false, 9), 4), TurnEverywhere(9, 9));
}

// Once the views of a turn are prepared, their pictures are let go but the
// background tile and the digits: a view shows them from its pixels, and the
// next drawing of a page decodes its pictures again, to the same pixels.
TEST_F(PreparedViews, PicturesAreLetGoOnceTheViewsAreDrawnAndDecodedAgainToDrawThem) {
    TBookDescription book = RichBook(false, 9);
    const uint16_t coverPicture = uint16_t(book.Images.size());
    book.Images.push_back(Filled(40, 30, 30, 0x8030C0));
    book.Pages[0].Lines.push_back(Line(0, {{coverPicture, kPictureStyle}}));
    const std::vector<uint8_t> bytes = WriteBook(book);

    Restart();
    hl::Key(plat::KeyEnter);  // the welcome box
    Reader = NewWindow<TLeafkit>(MemorySource(bytes), TReaderMode::Reading, TDrawing::Fast);
    Reader->Show();
    const auto expectHeldButEveryPage = [&](const char* when) {
        for (size_t i = 0; i < ImageList.size(); ++i)
            EXPECT_EQ(ImageList[i]->PictureHeld(), i == kTile || (i >= kFirstDigit && i < kFirstDigit + 10u))
                << "picture " << i << " " << when;
    };
    ASSERT_TRUE(RunScript());
    expectHeldButEveryPage("on the cover");
    for (int i = 0; i < 4; ++i) hl::Key(plat::KeyDown);
    ASSERT_TRUE(RunScript());
    ASSERT_EQ(Reader->Book->CurrentPage(), 4);
    expectHeldButEveryPage("on page 4");
    Close();

    ExpectSameSessions(bytes, TurnEverywhere(9, 3));
}

// At the end of the book no view is kept for the turn past it: the view two
// turns back is not at hand for a second turn back before the reader waits.
TEST_F(PreparedViews, AtTheEndOfTheBookNoViewIsKeptForTheTurnPastIt) {
    Restart();
    hl::Key(plat::KeyEnter);  // the welcome box
    Reader = NewWindow<TLeafkit>(MemorySource(WriteBook(RichBook(false, 9))), TReaderMode::Reading, TDrawing::Fast);
    Reader->Show();
    for (int i = 0; i < 8; ++i) hl::Key(plat::KeyDown);
    ASSERT_TRUE(RunScript());
    ASSERT_EQ(Reader->Book->CurrentPage(), 8);
    hl::Call([&] {
        const uint32_t before = Reader->PreparedTurns;
        SendMessage(Reader->Handle, WM_KEYDOWN, plat::KeyUp);
        EXPECT_EQ(Reader->PreparedTurns, before + 1) << "the turn back shows the view the last turn left";
        SendMessage(Reader->Handle, WM_KEYDOWN, plat::KeyUp);
        EXPECT_EQ(Reader->PreparedTurns, before + 1) << "page 6 is drawn: its view was not kept at page 8";
        EXPECT_EQ(Reader->Book->CurrentPage(), 6);
    });
    ASSERT_TRUE(RunScript());
    Close();
}

TEST_F(PreparedViews, BooksShowTheSameWhateverLayoutTheDesktopGivesTheirBuffers) {
    ExpectSameInEveryLayout(WriteBook(RichBook(true, 12)), TurnEverywhere(7, 3));
    ExpectSameInEveryLayout(WriteBook(RichBook(false, 9)), TurnEverywhere(9, 2));
}

TEST_F(PreparedViews, TheBundledBookShowsTheSameAsEverWhateverWasPrepared) {
    const char* build = std::getenv("LEAFKIT_BUILD_DIR");
    if (!build) GTEST_SKIP() << "LEAFKIT_BUILD_DIR is not set";
    std::ifstream file(std::string(build) + "/guide.bin", std::ios::binary);
    ASSERT_TRUE(file) << "the guide is built with the reader";
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    MinimumPreparedTurns = 20;
    ExpectSameSessions(bytes, TurnEverywhere(17, 4));
}

// The page surface as the next transfer to the window reads it.
struct TSurfaceSeen {
    uint8_t* Pixels = nullptr;
    TPixelsRecord Record;
};

TSurfaceSeen SurfaceOf(const TLeafkit& reader) { return {reader.Surface->Pixels, reader.Surface->Record}; }

void ExpectSameSurface(const TSurfaceSeen& now, const TSurfaceSeen& before) {
    EXPECT_EQ(now.Pixels, before.Pixels) << "the surface keeps its storage: no other page image was swapped in";
    EXPECT_EQ(now.Record.Id, before.Record.Id);
    EXPECT_EQ(now.Record.Base, before.Record.Base);
    EXPECT_EQ(now.Record.Changed, before.Record.Changed);
    EXPECT_EQ(now.Record.Unpresented, before.Record.Unpresented);
}

// Views are prepared in the page surface itself, which is given back as it
// was; beside it the reader holds packed views, far less than a page image.
class ViewsInTheSurface : public PreparedViews {
protected:
    // What the reader had queued is handled.
    void Settle(TLeafkit& reader) {
        for (int taken = 0; taken < kMostQueued && plat::EventPending(); ++taken) reader.ProcessMessage();
        ASSERT_FALSE(plat::EventPending());
    }
    // The reader waits as in its loop, with nothing queued: both views are prepared.
    void Wait(TLeafkit& reader) {
        Settle(reader);
        reader.Idle();
    }
    static size_t PageBytes(const TLeafkit& reader) {
        return size_t(reader.Surface->Width) * size_t(reader.Surface->Height) * sizeof(TPixel);
    }
    void Turn(TLeafkit& reader, uint32_t key) { SendMessage(reader.Handle, WM_KEYDOWN, key); }

    static constexpr int kMostQueued = 64;
};

TEST_F(ViewsInTheSurface, WaitingLeavesTheWindowsPictureAsItWasAndATurnTakesNoOtherImage) {
    const struct {
        const char* What;
        std::vector<uint8_t> Bytes;
    } books[] = {
        {"single pages", WriteBook(RichBook(false, 9))},
        {"a spread", WriteBook(RichBook(true, 12))},
        {"a damaged page ahead", WithDamagedPage(RichBook(false, 9), 4)},
        {"a damaged page behind", WithDamagedPage(RichBook(false, 9), 2)},
    };
    for (const auto& book : books) {
        SCOPED_TRACE(book.What);
        Restart();
        Reader = NewWindow<TLeafkit>(MemorySource(book.Bytes), TReaderMode::PagesOnly);
        Reader->Show();
        Reader->Book->GoToPage(3);
        for (uint32_t key : {plat::KeyDown, plat::KeyUp, plat::KeyUp, plat::KeyDown}) {
            SCOPED_TRACE(Reader->Book->CurrentPage());
            Settle(*Reader);
            const TObservation seen = Observe(*Reader);
            const TSurfaceSeen surface = SurfaceOf(*Reader);
            Wait(*Reader);
            EXPECT_TRUE(Observe(*Reader) == seen) << "pixels, item map, text state, refusals and transfers";
            ExpectSameSurface(SurfaceOf(*Reader), surface);
            EXPECT_GT(Reader->PreparedBytes(), 0u);
            EXPECT_LT(Reader->PreparedBytes(), PageBytes(*Reader));
            const uint32_t turns = Reader->PreparedTurns;
            Turn(*Reader, key);
            EXPECT_EQ(Reader->PreparedTurns, turns + 1);
            EXPECT_EQ(Reader->Surface->Pixels, surface.Pixels);
            EXPECT_EQ(Reader->Surface->Record.Id, surface.Record.Id);
            EXPECT_LT(Reader->PreparedBytes(), PageBytes(*Reader));
        }
        Close();
    }
}

// A turn that changes the window's width makes new images; no view packed
// for the old width is kept.
TEST_F(ViewsInTheSurface, AWidthChangeDropsThePackedViews) {
    TLeafkit& reader = Open(RichBook(true, 12));
    reader.Book->GoToPage(1);
    const int32_t spreadWidth = reader.ViewWidth;
    Wait(reader);
    EXPECT_GT(reader.PreparedBytes(), 0u);
    Turn(reader, plat::KeyUp);  // the cover, one page wide
    ASSERT_LT(reader.ViewWidth, spreadWidth);
    EXPECT_EQ(reader.PreparedBytes(), 0u);
    Wait(reader);
    Turn(reader, plat::KeyDown);  // the spread again
    ASSERT_EQ(reader.ViewWidth, spreadWidth);
    EXPECT_EQ(reader.PreparedBytes(), 0u);
    EXPECT_EQ(reader.PreparedTurns, 0u) << "a turn across a width change is drawn";
}

// Printing draws each page in the surface; the views prepared before it are
// shown afterwards as drawing them would, and the printed pages are those a
// plain reader prints.
TEST_F(PreparedViews, PrintingWhileViewsArePreparedPrintsAndShowsTheSame) {
    TBookDescription book = RichBook(false, 9);
    book.Header.PrintEnabled = 1;
    MinimumPreparedTurns = 3;
    ExpectSameSessions(WriteBook(book), [this](TLeafkit&, int phase) {
        if (phase > 0) return false;
        Key(plat::KeyDown);
        Key(plat::KeyDown);
        hl::ConfirmPrint({1, 3});  // around the page shown, whose neighbours are prepared
        ClickAt(10, 1 + AboutImage.Height + PrintImage.Height / 2);
        Key(plat::KeyEnter);  // "Printing completed"
        for (uint32_t k : {plat::KeyDown, plat::KeyUp, plat::KeyUp, plat::KeyDown}) Key(k);
        return true;
    });
    EXPECT_EQ(Printed.size(), 3u);
}

}  // namespace
}  // namespace reader_test
