// Styles: what kind an item is, which font and colour its characters take and
// whether it is a link. Items name styles by their index in the one process-wide
// StyleTable, whose first five entries are built in.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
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
    // A damaged record raises TBookError and leaves the style as it was.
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

// Holds the five built-in styles from program start; loading a book appends to it.
extern std::vector<std::unique_ptr<TStyle>> StyleTable;

// An index outside the table gives built-in style 0 (a mark without a link), so
// damaged item styles can never reach outside the table.
const TStyle& StyleOf(int32_t index);
uint8_t KindOf(int32_t index);
void ResetStyles();

// Character height in pixels for a size in points at 96 pixels per inch, as a
// negative font height: (-points * 96) / 72 truncated toward zero.
int32_t FontHeight(int32_t points);
// The font a character style is drawn in.
plat::TFontSpec FontSpecOf(const TStyleFont& font);
