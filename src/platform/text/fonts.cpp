// Font realisation (FreeType, on the faces of faces.h), metrics, the glyph cache and text
// drawing into bottom-up 32-bit buffers.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H
#include FT_ADVANCES_H

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/backend.h"
#include "platform/pixelrows.h"
#include "platform/text/faces.h"
#include "platform/text/facestream.h"
#include "platform/text/text.h"

namespace plat::text {
namespace {

constexpr int32_t MaxPixelsPerEm = 1000;  // book data may ask for anything
constexpr int32_t DefaultPixelsPerEm = 12;
constexpr int32_t MaxCachedPixelsPerEm = 256;  // larger glyphs are rendered when drawn
constexpr size_t KeptUnusedFonts = 64;
constexpr int32_t BlendBlock = 4;  // pixels blended together

struct TGlyph {
    bool Ready = false;
    int32_t Left = 0, Top = 0;  // bitmap origin relative to pen and baseline (up)
    int32_t Width = 0, Height = 0;
    int32_t Stride = 0;  // pixels a row: Width rounded up to whole blend blocks, padded with coverage 0
    // Stride * Height coverage bytes, one a pixel, top row first.
    std::vector<uint8_t> Coverage;
};

// One typeface at one size, shared by every handle with the same realisation.
struct TRealFont {
    FT_Face Face = nullptr;  // owned by the face table
    FT_Size Size = nullptr;
    bool SynthBold = false, SynthItalic = false;
    bool Cached = true;
    TFontMetrics Metrics;
    int32_t UnderlineTop = 0, UnderlineThickness = 1;  // rows below the baseline
    int32_t StrikeTop = 0, StrikeThickness = 1;        // rows below the baseline (negative: above)
    std::array<uint32_t, 256> GlyphIndex{};
    std::array<int32_t, 256> Advance{};
    std::array<TGlyph, 256> Glyphs;

    ~TRealFont() {
        if (Size) FT_Done_Size(Size);
    }
};

struct THandle {
    std::shared_ptr<TRealFont> Font;
    bool Underline = false, StrikeOut = false;
};

using TRealKey = std::tuple<std::string, int32_t, int32_t, bool>;

// The FreeType library, released last: every face and size made from it goes first.
class TFreeType {
public:
    TFreeType() { FT_Init_FreeType(&Library); }
    ~TFreeType() { FT_Done_FreeType(Library); }
    TFreeType(const TFreeType&) = delete;
    TFreeType& operator=(const TFreeType&) = delete;

    FT_Library Library = nullptr;
};

// Opened faces by file (or bytes in memory) and index, done before the library that opened them.
class TFaceTable {
public:
    TFaceTable() = default;
    ~TFaceTable() {
        for (auto& [key, face] : Faces) Done(face);
    }
    TFaceTable(const TFaceTable&) = delete;
    TFaceTable& operator=(const TFaceTable&) = delete;

    using TKey = std::tuple<std::string, const uint8_t*, int>;
    // The file a streamed face reads goes after the face.
    void Done(FT_Face face) {
        FT_Done_Face(face);
        Files.erase(face);
    }

    std::map<TKey, FT_Face> Faces;
    std::map<FT_Face, TFaceFilePtr> Files;  // of the faces read from their files
};

// Members are released in reverse order of declaration: handles and
// realisations (with their FreeType sizes, the stock font's too, however it
// came to be made) before the faces, the faces before the library.
class TFontSystem {
public:
    TFontId Create(const TFontSpec& spec) {
        auto font = Realise(spec);
        if (!font) return 0;
        TFontId id = NextId++;
        Handles[id] = THandle{font, spec.Underline, spec.StrikeOut};
        return id;
    }

    void Delete(TFontId id) {
        if (id == LastFound) LastFound = 0;
        Handles.erase(id);
        TrimRealised();
    }

    // Text is drawn and measured a character at a time, mostly in the font
    // found last; a handle stays where it is until it is deleted.
    const THandle* Find(TFontId id) {
        if (id == LastFound && id != 0) return LastHandle;
        auto it = Handles.find(id);
        if (it != Handles.end()) {
            LastFound = id;
            LastHandle = &it->second;
            return LastHandle;
        }
        if (!StockFont) {
            StockFont = Realise(TFontSpec{"", 16, 400, false, false, false});
            StockHandle.Font = StockFont;
        }
        return StockFont ? &StockHandle : nullptr;
    }

    void ClearGlyphs() {
        for (auto& [key, font] : Realised)
            for (TGlyph& g : font->Glyphs) g = TGlyph{};
        if (StockFont)
            for (TGlyph& g : StockFont->Glyphs) g = TGlyph{};
    }

    bool CacheEnabled = true;

    void Render(TRealFont& font, uint8_t c, TGlyph& out) {
        out = TGlyph{};
        out.Ready = true;
        FT_Activate_Size(font.Size);
        if (FT_Load_Glyph(font.Face, font.GlyphIndex[c], FT_LOAD_TARGET_LIGHT) != 0) return;
        FT_GlyphSlot slot = font.Face->glyph;
        if (font.SynthBold) FT_GlyphSlot_Embolden(slot);
        if (font.SynthItalic) FT_GlyphSlot_Oblique(slot);
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_LIGHT) != 0) return;
        const FT_Bitmap& bitmap = slot->bitmap;
        if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return;
        out.Left = slot->bitmap_left;
        out.Top = slot->bitmap_top;
        out.Width = int32_t(bitmap.width);
        out.Height = int32_t(bitmap.rows);
        out.Stride = (out.Width + BlendBlock - 1) / BlendBlock * BlendBlock;
        out.Coverage.assign(size_t(out.Stride) * size_t(out.Height), 0);
        for (int32_t row = 0; row < out.Height; ++row)
            std::memcpy(out.Coverage.data() + size_t(row) * size_t(out.Stride),
                        bitmap.buffer + ptrdiff_t(row) * bitmap.pitch, size_t(out.Width));
    }

private:
    std::shared_ptr<TRealFont> Realise(const TFontSpec& spec) {
        TRealKey key{spec.Face, spec.Height, spec.Weight, spec.Italic};
        auto found = Realised.find(key);
        if (found != Realised.end()) return found->second;
        auto font = Build(spec);
        if (!font && !spec.Face.empty()) font = Build(TFontSpec{"", spec.Height, spec.Weight, spec.Italic});
        if (!font) return nullptr;
        Realised[key] = font;
        TrimRealised();
        return font;
    }

    // Drops realisations no handle uses once there are more than a few of them,
    // keeping recently switched-between fonts and their glyphs ready.
    void TrimRealised() {
        size_t unused = 0;
        for (auto& [key, font] : Realised) unused += font.use_count() == 1;
        for (auto it = Realised.begin(); it != Realised.end() && unused > KeptUnusedFonts;) {
            if (it->second.use_count() == 1) {
                it = Realised.erase(it);
                --unused;
            } else {
                ++it;
            }
        }
    }

    FT_Face OpenFace(const TFaceSource& source) {
        TFaceTable::TKey key{source.File, source.Bytes.data(), source.Index};
        auto it = FaceTable.Faces.find(key);
        if (it != FaceTable.Faces.end()) return it->second;
        FT_Face face = StreamedFace(source);
        if (!face && MappedFace(source, face) != 0) return nullptr;
        if (!FT_IS_SCALABLE(face)) {
            FaceTable.Done(face);
            return nullptr;
        }
        FT_Select_Charmap(face, FT_ENCODING_UNICODE);
        FaceTable.Faces[key] = face;
        return face;
    }

    // The face read from its file as FreeType needs its parts; null when it
    // cannot be read so.
    FT_Face StreamedFace(const TFaceSource& source) {
        TFaceFilePtr file = OpenFaceFile(source);
        FT_Face face = nullptr;
        if (!file || OpenStreamedFace(FreeType.Library, *file, source.Index, &face) != 0) return nullptr;
        FaceTable.Files[face] = std::move(file);
        return face;
    }

    FT_Error MappedFace(const TFaceSource& source, FT_Face& face) {
        return source.File.empty() ? FT_New_Memory_Face(FreeType.Library, source.Bytes.data(),
                                                        FT_Long(source.Bytes.size()), source.Index, &face)
                                   : FT_New_Face(FreeType.Library, source.File.c_str(), source.Index, &face);
    }

    std::shared_ptr<TRealFont> Build(const TFontSpec& spec) {
        TFaceSource source = FindFace(spec);
        if (!source.Found()) return nullptr;
        FT_Face face = OpenFace(source);
        if (!face) return nullptr;
        auto font = std::make_shared<TRealFont>();
        font->Face = face;
        if (FT_New_Size(face, &font->Size) != 0) return nullptr;
        FT_Activate_Size(font->Size);
        const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        // Bold and italic are synthesised only when the matched face lacks them.
        bool faceBold = os2 && os2->version != 0xFFFF ? os2->usWeightClass >= 600 : (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
        font->SynthBold = spec.Weight >= 600 && !faceBold;
        font->SynthItalic = spec.Italic && (face->style_flags & FT_STYLE_FLAG_ITALIC) == 0;
        double unitsPerEm = face->units_per_EM ? face->units_per_EM : 2048;
        double ascentUnits = face->ascender, descentUnits = -face->descender;
        if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
            ascentUnits = os2->usWinAscent;
            descentUnits = os2->usWinDescent;
        }
        if (ascentUnits + descentUnits <= 0) ascentUnits = unitsPerEm;
        int32_t ppem = PixelsPerEm(spec.Height, unitsPerEm, ascentUnits + descentUnits);
        if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(ppem)) != 0) return nullptr;
        font->Cached = ppem <= MaxCachedPixelsPerEm;
        double scale = ppem / unitsPerEm;
        font->Metrics.Ascent = int32_t(std::lround(ascentUnits * scale));
        font->Metrics.Descent = int32_t(std::lround(descentUnits * scale));
        font->Metrics.Height = font->Metrics.Ascent + font->Metrics.Descent;
        SetLines(*font, os2, scale);
        for (size_t c = 0; c < font->GlyphIndex.size(); ++c) {
            font->GlyphIndex[c] = FT_Get_Char_Index(face, UnicodeFromWindows1252(uint8_t(c)));
            FT_Fixed advance = 0;
            FT_Get_Advance(face, font->GlyphIndex[c], FT_LOAD_NO_HINTING, &advance);
            font->Advance[c] = int32_t((advance + 0x8000) >> 16) + (font->SynthBold ? 1 : 0);
        }
        return font;
    }

    static int32_t PixelsPerEm(int32_t height, double unitsPerEm, double cellUnits) {
        double ppem = DefaultPixelsPerEm;
        if (height < 0) ppem = -double(height);
        if (height > 0) ppem = std::round(height * unitsPerEm / cellUnits);
        return int32_t(std::clamp(ppem, 1.0, double(MaxPixelsPerEm)));
    }

    static void SetLines(TRealFont& font, const TT_OS2* os2, double scale) {
        const TFontMetrics& m = font.Metrics;
        FT_Face face = font.Face;
        font.UnderlineThickness = std::max(1, int32_t(std::lround(face->underline_thickness * scale)));
        double centre = -face->underline_position * scale;
        font.UnderlineTop = int32_t(std::lround(centre - font.UnderlineThickness / 2.0));
        font.UnderlineTop = std::clamp(font.UnderlineTop, 1, std::max(1, m.Descent - font.UnderlineThickness));
        double strikePosition = m.Ascent * 0.3, strikeSize = font.UnderlineThickness / scale;
        if (os2 && os2->version != 0xFFFF) {
            strikePosition = os2->yStrikeoutPosition * scale;
            strikeSize = os2->yStrikeoutSize;
        }
        font.StrikeThickness = std::max(1, int32_t(std::lround(strikeSize * scale)));
        font.StrikeTop = -int32_t(std::lround(strikePosition));
    }

    TFreeType FreeType;
    TFaceTable FaceTable;
    std::map<TRealKey, std::shared_ptr<TRealFont>> Realised;
    std::unordered_map<TFontId, THandle> Handles;
    TFontId LastFound = 0;  // 0: none
    const THandle* LastHandle = nullptr;
    std::shared_ptr<TRealFont> StockFont;
    THandle StockHandle;
    TFontId NextId = 1;
};

// Set once the font system is gone at exit: a font released by an object
// that outlives it (a static image) finds nothing to do.
bool FontsGone = false;

class TExitWatch {
public:
    ~TExitWatch() { FontsGone = true; }
};

TFontSystem* Fonts() {
    static TFontSystem system;
    static TExitWatch watch;  // made after the system, so destroyed before it
    return FontsGone ? nullptr : &system;
}

struct TColour {
    uint8_t Blue, Green, Red;
};

TColour ColourOf(uint32_t windowsColour) {
    return TColour{uint8_t(windowsColour >> 16), uint8_t(windowsColour >> 8), uint8_t(windowsColour)};
}

// Replaces a blend sum (at most 255 * 255) by (sum + 127) / 255 rounded down,
// exactly and without a division; in place, as vectors are not returned.
template <typename T>
void ScaleBlendSum(T& sum) {
    sum += 127;
    sum = (sum + 1 + (sum >> 8)) >> 8;
}

uint8_t Blend(uint8_t under, uint8_t over, uint32_t coverage) {
    uint32_t sum = over * coverage + under * (255 - coverage);
    ScaleBlendSum(sum);
    return uint8_t(sum);
}

void BlendPixel(uint8_t* p, uint32_t coverage, TColour colour) {
    p[0] = Blend(p[0], colour.Blue, coverage);
    p[1] = Blend(p[1], colour.Green, coverage);
    p[2] = Blend(p[2], colour.Red, coverage);
}

// Four pixels at once, one 16-bit lane per byte; the byte text leaves alone has
// coverage 0, which keeps it as it is.
using TBytes16 = uint8_t __attribute__((vector_size(16)));
using TPairs16 = uint16_t __attribute__((vector_size(16)));
using TQuads16 = uint32_t __attribute__((vector_size(16)));
using TWords16 = uint16_t __attribute__((vector_size(32)));

// The colour in every lane but each pixel's fourth byte, made once for a whole
// text: built in registers from one pixel value, as lane-by-lane stores reloaded
// as a vector stall.
struct TColourLanes {
    explicit TColourLanes(TColour colour) {
        const uint32_t pixel = uint32_t(colour.Blue) | uint32_t(colour.Green) << 8 | uint32_t(colour.Red) << 16;
        Lanes = __builtin_convertvector(reinterpret_cast<TBytes16>(TQuads16{pixel, pixel, pixel, pixel}), TWords16);
    }
    TWords16 Lanes;
};

// Blue, green and red of each pixel; the fourth byte keeps coverage 0.
constexpr TBytes16 ColourBytes = {255, 255, 255, 0, 255, 255, 255, 0, 255, 255, 255, 0, 255, 255, 255, 0};

// Each of the four coverage bytes repeated over its pixel's four bytes. Made by
// doubling bytes, then byte pairs, which plain SSE2 has (unpack low), with the
// coverage loaded straight into a vector register: building it lane by lane
// would go through memory and stall the load that follows.
TBytes16 SpreadCoverage(uint32_t four) {
    const TBytes16 packed = reinterpret_cast<TBytes16>(TQuads16{four, 0, 0, 0});
    const TPairs16 pairs = reinterpret_cast<TPairs16>(
        __builtin_shufflevector(packed, packed, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7));
    return reinterpret_cast<TBytes16>(__builtin_shufflevector(pairs, pairs, 0, 0, 1, 1, 2, 2, 3, 3));
}

#if defined(__SSE2__)

// The same blend in SSE2 (every x86-64 has it) for the lanes of two pixels:
// the high half of a 16-bit multiply divides by 255, as (sum + 127) * 0x8081
// >> 23 is (sum + 127) / 255 for every sum up to 255 * 255, in fewer steps than
// ScaleBlendSum; the lanes end at most 255, so packing them back to bytes with
// saturation needs no mask first.
constexpr short BlendRounding = 127;
constexpr unsigned short ReciprocalOf255 = 0x8081;  // 2^23 / 255, rounded up
constexpr int ReciprocalShift = 23 - 16;

__m128i BlendTwoPixels(__m128i under, __m128i coverage, __m128i colour) {
    const __m128i uncovered = _mm_sub_epi16(_mm_set1_epi16(255), coverage);
    const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(colour, coverage), _mm_mullo_epi16(under, uncovered));
    const __m128i rounded = _mm_add_epi16(sum, _mm_set1_epi16(BlendRounding));
    return _mm_srli_epi16(_mm_mulhi_epu16(rounded, _mm_set1_epi16(short(ReciprocalOf255))), ReciprocalShift);
}

// Four pixels blended, each byte with its coverage in `spread`.
void BlendSpread(uint8_t* p, const TBytes16& spread, const TColourLanes& colour) {
    __m128i covered, colourLow, colourHigh;
    std::memcpy(&covered, &spread, sizeof covered);
    std::memcpy(&colourLow, &colour.Lanes, sizeof colourLow);
    std::memcpy(&colourHigh, reinterpret_cast<const uint8_t*>(&colour.Lanes) + sizeof colourLow, sizeof colourHigh);
    const __m128i zero = _mm_setzero_si128();
    const __m128i under = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i low =
        BlendTwoPixels(_mm_unpacklo_epi8(under, zero), _mm_unpacklo_epi8(covered, zero), colourLow);
    const __m128i high =
        BlendTwoPixels(_mm_unpackhi_epi8(under, zero), _mm_unpackhi_epi8(covered, zero), colourHigh);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(low, high));
}

#else

// Four pixels blended, each byte with its coverage in `spread`.
void BlendSpread(uint8_t* p, const TBytes16& spread, const TColourLanes& colour) {
    TBytes16 under;
    std::memcpy(&under, p, 16);
    TWords16 a = __builtin_convertvector(spread, TWords16);
    TWords16 blended = colour.Lanes * a + __builtin_convertvector(under, TWords16) * (255 - a);
    ScaleBlendSum(blended);
    TBytes16 result = __builtin_convertvector(blended, TBytes16);
    std::memcpy(p, &result, 16);
}

#endif

// The four coverage bytes of a block, each for blue, green and red of its
// pixel and 0 for the fourth byte. A block the glyph does not touch blends to
// what is there: it is skipped.
void BlendBlockOfPixels(uint8_t* p, const uint8_t* coverage, const TColourLanes& colour) {
    uint32_t four;
    std::memcpy(&four, coverage, 4);
    if (four == 0) return;
    BlendSpread(p, SpreadCoverage(four) & ColourBytes, colour);
}

// Rows of whole blocks, padding included; the caller makes sure the padded
// rows lie inside the buffer.
void BlendGlyphInBlocks(const TPixelView& view, const TGlyph& glyph, const TPlacement& at, const TColourLanes& lanes) {
    const size_t stride = size_t(glyph.Stride);
    const uint8_t* coverage = glyph.Coverage.data() + size_t(at.SourceTop) * stride;
    for (int32_t y = at.TargetTop; y < at.TargetTop + at.Height; ++y, coverage += stride) {
        uint8_t* row = BottomUpPixel(view, at.TargetLeft, y);
        for (size_t x = 0; x < stride; x += BlendBlock) BlendBlockOfPixels(row + x * 4, coverage + x, lanes);
    }
}

// What a drawing may have changed, widened by each placement.
void Include(TRect& changed, const TPlacement& at) {
    if (at.Empty()) return;
    const TRect part{at.TargetLeft, at.TargetTop, at.TargetLeft + at.Width, at.TargetTop + at.Height};
    if (changed.Right <= changed.Left) {
        changed = part;
        return;
    }
    changed = {std::min(changed.Left, part.Left), std::min(changed.Top, part.Top), std::max(changed.Right, part.Right),
               std::max(changed.Bottom, part.Bottom)};
}

TPlacement BlendGlyph(const TPixelView& view, const TGlyph& glyph, int64_t left, int64_t top, TColour colour,
                      const TColourLanes& lanes) {
    const TPlacement at = Place(left, top, glyph.Width, glyph.Height, view.Width, view.Height);
    if (at.Empty()) return at;
    if (left >= 0 && left + glyph.Stride <= view.Width) {
        BlendGlyphInBlocks(view, glyph, at, lanes);
        return at;
    }
    for (int32_t row = 0; row < at.Height; ++row) {
        const uint8_t* coverage =
            glyph.Coverage.data() + size_t(at.SourceTop + row) * size_t(glyph.Stride) + size_t(at.SourceLeft);
        uint8_t* p = BottomUpPixel(view, at.TargetLeft, at.TargetTop + row);
        for (int32_t x = 0; x < at.Width; ++x, ++coverage, p += 4) {
            if (*coverage != 0) BlendPixel(p, *coverage, colour);
        }
    }
    return at;
}

// Underline and strike-out: rows from left up to (not including) right.
TPlacement FillRows(const TPixelView& view, int64_t left, int64_t right, int64_t top, int32_t rows, TColour colour) {
    const TPlacement at = Place(left, top, right - left, rows, view.Width, view.Height);
    for (int32_t row = 0; row < at.Height; ++row) {
        uint8_t* p = BottomUpPixel(view, at.TargetLeft, at.TargetTop + row);
        for (int32_t x = 0; x < at.Width; ++x, p += 4) p[0] = colour.Blue, p[1] = colour.Green, p[2] = colour.Red;
    }
    return at;
}

int32_t SaturatedWidth(int64_t width) { return int32_t(std::clamp<int64_t>(width, INT32_MIN, INT32_MAX)); }

TFontId CreateFont(const TFontSpec& spec) {
    TFontSystem* fonts = Fonts();
    return fonts ? fonts->Create(spec) : 0;
}

void DeleteFont(TFontId font) {
    if (TFontSystem* fonts = Fonts()) fonts->Delete(font);
}

TFontMetrics Metrics(TFontId font) {
    TFontSystem* fonts = Fonts();
    const THandle* handle = fonts ? fonts->Find(font) : nullptr;
    return handle ? handle->Font->Metrics : TFontMetrics{};
}

int32_t Width(TFontId font, std::string_view text) {
    TFontSystem* fonts = Fonts();
    const THandle* handle = fonts ? fonts->Find(font) : nullptr;
    if (!handle) return 0;
    int64_t width = 0;
    for (char c : text) width += handle->Font->Advance[uint8_t(c)];
    return SaturatedWidth(width);
}

// Pen and baseline are 64-bit: a text placed near the int32 limits clips
// rather than wrapping round onto the buffer.
TRect Draw(const TPixelView& target, TFontId font, int32_t x, int32_t y, std::string_view text, uint32_t colour) {
    TFontSystem* fonts = Fonts();
    const THandle* handle = fonts ? fonts->Find(font) : nullptr;
    TRect changed;
    if (!handle || !target.Pixels || target.Width <= 0 || target.Height <= 0 || text.empty()) return changed;
    TRealFont& real = *handle->Font;
    const TColour rgb = ColourOf(colour);
    const TColourLanes lanes(rgb);
    const int64_t baseline = int64_t(y) + real.Metrics.Ascent;
    int64_t pen = x;
    TGlyph fresh;
    for (char ch : text) {
        uint8_t c = uint8_t(ch);
        TGlyph* glyph = &fresh;
        if (fonts->CacheEnabled && real.Cached) {
            glyph = &real.Glyphs[c];
            if (!glyph->Ready) fonts->Render(real, c, *glyph);
        } else {
            fonts->Render(real, c, fresh);
        }
        if (glyph->Width > 0) Include(changed, BlendGlyph(target, *glyph, pen + glyph->Left, baseline - glyph->Top, rgb, lanes));
        pen += real.Advance[c];
    }
    if (handle->Underline)
        Include(changed, FillRows(target, x, pen, baseline + real.UnderlineTop, real.UnderlineThickness, rgb));
    if (handle->StrikeOut)
        Include(changed, FillRows(target, x, pen, baseline + real.StrikeTop, real.StrikeThickness, rgb));
    return changed;
}

class TFreeTypeLayer final : public TTextLayer {
public:
    TFontId CreateFont(const TFontSpec& spec) override { return text::CreateFont(spec); }
    void DeleteFont(TFontId font) override { text::DeleteFont(font); }
    TFontMetrics Metrics(TFontId font) override { return text::Metrics(font); }
    int32_t Width(TFontId font, std::string_view characters) override { return text::Width(font, characters); }
    TRect Draw(const TBufferMemory& target, TFontId font, int32_t x, int32_t y, std::string_view characters,
               uint32_t colour) override {
        return text::Draw(target.View, font, x, y, characters, colour);
    }
};

}  // namespace

void SetGlyphCacheEnabled(bool enabled) {
    if (TFontSystem* fonts = Fonts()) fonts->CacheEnabled = enabled;
}

void ClearGlyphCache() {
    if (TFontSystem* fonts = Fonts()) fonts->ClearGlyphs();
}

}  // namespace plat::text

namespace plat {

TTextLayer& SystemTextLayer() {
    static text::TFreeTypeLayer layer;
    return layer;
}

}  // namespace plat
