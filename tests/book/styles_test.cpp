/*
 * Checks how style records are read from bytes, how styles are compared and collected in the
 * process-wide StyleTable, and how a style's font becomes a platform font description. TStyleBytes
 * builds the records, ReadFrom turns them into a style, and FindOrAdd gives the index of an equal
 * table entry or appends a copy. Comparison relies on the sum of a name's character codes instead
 * of the name, so several tests deal with where that sum comes from. Tests that change the table
 * use a fixture that resets it before and after.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "base/BookError.h"
#include "base/MyClasses.h"
#include "book/bookstyle.h"

namespace {

// Little-endian bytes of style records, written field by field.
struct TStyleBytes {
    std::vector<uint8_t> Bytes;

    TStyleBytes& Int32(int32_t value) {
        // Low byte first, so 10 becomes 0A 00 00 00. The value is made unsigned before shifting,
        // so -1 gives four FF bytes.
        for (int shift = 0; shift < 32; shift += 8) Bytes.push_back(uint8_t(uint32_t(value) >> shift));
        return *this;
    }
    TStyleBytes& Byte(uint8_t value) {
        Bytes.push_back(value);
        return *this;
    }
    TStyleBytes& Chars(const std::string& text) {
        Bytes.insert(Bytes.end(), text.begin(), text.end());
        return *this;
    }
    // A whole record as a container stores it: the true name sum.
    TStyleBytes& Record(uint8_t kind, const std::string& name = "", uint8_t flags = 0, int32_t size = 0,
                        int32_t colour = 0, const std::string& link = "") {
        // The fixed fields take 22 bytes in all, which is the whole record when name and link are
        // empty. ReadFrom expects exactly this order.
        return Int32(int32_t(name.size()))
            .Chars(name)
            .Byte(flags)
            .Int32(size)
            .Int32(colour)
            .Int32(NameSumOf(name))
            .Byte(kind)
            .Int32(int32_t(link.size()))
            .Chars(link);
    }
    // Hands out a copy, so the builder stays usable and each stream starts at its first byte.
    TMemFile Stream() const {
        TMemFile file;
        file.Data = Bytes;
        return file;
    }
};

TStyle Read(const TStyleBytes& bytes) {
    TMemFile file = bytes.Stream();
    TStyle style;
    style.ReadFrom(file);
    return style;
}

TStyle CharStyle(const std::string& name, uint8_t flags = 0, int32_t size = 10, int32_t colour = 0,
                 const std::string& link = "") {
    TStyle style(KindChar);
    // SetName also sets the name sum, which the comparisons need; setting Name alone would leave
    // the sum stale.
    style.Font->SetName(name);
    style.Font->Flags = flags;
    style.Font->Size = size;
    style.Font->Colour = colour;
    style.Link = link;
    return style;
}

// The table is process-wide: every test starts and ends with the built-in five.
class StyleTableTest : public ::testing::Test {
protected:
    // Resetting beforehand as well keeps these tests independent of styles added by code outside
    // this fixture.
    void SetUp() override { ResetStyles(); }
    void TearDown() override { ResetStyles(); }
};

}  // namespace

// The byte E9 must add 233; read as a signed char it would add -23.
TEST(StyleFont, NameSumCountsCharacterCodesAsUnsigned) {
    struct {
        std::string name;
        int32_t sum;
    } cases[] = {{"abc", 294}, {"", 0}, {"\xE9", 233}, {"Arial", 65 + 114 + 105 + 97 + 108}};
    for (const auto& c : cases) {
        TStyleFont font;
        // A wrong sum is put in first, so the empty name passes only if SetName really writes 0.
        font.NameSum = 99;
        font.SetName(c.name);
        EXPECT_EQ(font.Name, c.name);
        EXPECT_EQ(font.NameSum, c.sum) << c.name;
    }
}

// "ab" and "ba" both sum to 97 + 98 = 195, so they count as the same font although the names
// differ.
TEST(StyleFont, SameFontComparesSumFlagsSizeAndColourNotNames) {
    TStyleFont ab, ba;
    ab.SetName("ab");
    ba.SetName("ba");
    ab.Size = ba.Size = 12;
    ab.Colour = ba.Colour = 0x0000FF;
    EXPECT_TRUE(TStyleFont::SameFont(ab, ba));

    // The plus sign turns each lambda into a plain function pointer, giving the list a single
    // element type. Each change is made to a fresh copy, so one difference alone must be enough.
    for (auto change : {+[](TStyleFont& f) { f.Flags = TStyleFont::Bold; }, +[](TStyleFont& f) { f.Size = 11; },
                        +[](TStyleFont& f) { f.Colour = 0xFF0000; }, +[](TStyleFont& f) { f.SetName("abc"); }}) {
        TStyleFont other = ba;
        change(other);
        EXPECT_FALSE(TStyleFont::SameFont(ab, other));
    }
}

// The stored sum 1234 is kept although "Arial" adds up to 489: reading does not recompute it.
// AddToTable does that when it stores a copy.
TEST(StyleRecord, ReadsEveryFieldAndTakesTheNameSumAsStored) {
    TStyleBytes bytes;
    bytes.Int32(5).Chars("Arial").Byte(0x0B).Int32(14).Int32(0x00336699).Int32(1234).Byte(KindChar).Int32(6).Chars(
        "#intro");
    TStyle style = Read(bytes);
    EXPECT_EQ(style.Font->Name, "Arial");
    EXPECT_EQ(style.Font->Flags, 0x0B);
    EXPECT_EQ(style.Font->Size, 14);
    EXPECT_EQ(style.Font->Colour, 0x00336699);
    EXPECT_EQ(style.Font->NameSum, 1234);
    EXPECT_EQ(style.Kind, KindChar);
    EXPECT_EQ(style.Link, "#intro");
}

// One style object is reused for many records, so an empty field must clear the old value instead
// of leaving it in place.
TEST(StyleRecord, EmptyNameAndLinkReplaceWhatTheStyleHeld) {
    TStyle style = CharStyle("Times", TStyleFont::Italic, 9, 7, "http://x");
    TMemFile file = TStyleBytes().Record(KindPicture).Stream();
    style.ReadFrom(file);
    EXPECT_EQ(style.Font->Name, "");
    EXPECT_EQ(style.Font->NameSum, 0);
    EXPECT_EQ(style.Font->Flags, 0);
    EXPECT_EQ(style.Font->Size, 0);
    EXPECT_EQ(style.Link, "");
    EXPECT_EQ(style.Kind, KindPicture);
    EXPECT_EQ(file.Position(), file.Size());
}

// Each read must stop right behind its own record, as nothing between records marks where the next
// one begins.
TEST(StyleRecord, ReadsConsecutiveRecordsFromOneStream) {
    TMemFile file = TStyleBytes().Record(KindChar, "A", 1, 9).Record(KindGlyph, "", 0, 0, 0, "#n").Stream();
    TStyle style;
    style.ReadFrom(file);
    EXPECT_EQ(style.Font->Name, "A");
    style.ReadFrom(file);
    EXPECT_EQ(style.Kind, KindGlyph);
    EXPECT_EQ(style.Link, "#n");
}

// The reported offset is the start of the field that failed, not the place where the bytes ran
// out. In the cut colour, 4 + 1 + 1 + 4 bytes come before it, so the offset is 10 although one
// colour byte is present. After a failure the style still holds all its old values, so nothing may
// be assigned until the whole record has been read.
TEST(StyleRecord, DamagedRecordsRaiseBookErrorAtTheFaultyField) {
    // Name "A" and the fields up to the kind: the link length follows at byte 19.
    auto upToLink = [] { return TStyleBytes().Int32(1).Chars("A").Byte(0).Int32(10).Int32(0).Int32(65).Byte(1); };
    struct {
        const char* what;
        TStyleBytes bytes;
        int64_t offset;
    } cases[] = {
        {"name length beyond the data", TStyleBytes().Int32(40).Chars("Arial"), 0},
        {"name too long for a face", TStyleBytes().Record(KindChar, std::string(MaxFaceName + 1, 'x')), 0},
        {"record cut in the colour", TStyleBytes().Int32(1).Chars("A").Byte(0).Int32(10).Byte(0), 10},
        {"link length beyond the data", upToLink().Int32(50).Chars("#a"), 19},
        {"empty stream", TStyleBytes(), 0},
    };
    for (auto& c : cases) {
        TStyle style = CharStyle("Keep", TStyleFont::Bold, 12, 3, "#keep");
        TMemFile file = c.bytes.Stream();
        try {
            style.ReadFrom(file);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const TBookError& error) {
            EXPECT_EQ(error.Where(), "styles block") << c.what;
            EXPECT_EQ(error.Offset(), c.offset) << c.what;
        }
        EXPECT_EQ(style.Font->Name, "Keep") << c.what;
        EXPECT_EQ(style.Font->Size, 12) << c.what;
        EXPECT_EQ(style.Link, "#keep") << c.what;
        EXPECT_EQ(style.Kind, KindChar) << c.what;
    }
}

TEST(StyleRecord, ANameOrLinkLengthOfZeroOrLessMeansNone) {
    for (int32_t length : {0, -1, std::numeric_limits<int32_t>::min()}) {
        SCOPED_TRACE(length);
        TStyle style = CharStyle("Keep", TStyleFont::Bold, 12, 3, "#keep");
        // The length is followed directly by the flags, with no name bytes between; a reader that
        // tried to skip any would misread the size and colour checked below.
        TMemFile file = TStyleBytes().Int32(length).Byte(1).Int32(9).Int32(5).Int32(0).Byte(KindChar).Int32(length).Stream();
        style.ReadFrom(file);
        EXPECT_EQ(style.Font->Name, "");
        EXPECT_EQ(style.Link, "");
        EXPECT_EQ(style.Font->Size, 9);
        EXPECT_EQ(style.Font->Colour, 5);
        EXPECT_EQ(file.Position(), file.Size()) << "no name or link bytes are read";
    }
}

// The longest name accepted; with one character more the record is refused, as the damaged records
// above show.
TEST(StyleRecord, NameOfThirtyOneCharactersFits) {
    const std::string longest(MaxFaceName, 'x');
    EXPECT_EQ(Read(TStyleBytes().Record(KindChar, longest)).Font->Name, longest);
}

TEST_F(StyleTableTest, StartsWithTheFiveBuiltInStyles) {
    const uint8_t kinds[] = {KindMark, KindPicture, KindGlyph, KindMark, KindMark};
    ASSERT_EQ(StyleTable.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(StyleOf(i).Kind, kinds[i]);
        EXPECT_EQ(KindOf(i), kinds[i]);
        EXPECT_EQ(StyleOf(i).Link, "");
        EXPECT_TRUE(TStyleFont::SameFont(*StyleOf(i).Font, TStyleFont()));
        EXPECT_EQ(StyleOf(i).Font->Name, "");
    }
}

// Picture and glyph records also give 0, although entries 1 and 2 have their kinds, because the
// first equal entry in table order wins.
TEST_F(StyleTableTest, RecordsOfTheBuiltInStylesAddNothing) {
    TStyleBytes bytes;
    for (uint8_t kind : {KindMark, KindPicture, KindGlyph, KindMark, KindMark}) bytes.Record(kind);
    TMemFile file = bytes.Stream();
    TStyle scratch;
    for (int i = 0; i < 5; ++i) {
        scratch.ReadFrom(file);
        // Empty fonts and no links: every one equals the mark style at index 0,
        // the picture and glyph records by comparing their (equal) fonts.
        EXPECT_EQ(TStyle::FindOrAdd(scratch), 0) << i;
    }
    EXPECT_EQ(StyleTable.size(), 5u);
}

// "ba" shares index 5 with "ab" because their sums are equal. The underline makes a new font at 6,
// and the link sets the picture apart from the built-in styles, giving 7, which its repeat then
// finds again.
TEST_F(StyleTableTest, EqualRecordsShareAnIndexAndTheNextDistinctOneIsAppended) {
    TStyleBytes bytes;
    bytes.Record(KindChar, "ab", 0, 10, 0x0000FF)
        .Record(KindChar, "ba", 0, 10, 0x0000FF)
        .Record(KindChar, "ab", TStyleFont::Underline, 10, 0x0000FF)
        .Record(KindPicture, "", 0, 0, 0, "http://leafkit.example/")
        .Record(KindPicture, "", 0, 0, 0, "http://leafkit.example/");
    TMemFile file = bytes.Stream();
    TStyle scratch;
    std::vector<int32_t> indices;
    for (int i = 0; i < 5; ++i) {
        scratch.ReadFrom(file);
        indices.push_back(TStyle::FindOrAdd(scratch));
    }
    EXPECT_EQ(indices, (std::vector<int32_t>{5, 5, 6, 7, 7}));
    ASSERT_EQ(StyleTable.size(), 8u);
    EXPECT_EQ(StyleOf(6).Font->Flags, TStyleFont::Underline);
    EXPECT_EQ(KindOf(7), KindPicture);
    EXPECT_EQ(StyleOf(7).Link, "http://leafkit.example/");
}

// Different links decide at once. With equal links, two styles of the same kind other than
// KindChar are equal whatever their fonts; in all other cases the fonts decide, even between
// different kinds. So a picture style equals a char style that has the same link and font.
TEST(StyleEquality, FollowsLinksThenKindsThenFonts) {
    TStyle glyphA(KindGlyph), glyphB(KindGlyph);
    glyphA.Font->SetName("Arial");
    glyphB.Font->SetName("Courier");
    glyphB.Font->Size = 20;
    glyphA.Link = glyphB.Link = "#same";
    EXPECT_TRUE(TStyle::SameAs(glyphA, glyphB)) << "equal non-char kinds ignore fonts";

    glyphB.Link = "#Same";
    EXPECT_FALSE(TStyle::SameAs(glyphA, glyphB)) << "links compare case-sensitively";

    EXPECT_FALSE(TStyle::SameAs(CharStyle("Arial"), CharStyle("Arial", TStyleFont::Underline)));
    EXPECT_FALSE(TStyle::SameAs(CharStyle("Arial", 0, 10, 0, "#a"), CharStyle("Arial")));
    EXPECT_TRUE(TStyle::SameAs(CharStyle("Arial"), CharStyle("Arial")));

    TStyle picture = CharStyle("Arial");
    picture.Kind = KindPicture;
    EXPECT_TRUE(TStyle::SameAs(picture, CharStyle("Arial"))) << "different kinds compare fonts";
    EXPECT_FALSE(TStyle::SameAs(picture, CharStyle("Arial", 0, 11)));
}

// The copy has a font object of its own, so a scratch style can be read into again without
// changing the entry. Its sum is computed anew, 489 instead of the 1 set here; with the stored
// value, later searches for the same font would miss it.
TEST_F(StyleTableTest, AddToTableStoresACopyWithItsTrueNameSum) {
    TStyle style = CharStyle("Arial", TStyleFont::Bold, 10, 0x112233, "#x");
    style.Font->NameSum = 1;  // as a container might store it
    int32_t index = TStyle::AddToTable(style);
    EXPECT_EQ(index, 5);
    const TStyle& copy = StyleOf(index);
    EXPECT_NE(&copy, &style);
    EXPECT_NE(copy.Font.get(), style.Font.get());
    EXPECT_EQ(copy.Font->NameSum, NameSumOf("Arial"));
    EXPECT_EQ(copy.Font->Flags, TStyleFont::Bold);
    EXPECT_EQ(copy.Font->Size, 10);
    EXPECT_EQ(copy.Font->Colour, 0x112233);
    EXPECT_EQ(copy.Link, "#x");
    EXPECT_EQ(copy.Kind, KindChar);
    EXPECT_EQ(TStyle::IndexInTable(CharStyle("Nothing like it")), -1);
}

// Seven sizes on top of the five built-in styles make 12 entries. The second reset shows that the
// table is rebuilt and not added to.
TEST_F(StyleTableTest, ResetLeavesTheBuiltInFive) {
    for (int size = 1; size <= 7; ++size) TStyle::AddToTable(CharStyle("Arial", 0, size));
    ASSERT_EQ(StyleTable.size(), 12u);
    ResetStyles();
    ASSERT_EQ(StyleTable.size(), 5u);
    EXPECT_EQ(KindOf(1), KindPicture);
    EXPECT_EQ(KindOf(2), KindGlyph);
    ResetStyles();
    EXPECT_EQ(StyleTable.size(), 5u);
}

// The table has entries 0 to 5 here, so 6 is the first index beyond it. The added style has a
// link, so falling back to the last entry instead of the first would show up.
TEST_F(StyleTableTest, IndicesOutsideTheTableGiveTheBuiltInMark) {
    TStyle::AddToTable(CharStyle("Arial", 0, 10, 0, "#link"));
    for (int32_t index : {-1, 6, 65535, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()}) {
        EXPECT_EQ(KindOf(index), KindMark) << index;
        EXPECT_EQ(&StyleOf(index), StyleTable[0].get()) << index;
        EXPECT_EQ(StyleOf(index).Link, "") << index;
    }
    EXPECT_EQ(KindOf(5), KindChar);
}

TEST(FontRealisation, HeightWeightAndFlagsFollowTheStyle) {
    struct {
        int32_t size;
        uint8_t flags;
        int32_t height, weight;
        bool italic, underline, strikeOut;
    } cases[] = {
        {10, TStyleFont::Bold | TStyleFont::Italic, -13, 700, true, false, false},
        {9, 0, -12, 400, false, false, false},
        {14, TStyleFont::Underline, -18, 400, false, true, false},
        {11, TStyleFont::StrikeOut, -14, 400, false, false, true},
        {1, 0xF0, -1, 400, false, false, false},  // unused bits are ignored
        {0, 0, 0, 400, false, false, false},
        {-10, 0, 13, 400, false, false, false},
    };
    for (const auto& c : cases) {
        TStyleFont font;
        font.SetName("Arial");
        font.Size = c.size;
        font.Flags = c.flags;
        plat::TFontSpec spec = FontSpecOf(font);
        EXPECT_EQ(spec.Face, "Arial");
        EXPECT_EQ(spec.Height, c.height) << c.size;
        EXPECT_EQ(spec.Weight, c.weight) << c.size;
        EXPECT_EQ(spec.Italic, c.italic) << c.size;
        EXPECT_EQ(spec.Underline, c.underline) << c.size;
        EXPECT_EQ(spec.StrikeOut, c.strikeOut) << c.size;
    }
}

// The largest size would need a height of about -2863311529, which int32_t cannot hold, so the
// result stops at the limit. Size 72 shows the plain ratio, -96.
TEST(FontRealisation, ExtremeSizesSaturateInsteadOfOverflowing) {
    EXPECT_EQ(FontHeight(std::numeric_limits<int32_t>::max()), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(FontHeight(std::numeric_limits<int32_t>::min()), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(FontHeight(72), -96);
}
