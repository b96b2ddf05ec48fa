// Styles: what kind an item is, which font and colour its characters take and
// whether it is a link. Items name styles by their index in the one process-wide
// StyleTable, whose first five entries are built in.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/platform.h"

class TFile;
class TRecordReader;

constexpr uint8_t KindMark = 0;
constexpr uint8_t KindChar = 1;
constexpr uint8_t KindPicture = 2;
constexpr uint8_t KindGlyph = 4;

constexpr int32_t BuiltInStyles = 5;
// The longest face name a font description holds (32 bytes with the terminating zero).
constexpr int32_t MaxFaceName = 31;

class TStyleFont {
public:
    static constexpr uint8_t Bold = 1;
    static constexpr uint8_t Italic = 2;
    static constexpr uint8_t Underline = 4;
    static constexpr uint8_t StrikeOut = 8;

    void SetName(const std::string& name);
    // Compares the name sum instead of the name: four integer comparisons.
    static bool SameFont(const TStyleFont& a, const TStyleFont& b);

    std::string Name;
    uint8_t Flags = 0;
    int32_t Size = 0;    // points
    int32_t Colour = 0;  // Windows colour value: red in the low byte
    int32_t NameSum = 0;
};

// Sum of the character codes (0..255) of a name.
int32_t NameSumOf(const std::string& name);

class TStyle {
public:
    explicit TStyle(uint8_t kind = KindMark);
    static std::unique_ptr<TStyle> Create(uint8_t kind);
    static std::unique_ptr<TStyle> CreateCopy(const TStyle& source);

    // Reads one style record into this style and its font, replacing every field.
    // A name or link length of 0 or less means none. A damaged record (a
    // length beyond its data, a name too long for a face) raises TBookError and
    // leaves the style as it was.
    void ReadFrom(TFile& stream);
    void ReadFrom(TRecordReader& reader);

    static bool SameAs(const TStyle& a, const TStyle& b);
    static int32_t IndexInTable(const TStyle& style);  // lowest equal entry, or -1
    static int32_t AddToTable(const TStyle& style);    // appends a copy, returns its index
    static int32_t FindOrAdd(const TStyle& style);

    uint8_t Kind;
    std::unique_ptr<TStyleFont> Font;
    std::string Link;  // "" none; "#name" an anchor; anything else goes to the desktop
};

// Finds styles in StyleTable as TStyle::IndexInTable and TStyle::FindOrAdd do,
// with the same result, in constant time instead of a scan of the table: a
// table entry equals a style when their links match and either their kinds
// match (not KindChar) or their fonts do, so one map answers each half of the
// rule and the lower of the two answers is the lowest equal entry. It holds
// views of the entries' links: the table may only grow through FindOrAdd while
// a lookup is in use.
class TStyleLookup {
public:
    TStyleLookup();  // over the table as it stands
    int32_t IndexOf(const TStyle& style) const;
    int32_t FindOrAdd(const TStyle& style);

private:
    struct TKindKey {
        std::string_view Link;
        uint8_t Kind;
        bool operator==(const TKindKey&) const = default;
    };
    struct TFontKey {
        std::string_view Link;
        int32_t NameSum;
        uint8_t Flags;
        int32_t Size;
        int32_t Colour;
        bool operator==(const TFontKey&) const = default;
    };
    struct THash {
        size_t operator()(const TKindKey& key) const;
        size_t operator()(const TFontKey& key) const;
    };

    static TFontKey FontKeyOf(const TStyle& style);
    void Enter(int32_t index);

    std::unordered_map<TKindKey, int32_t, THash> ByKind;
    std::unordered_map<TFontKey, int32_t, THash> ByFont;
};

// Holds the five built-in styles from program start; loading a book appends to it.
extern std::vector<std::unique_ptr<TStyle>> StyleTable;

// An index outside the table gives built-in style 0 (a mark without a link), so
// damaged item styles can never reach outside the table. Inline: every item
// drawn or measured asks.
inline const TStyle& StyleOf(int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= StyleTable.size()) return *StyleTable[0];
    return *StyleTable[static_cast<size_t>(index)];
}
inline uint8_t KindOf(int32_t index) { return StyleOf(index).Kind; }
void ResetStyles();
// Changes whenever entries are added to the table or removed from it, so that
// what was made from a style index can tell when the index may mean another style.
uint32_t StyleTableGeneration();

// Character height in pixels for a size in points at 96 pixels per inch, as a
// negative font height: (-points * 96) / 72 truncated toward zero. Inline:
// decoding a page weighs every character by it.
inline int32_t FontHeight(int32_t points) {
    int64_t height = (-int64_t(points) * 96) / 72;
    return static_cast<int32_t>(std::clamp<int64_t>(height, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}
// The font a character style is drawn in.
plat::TFontSpec FontSpecOf(const TStyleFont& font);
