#include "book/bookstyle.h"

#include <algorithm>
#include <limits>

#include "base/MyClasses.h"
#include "base/Records.h"

namespace {

std::vector<std::unique_ptr<TStyle>> BuiltInTable() {
    std::vector<std::unique_ptr<TStyle>> table;
    for (uint8_t kind : {KindMark, KindPicture, KindGlyph, KindMark, KindMark}) table.push_back(TStyle::Create(kind));
    return table;
}

}  // namespace

std::vector<std::unique_ptr<TStyle>> StyleTable = BuiltInTable();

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

void TStyle::ReadFrom(TRecordReader& reader) {
    int64_t nameStart = reader.Position();
    int32_t nameLength = reader.Length("style name length");
    // A face name must fit a font description; a longer one means the record is damaged.
    if (nameLength > MaxFaceName)
        reader.FailAt(nameStart, "style name of " + std::to_string(nameLength) + " characters, at most " +
                                     std::to_string(MaxFaceName) + " fit");
    TStyleFont font;
    font.Name = reader.Text(nameLength, "style name");
    font.Flags = reader.Byte("style flags");
    font.Size = reader.Int32("style size");
    font.Colour = reader.Int32("style colour");
    font.NameSum = reader.Int32("style name sum");
    uint8_t kind = reader.Byte("style kind");
    std::string link = reader.Text(reader.Length("style link length"), "style link");

    *Font = std::move(font);
    Kind = kind;
    Link = std::move(link);
}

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
    StyleTable.push_back(CreateCopy(style));
    return static_cast<int32_t>(StyleTable.size() - 1);
}

int32_t TStyle::FindOrAdd(const TStyle& style) {
    int32_t index = IndexInTable(style);
    return index >= 0 ? index : AddToTable(style);
}

const TStyle& StyleOf(int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= StyleTable.size()) return *StyleTable[0];
    return *StyleTable[static_cast<size_t>(index)];
}

uint8_t KindOf(int32_t index) { return StyleOf(index).Kind; }

void ResetStyles() {
    if (StyleTable.size() > BuiltInStyles) StyleTable.erase(StyleTable.begin() + BuiltInStyles, StyleTable.end());
}

int32_t FontHeight(int32_t points) {
    int64_t height = (-int64_t(points) * 96) / 72;
    return static_cast<int32_t>(std::clamp<int64_t>(height, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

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
