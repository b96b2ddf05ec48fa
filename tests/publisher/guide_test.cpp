// The bundled guide as a reader sees it: a contents entry followed with the
// mouse and Backspace back, and small pictures of a few pages compared with
// golden ones, loosely enough to survive a change of font hinting but not a
// change of layout. LEAFKIT_UPDATE_GOLDEN=1 writes the golden pictures anew.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "book/anchorz.h"
#include "reader/reader_session.h"
#include "tools/pagesession.h"
#include "tools/pngfile.h"
#include "tools/publisher/publisher.h"

namespace fs = std::filesystem;

namespace {

fs::path SourceDir() {
    const char* dir = std::getenv("LEAFKIT_SOURCE_DIR");
    return dir ? fs::path(dir) : fs::path(".");
}

// The build puts each bundled book's Markdown beside the pictures it draws for it.
fs::path BookSource(const std::string& name) {
    const char* dir = std::getenv("LEAFKIT_BUILD_DIR");
    return (dir ? fs::path(dir) : fs::path(".")) / "books" / name / (name + ".md");
}

const TBookDescription& Guide() {
    static const TBookDescription guide = [] {
        plat::Start(plat::TBackendKind::Headless);
        return PublishBook(BookSource("guide"));
    }();
    return guide;
}

int32_t AnchorIndex(const std::string& name) {
    for (size_t i = 0; i < Guide().Anchors.size(); ++i)
        if (Guide().Anchors[i].Name == name) return int32_t(i);
    ADD_FAILURE() << "no anchor " << name;
    return -1;
}

// ---- A contents entry, followed

namespace hl = plat::headless;

class GuideSession : public reader_test::ReaderSession {};

TEST_F(GuideSession, AContentsEntryLeadsToItsChapterAndBackspaceReturns) {
    TLeafkit& reader = Open(Guide());
    hl::Key(plat::KeyDown);  // from the cover to the contents
    RunScript();
    ASSERT_EQ(reader.Book->CurrentPage(), 1);

    // The page number of the chapter on publishing, drawn by the reader as a link.
    const int32_t anchor = AnchorIndex("publishing-your-own-book");
    std::optional<plat::TPoint> cell;
    const T2D& map = *reader.HitMap;
    for (int32_t y = 0; y < map.Height && !cell; ++y)
        for (int32_t x = 0; x < map.Width && !cell; ++x)
            if (const TViewItem* item = map.ItemAt(x, y); item && item->Style == 4 && item->Code == anchor)
                cell = plat::TPoint{x + 2, y + 2};
    ASSERT_TRUE(cell) << "the contents show the chapter's page";

    hl::MoveMouseTo(reader.Handle, cell->X, cell->Y);
    hl::Click();
    RunScript();
    const int32_t page = Guide().Anchors[size_t(anchor)].Page;
    EXPECT_EQ(reader.Book->CurrentPage(), reader.Book->SpreadLeftPage(page));
    EXPECT_EQ(reader.BackList, std::vector<int32_t>{1});

    hl::Key(plat::KeyBackspace);
    RunScript();
    EXPECT_EQ(reader.Book->CurrentPage(), 1);
    EXPECT_TRUE(reader.BackList.empty());
}

// ---- Golden pictures

constexpr int32_t kShrink = 4;           // each golden pixel averages 4 x 4 page pixels
constexpr int kInkDifference = 48;       // a grey level difference that means ink moved
constexpr double kMostChanged = 0.005;   // share of pixels allowed to differ so much
constexpr double kMostMeanDifference = 4;

struct TGrey {
    int32_t Width = 0, Height = 0;
    std::vector<uint8_t> Levels;  // rows top-down
    int At(int32_t x, int32_t y) const { return Levels[size_t(y) * size_t(Width) + size_t(x)]; }
};

// The page image (rows bottom-up, blue-green-red-x) in grey, shrunk by averaging.
TGrey Shrunk(const plat::TPixelView& image) {
    TGrey grey{image.Width / kShrink, image.Height / kShrink, {}};
    grey.Levels.resize(size_t(grey.Width) * size_t(grey.Height));
    for (int32_t y = 0; y < grey.Height; ++y)
        for (int32_t x = 0; x < grey.Width; ++x) {
            double sum = 0;
            for (int32_t dy = 0; dy < kShrink; ++dy)
                for (int32_t dx = 0; dx < kShrink; ++dx) {
                    const int32_t row = image.Height - 1 - (y * kShrink + dy);
                    const uint8_t* p = image.Pixels + (size_t(row) * size_t(image.Width) + size_t(x * kShrink + dx)) * 4;
                    sum += 0.114 * p[0] + 0.587 * p[1] + 0.299 * p[2];
                }
            grey.Levels[size_t(y) * size_t(grey.Width) + size_t(x)] =
                uint8_t(std::lround(sum / (kShrink * kShrink)));
        }
    return grey;
}

// Empty when the two look alike; otherwise why not.
std::string Difference(const TGrey& a, const TGrey& b) {
    if (a.Width != b.Width || a.Height != b.Height)
        return "sizes differ: " + std::to_string(a.Width) + " x " + std::to_string(a.Height) + " and " +
               std::to_string(b.Width) + " x " + std::to_string(b.Height);
    size_t changed = 0;
    double total = 0;
    for (size_t i = 0; i < a.Levels.size(); ++i) {
        const int d = std::abs(int(a.Levels[i]) - int(b.Levels[i]));
        total += d;
        changed += d > kInkDifference;
    }
    const double share = double(changed) / double(a.Levels.size()), mean = total / double(a.Levels.size());
    if (share <= kMostChanged && mean <= kMostMeanDifference) return "";
    return std::to_string(changed) + " pixels (" + std::to_string(100 * share) + " %) differ by more than " +
           std::to_string(kInkDifference) + ", mean difference " + std::to_string(mean);
}

void SaveGrey(const fs::path& file, const TGrey& grey) {
    std::vector<uint8_t> pixels(size_t(grey.Width) * size_t(grey.Height) * 4, 0);
    for (int32_t y = 0; y < grey.Height; ++y)
        for (int32_t x = 0; x < grey.Width; ++x) {
            uint8_t* p = &pixels[(size_t(grey.Height - 1 - y) * size_t(grey.Width) + size_t(x)) * 4];
            p[0] = p[1] = p[2] = uint8_t(grey.At(x, y));
        }
    WritePng(file.string(), {pixels.data(), grey.Width, grey.Height});
}

TGrey LoadGrey(const fs::path& file) {
    const TPngImage png = ReadPng(file.string());
    TGrey grey{png.Width, png.Height, {}};
    for (uint32_t pixel : png.Pixels) grey.Levels.push_back(uint8_t(pixel & 0xFF));
    return grey;
}

// A copy of a page image with part of it changed by edit(x, y) -> source (x, y).
std::vector<uint8_t> Remapped(const plat::TPixelView& image,
                              const std::function<std::pair<int32_t, int32_t>(int32_t, int32_t)>& from) {
    std::vector<uint8_t> out(size_t(image.Width) * size_t(image.Height) * 4);
    for (int32_t y = 0; y < image.Height; ++y)
        for (int32_t x = 0; x < image.Width; ++x) {
            auto [sx, sy] = from(x, y);
            sx = std::clamp(sx, 0, image.Width - 1);
            sy = std::clamp(sy, 0, image.Height - 1);
            const uint8_t* p = image.Pixels + (size_t(image.Height - 1 - sy) * size_t(image.Width) + size_t(sx)) * 4;
            std::copy(p, p + 4, &out[(size_t(image.Height - 1 - y) * size_t(image.Width) + size_t(x)) * 4]);
        }
    return out;
}

std::unique_ptr<TPageSession> SessionOn(int32_t page) {
    auto source = std::make_unique<TMemFile>();
    source->Data = WriteBook(Guide());
    return std::make_unique<TPageSession>(std::move(source), page);
}

// The comparison itself. A change of hinting leaves every glyph where it
// was and changes its shape by about a pixel: glyphs drawn a pixel to the
// side, or the whole page blurred by a pixel, still pass. Text moved down by
// a line does not.
TEST(GuidePictures, TheComparisonForgivesHintingButNotLayout) {
    auto session = SessionOn(7);
    const plat::TPixelView page = session->PageImage();
    const TBookHeader& h = Guide().Header;
    const TGrey golden = Shrunk(page);

    const int32_t columnRight = h.Width - h.RightMargin;
    std::vector<uint8_t> nudged = Remapped(page, [&](int32_t x, int32_t y) {
        const bool text = x > h.LeftMargin && x < columnRight && y >= h.TopMargin && y < h.Height - h.BottomMargin;
        return std::make_pair(text ? x - 1 : x, y);
    });
    EXPECT_EQ(Difference(golden, Shrunk({nudged.data(), page.Width, page.Height})), "");

    std::vector<uint8_t> blurred(size_t(page.Width) * size_t(page.Height) * 4);
    for (int32_t y = 0; y < page.Height; ++y)
        for (int32_t x = 0; x < page.Width; ++x)
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int32_t dy = -1; dy <= 1; ++dy)
                    for (int32_t dx = -1; dx <= 1; ++dx) {
                        const int32_t sx = std::clamp(x + dx, 0, page.Width - 1), sy = std::clamp(y + dy, 0, page.Height - 1);
                        sum += page.Pixels[(size_t(sy) * size_t(page.Width) + size_t(sx)) * 4 + size_t(c)];
                    }
                blurred[(size_t(y) * size_t(page.Width) + size_t(x)) * 4 + size_t(c)] = uint8_t(sum / 9);
            }
    EXPECT_EQ(Difference(golden, Shrunk({blurred.data(), page.Width, page.Height})), "");

    constexpr int32_t kLine = 20;
    std::vector<uint8_t> moved = Remapped(page, [&](int32_t x, int32_t y) {
        return std::make_pair(x, y >= h.TopMargin ? y - kLine : y);
    });
    EXPECT_NE(Difference(golden, Shrunk({moved.data(), page.Width, page.Height})), "");
}

TEST(GuidePictures, TheCoverTheContentsAndAPageWithAPictureLookAsTheyShould) {
    const bool update = std::getenv("LEAFKIT_UPDATE_GOLDEN") != nullptr;
    for (int32_t page : {0, 1, 7}) {
        const fs::path golden = SourceDir() / "tests" / "publisher" / "golden" / ("guide-" + std::to_string(page) + ".png");
        const TGrey shown = Shrunk(SessionOn(page)->PageImage());
        if (update) {
            fs::create_directories(golden.parent_path());
            SaveGrey(golden, shown);
            continue;
        }
        ASSERT_TRUE(fs::exists(golden)) << golden << " is missing: run with LEAFKIT_UPDATE_GOLDEN=1";
        EXPECT_EQ(Difference(LoadGrey(golden), shown), "") << "page " << page << " against " << golden;
    }
}

}  // namespace
