// The demo book is laid out so that the reader shows every line of it whole.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "book/bookstyle.h"
#include "platform/platform.h"
#include "base/MyClasses.h"
#include "tools/demobook.h"
#include "tools/pagesession.h"

namespace {

class DemoBookTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        plat::Start(plat::TBackendKind::Headless);
        Book = new TBookDescription(DemoBook());
    }
    static void TearDownTestSuite() {
        delete Book;
        Book = nullptr;
    }

    static const TStyleDescription& StyleAt(uint16_t style) { return Book->Styles.at(style - BuiltInStyles); }
    static bool IsImageStyle(uint16_t style) { return style == 1 || style == 2; }

    static plat::TFontId FontOf(uint16_t style) {
        auto found = Fonts.find(style);
        if (found != Fonts.end()) return found->second;
        TStyleFont font;
        font.SetName(StyleAt(style).FontName);
        font.Flags = StyleAt(style).Flags;
        font.Size = StyleAt(style).Size;
        return Fonts[style] = plat::CreateFont(FontSpecOf(font));
    }

    // The width the reader measures: characters one by one in their style's
    // font, an anchor reference as "0000" in the font drawn before it.
    static int32_t NaturalWidth(const TLineDescription& line) {
        int32_t width = 0;
        uint16_t lastChar = BuiltInStyles;
        for (const TItemDescription& item : line.Items) {
            if (item.Style >= BuiltInStyles) {
                char c = char(item.Code);
                width += plat::TextWidth(FontOf(item.Style), std::string_view(&c, 1));
                lastChar = item.Style;
            } else if (item.Style == 4) {
                width += plat::TextWidth(FontOf(lastChar), "0000");
            } else if (IsImageStyle(item.Style)) {
                width += Book->Images.at(item.Code).Width;
            }
        }
        return width;
    }

    static TBookDescription* Book;
    static std::map<uint16_t, plat::TFontId> Fonts;
};

TBookDescription* DemoBookTest::Book = nullptr;
std::map<uint16_t, plat::TFontId> DemoBookTest::Fonts;

TEST_F(DemoBookTest, IsASpreadOfCompletePairsThatFitsASmallScreen) {
    const TBookHeader& h = Book->Header;
    EXPECT_LT(2 * (h.Width - (h.LeftMargin + h.RightMargin)), h.Width);
    EXPECT_EQ(h.FirstPairedPage, 1);
    EXPECT_LE(h.Width, 1024);
    EXPECT_LE(h.Height, 768);
    EXPECT_GE(Book->Pages.size(), 13u);
    EXPECT_EQ(Book->Pages.size() % 2, 1u) << "the last right page has a facing left page";
}

TEST_F(DemoBookTest, EveryLineFitsItsColumnAndEveryPageItsHeight) {
    const TBookHeader& h = Book->Header;
    const int32_t column = h.Width - (h.LeftMargin + h.RightMargin);
    for (size_t p = 0; p < Book->Pages.size(); ++p) {
        int32_t top = h.TopMargin;
        for (const TLineDescription& line : Book->Pages[p].Lines) {
            EXPECT_EQ(line.Height, line.Ascent + line.Descent);
            EXPECT_LE(NaturalWidth(line) + line.LeftIndent + line.RightIndent, column) << "page " << p;
            top += line.Height;
        }
        EXPECT_LT(top, h.Height - h.BottomMargin) << "page " << p << " loses its last line";
    }
}

TEST_F(DemoBookTest, LinksAndAnchorsMeetAndImagesAreInTheBook) {
    std::set<std::string> anchorNames;
    for (const TAnchor& anchor : Book->Anchors) anchorNames.insert(anchor.Name);
    bool external = false;
    for (const TStyleDescription& style : Book->Styles) {
        if (style.Link.starts_with("#")) {
            EXPECT_TRUE(anchorNames.count(style.Link.substr(1))) << style.Link;
        }
        external = external || style.Link.starts_with("https://");
    }
    EXPECT_TRUE(external);
    const TBookHeader& h = Book->Header;
    ASSERT_LT(size_t(h.DigitImageBase + 9), Book->Images.size());
    EXPECT_GT(h.DigitImageBase, 0) << "a digit item with code 0 would be drawn at the page's corner";
    std::set<uint16_t> references;
    for (size_t p = 0; p < Book->Pages.size(); ++p)
        for (const TLineDescription& line : Book->Pages[p].Lines)
            for (const TItemDescription& item : line.Items) {
                if (item.Style == 3) {
                    EXPECT_EQ(Book->Anchors.at(item.Code).Page, int32_t(p));
                }
                if (item.Style == 4) references.insert(item.Code);
                if (IsImageStyle(item.Style)) {
                    EXPECT_LT(item.Code, Book->Images.size());
                    EXPECT_NE(item.Code, 0) << "image 0 would be drawn at the page's corner";
                }
            }
    EXPECT_FALSE(references.empty());
}

TEST_F(DemoBookTest, EveryPageOpensInTheReaderWindowWithoutRefusal) {
    const std::vector<uint8_t> bytes = WriteBook(*Book);
    std::set<uint16_t> linkStyles;
    for (int32_t page = 0; page < int32_t(Book->Pages.size()); ++page) {
        auto source = std::make_unique<TMemFile>();
        source->Data = bytes;
        TPageSession session(std::move(source), page);  // a refused page raises
        EXPECT_EQ(session.PageImage().Width, page == 0 ? Book->Header.Width / 2 : Book->Header.Width);
        for (const TRegisteredRect& rect : session.RegisteredRects()) linkStyles.insert(rect.Style);
    }
    EXPECT_TRUE(linkStyles.count(4)) << "an anchor reference is a link";
    for (uint16_t style = BuiltInStyles; style < BuiltInStyles + Book->Styles.size(); ++style)
        if (!StyleAt(style).Link.empty()) {
            EXPECT_TRUE(linkStyles.count(style)) << StyleAt(style).Link;
        }
}

}  // namespace
