/*
 * Holds the process-wide style table, reads style records and finds equal styles. FindOrAdd looks
 * for an equal entry, by scanning in TStyle or by hashing in TStyleLookup, and appends a copy when
 * there is none. Both ways add through AddToTable, which advances the generation number, as
 * ResetStyles does. Growing the table keeps existing indices valid. A TStyleLookup views link text
 * inside the table, so it must not be used again after ResetStyles has removed entries.
 */
#include "book/bookstyle.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <random>

#include "base/MyClasses.h"
#include "base/Records.h"

namespace {

// The order fixes the indices: marks at 0, 3 and 4, a picture at 1 and a glyph at 2. StyleOf falls
// back on entry 0, so the table must never be empty.
std::vector<std::unique_ptr<TStyle>> BuiltInTable() {
    std::vector<std::unique_ptr<TStyle>> table;
    for (uint8_t kind : {KindMark, KindPicture, KindGlyph, KindMark, KindMark}) table.push_back(TStyle::Create(kind));
    return table;
}

uint32_t Generation = 1;

}  // namespace

std::vector<std::unique_ptr<TStyle>> StyleTable = BuiltInTable();

uint32_t StyleTableGeneration() { return Generation; }

// The order of the letters does not count: "ab" and "ba" both give 97 + 98 = 195. The cast keeps
// codes above 127 positive where char is signed.
int32_t NameSumOf(const std::string& name) {
    int32_t sum = 0;
    for (char c : name) sum += static_cast<unsigned char>(c);
    return sum;
}

void TStyleFont::SetName(const std::string& name) {
    Name = name;
    NameSum = NameSumOf(name);
}

bool TStyleFont::SameFont(const TStyleFont& a, const TStyleFont& b) {
    return a.NameSum == b.NameSum && a.Flags == b.Flags && a.Size == b.Size && a.Colour == b.Colour;
}

TStyle::TStyle(uint8_t kind) : Kind(kind), Font(std::make_unique<TStyleFont>()) {}

std::unique_ptr<TStyle> TStyle::Create(uint8_t kind) { return std::make_unique<TStyle>(kind); }

std::unique_ptr<TStyle> TStyle::CreateCopy(const TStyle& source) {
    auto copy = Create(source.Kind);
    copy->Link = source.Link;
    // SetName gives the copy a sum computed from its name, whatever sum the source carried.
    copy->Font->SetName(source.Font->Name);
    copy->Font->Flags = source.Font->Flags;
    copy->Font->Size = source.Font->Size;
    copy->Font->Colour = source.Font->Colour;
    return copy;
}

void TStyle::ReadFrom(TFile& stream) {
    TRecordReader reader(stream, "styles block");
    ReadFrom(reader);
}

namespace {

// The text that follows its length field at lengthAt; a length beyond the data
// is a fault of the length field.
std::string TextOfLength(TRecordReader& reader, int64_t lengthAt, int32_t length, const char* field) {
    if (length > reader.Remaining())
        reader.FailAt(lengthAt, std::string(field) + ": length " + std::to_string(length) + " but " +
                                    std::to_string(reader.Remaining()) + " bytes left");
    return reader.Text(length, field);
}

}  // namespace

void TStyle::ReadFrom(TRecordReader& reader) {
    int64_t nameStart = reader.Position();
    // A length of 0 or less means no name, or no link.
    int32_t nameLength = reader.Int32("style name length");
    // A face name must fit a font description; a longer one means the record is damaged.
    if (nameLength > MaxFaceName)
        reader.FailAt(nameStart, "style name of " + std::to_string(nameLength) + " characters, at most " +
                                     std::to_string(MaxFaceName) + " fit");
    // The fields are collected in locals and moved into the style only after the last read, so an
    // exception on the way cannot leave it half replaced.
    TStyleFont font;
    font.Name = TextOfLength(reader, nameStart, nameLength, "style name");
    font.Flags = reader.Byte("style flags");
    font.Size = reader.Int32("style size");
    font.Colour = reader.Int32("style colour");
    // Taken from the record as stored, not computed from the name just read.
    font.NameSum = reader.Int32("style name sum");
    uint8_t kind = reader.Byte("style kind");
    // Taken in a statement of its own because the Int32 call among the arguments below moves the
    // position.
    const int64_t linkStart = reader.Position();
    std::string link = TextOfLength(reader, linkStart, reader.Int32("style link length"), "style link");

    *Font = std::move(font);
    Kind = kind;
    Link = std::move(link);
}

// Two pictures with the same link are equal whatever their fonts. Character styles need equal
// fonts, and so do styles of different kinds: a character style can equal a mark that has the same
// link and font.
bool TStyle::SameAs(const TStyle& a, const TStyle& b) {
    if (a.Link != b.Link) return false;
    if (a.Kind == b.Kind && a.Kind != KindChar) return true;
    return TStyleFont::SameFont(*a.Font, *b.Font);
}

int32_t TStyle::IndexInTable(const TStyle& style) {
    for (size_t i = 0; i < StyleTable.size(); ++i)
        if (SameAs(*StyleTable[i], style)) return static_cast<int32_t>(i);
    return -1;
}

int32_t TStyle::AddToTable(const TStyle& style) {
    // The vector may move its pointers as it grows, but the styles they own stay where they are,
    // so references to entries and views of their links remain good.
    StyleTable.push_back(CreateCopy(style));
    ++Generation;
    return static_cast<int32_t>(StyleTable.size() - 1);
}

int32_t TStyle::FindOrAdd(const TStyle& style) {
    int32_t index = IndexInTable(style);
    return index >= 0 ? index : AddToTable(style);
}

// ---- TStyleLookup

namespace {

// A keyed hash, its key drawn once per process, so that a book cannot choose
// records that all land in one bucket.
uint64_t HashKey() {
    // Drawn on first use and then fixed, so hashes agree within one run but differ between runs;
    // they must not be stored.
    static const uint64_t key = [] {
        std::random_device device;
        return uint64_t(device()) << 32 | device();
    }();
    return key;
}

// The running hash is folded in through shifts, so the order of the values matters. Multiplying
// carries changes only towards the high bits; the last shift brings them back down to the low
// bits.
uint64_t Mix(uint64_t hash, uint64_t value) {
    hash ^= value + 0x9E3779B97F4A7C15ull + (hash << 6) + (hash >> 2);
    hash *= 0xBF58476D1CE4E5B9ull;
    return hash ^ (hash >> 31);
}

uint64_t HashText(std::string_view text) {
    // The length goes in first because the tail is padded with zeros: without it, a text and the
    // same text with a zero byte added could hash alike.
    uint64_t hash = Mix(HashKey(), text.size());
    size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        uint64_t word;
        // Copied rather than read through a cast pointer, as the text may not be aligned for a
        // 64-bit value.
        std::memcpy(&word, text.data() + i, 8);
        hash = Mix(hash, word);
    }
    uint64_t tail = 0;
    // Between 0 and 7 bytes are left here: a text of 19 bytes gives two words and a tail of 3.
    std::memcpy(&tail, text.data() + i, text.size() - i);
    return Mix(hash, tail);
}

}  // namespace

size_t TStyleLookup::THash::operator()(const TKindKey& key) const {
    return static_cast<size_t>(Mix(HashText(key.Link), key.Kind));
}

// Covers the same fields as the equality of TFontKey; a field added to one belongs in the other,
// or different fonts crowd together or equal ones are missed.
size_t TStyleLookup::THash::operator()(const TFontKey& key) const {
    uint64_t hash = Mix(HashText(key.Link), key.Flags);
    hash = Mix(hash, static_cast<uint32_t>(key.NameSum));
    hash = Mix(hash, static_cast<uint32_t>(key.Size));
    return static_cast<size_t>(Mix(hash, static_cast<uint32_t>(key.Colour)));
}

TStyleLookup::TStyleLookup() {
    for (size_t i = 0; i < StyleTable.size(); ++i) Enter(static_cast<int32_t>(i));
}

TStyleLookup::TFontKey TStyleLookup::FontKeyOf(const TStyle& style) {
    const TStyleFont& font = *style.Font;
    return {style.Link, font.NameSum, font.Flags, font.Size, font.Colour};
}

void TStyleLookup::Enter(int32_t index) {
    // The keys must view the link of the table's own entry, which outlives the caller's style.
    // Entries of each kind go into ByFont, since fonts decide between different kinds; only
    // character styles stay out of ByKind.
    const TStyle& style = *StyleTable[static_cast<size_t>(index)];
    // Entered in table order, so each key keeps its lowest index.
    if (style.Kind != KindChar) ByKind.try_emplace(TKindKey{style.Link, style.Kind}, index);
    ByFont.try_emplace(FontKeyOf(style), index);
}

// Both maps must be asked even when the first has a match. If the kind finds entry 7 and the font
// finds entry 5, the answer is 5, the entry a scan would meet first.
int32_t TStyleLookup::IndexOf(const TStyle& style) const {
    int32_t lowest = -1;
    auto take = [&lowest](int32_t index) {
        if (lowest < 0 || index < lowest) lowest = index;
    };
    if (style.Kind != KindChar)
        if (auto found = ByKind.find(TKindKey{style.Link, style.Kind}); found != ByKind.end()) take(found->second);
    if (auto found = ByFont.find(FontKeyOf(style)); found != ByFont.end()) take(found->second);
    return lowest;
}

int32_t TStyleLookup::FindOrAdd(const TStyle& style) {
    const int32_t index = IndexOf(style);
    if (index >= 0) return index;
    const int32_t added = TStyle::AddToTable(style);
    // Without this step the next equal style would miss the new entry and be added a second time.
    Enter(added);
    return added;
}

void ResetStyles() {
    if (StyleTable.size() > BuiltInStyles) StyleTable.erase(StyleTable.begin() + BuiltInStyles, StyleTable.end());
    // Advanced even when nothing was erased, so anything keyed to the old number is made afresh
    // after each reset.
    ++Generation;
}

// Size 12 gives height -16, and flags 5 (Bold and Underline) give weight 700 with underline and no
// italic. The colour is not part of the result, so drawing code has to take it from the style's
// font.
plat::TFontSpec FontSpecOf(const TStyleFont& font) {
    plat::TFontSpec spec;
    spec.Face = font.Name;
    spec.Height = FontHeight(font.Size);
    spec.Weight = (font.Flags & TStyleFont::Bold) ? 700 : 400;
    spec.Italic = font.Flags & TStyleFont::Italic;
    spec.Underline = font.Flags & TStyleFont::Underline;
    spec.StrikeOut = font.Flags & TStyleFont::StrikeOut;
    return spec;
}
