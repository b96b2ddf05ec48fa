// Pixel buffers as DIB sections and the text layer on GDI: fonts from
// CreateFontIndirectA, metrics from GetTextMetricsA, advances from
// GetTextExtentPoint32A and glyphs from TextOutA into the buffer's own memory
// context. Each character is drawn at the pen position our advances give, so
// what is drawn lines up with what was measured.
#include "platform/win32/gdi/gdi.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/pixelrows.h"

namespace plat::gdi {
namespace {

// LogFontOf applies this limit in both directions: LOGFONT takes a negative height as an em size
// and a positive one as a cell height.
constexpr int32_t MaxPixelsPerEm = 1000;  // book data may ask for anything
constexpr BYTE FontCharacterSet = DEFAULT_CHARSET;
constexpr int32_t BitsPerPixel = 32;

// A DIB section selected into its memory context.
struct TDib {
    HDC Context = nullptr;
    HBITMAP Bitmap = nullptr;
    HGDIOBJ Replaced = nullptr;  // the context's own bitmap, put back before release
    TPixelView View;
};

// Buffers by their first pixel, for the copy to a window.
std::map<const uint8_t*, TDib*>& Dibs() {
    // Allocated once and never freed, so a buffer released during exit still finds the map it has
    // to leave.
    static auto& dibs = *new std::map<const uint8_t*, TDib*>;
    return dibs;
}

BITMAPINFO BottomUp32BitHeader(int32_t width, int32_t height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);  // 40 bytes
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;  // positive: rows bottom-up
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = BitsPerPixel;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

struct TFont {
    HFONT Handle = nullptr;
    TFontMetrics Metrics;
    std::array<int32_t, 256> Advance{};
    // Tells an advance that was measured as 0 from one not measured yet.
    std::array<bool, 256> Measured{};
};

class TGdiText final : public TTextLayer {
public:
    TGdiText() : Measure(CreateCompatibleDC(nullptr)) {
        // Id 0 is the stock font. NextId starts at 1, so no created font takes its place, and Find
        // falls back to it for any id it doesn't know, including the 0 that a failed CreateFont
        // returns.
        Fonts[0] = Realise(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
    }

    TFontId CreateFont(const TFontSpec& spec) override {
        const LOGFONTA logFont = LogFontOf(spec);
        HFONT handle = CreateFontIndirectA(&logFont);
        if (!handle) return 0;
        const TFontId id = NextId++;
        Fonts[id] = Realise(handle);
        return id;
    }

    void DeleteFont(TFontId font) override {
        auto it = Fonts.find(font);
        // The stock font must stay, because Find relies on it; unknown ids are ignored.
        if (font == 0 || it == Fonts.end()) return;
        // Every method that selects a font puts the old one back before it returns, so this handle
        // is in no context when it is deleted.
        DeleteObject(it->second->Handle);
        Fonts.erase(it);
    }

    TFontMetrics Metrics(TFontId font) override { return Find(font).Metrics; }

    int32_t Width(TFontId font, std::string_view text) override {
        TFont& f = Find(font);
        // Summed in 64 bits and limited at the end, so a very long text saturates instead of
        // wrapping round.
        int64_t width = 0;
        for (char c : text) width += Advance(f, uint8_t(c));
        return int32_t(std::clamp<int64_t>(width, INT32_MIN, INT32_MAX));
    }

    TRect Draw(const TBufferMemory& target, TFontId font, int32_t x, int32_t y, std::string_view text,
               uint32_t colour) override {
        const TPixelView& view = target.View;
        if (!view.Pixels || view.Width <= 0 || view.Height <= 0 || text.empty()) return {};
        // A non-zero Native is the TDib that AllocateDib stored there, and GDI can draw straight
        // into its pixels. With 0 the text takes the slower way through a copy.
        if (const auto* dib = reinterpret_cast<const TDib*>(target.Native)) return DrawInto(dib->Context, view, font, x, y, text, colour);
        return DrawThroughDib(view, font, x, y, text, colour);
    }

private:
    TFont& Find(TFontId font) {
        auto it = Fonts.find(font);
        return *(it == Fonts.end() ? Fonts[0] : it->second);
    }

    std::unique_ptr<TFont> Realise(HFONT handle) {
        auto font = std::make_unique<TFont>();
        font->Handle = handle;
        HGDIOBJ old = SelectObject(Measure, handle);
        TEXTMETRICA metrics{};
        if (GetTextMetricsA(Measure, &metrics)) font->Metrics = TFontMetrics{metrics.tmAscent, metrics.tmDescent, metrics.tmHeight};
        SelectObject(Measure, old);
        return font;
    }

    int32_t Advance(TFont& font, uint8_t c) {
        // Advances are measured on first use and kept for the font's lifetime. A failed
        // measurement is kept too, as 0.
        if (!font.Measured[c]) {
            HGDIOBJ old = SelectObject(Measure, font.Handle);
            const char character = char(c);
            SIZE size{};
            font.Advance[c] = GetTextExtentPoint32A(Measure, &character, 1, &size) ? size.cx : 0;
            font.Measured[c] = true;
            SelectObject(Measure, old);
        }
        return font.Advance[c];
    }

    // Characters wholly outside the buffer are skipped, so no position handed
    // to GDI lies far outside it. What may have changed: the text's cells,
    // widened by the reach of italics and of glyphs beyond their cell.
    TRect DrawInto(HDC context, const TPixelView& view, TFontId font, int32_t x, int32_t y, std::string_view text,
                   uint32_t colour) {
        TFont& f = Find(font);
        // One cell height of slack is allowed on every side for ink outside the cell. With a cell
        // of 16, text at y = -40 is skipped (-40 + 16 + 16 is below 0), while text at y = -20 is
        // still drawn.
        const int64_t cell = f.Metrics.Height, slack = cell;
        if (int64_t(y) + cell + slack <= 0 || int64_t(y) - slack >= view.Height) return {};
        HGDIOBJ old = SelectObject(context, f.Handle);
        SetBkMode(context, TRANSPARENT);
        // The top byte of a COLORREF selects palette modes, so it is cleared to leave a plain RGB
        // value.
        SetTextColor(context, colour & 0x00FFFFFF);
        // The extremes start crossed; if they are still crossed after the loop, no character was
        // drawn.
        int64_t pen = x, first = INT64_MAX, last = INT64_MIN;
        for (char c : text) {
            const int32_t advance = Advance(f, uint8_t(c));
            // The pen moves on even for skipped characters. With a slack of 16 and advances of 10,
            // a character at -30 is skipped (-30 + 10 + 16 = -4) and the next, at -20, is drawn.
            if (pen + advance + slack > 0 && pen - slack < view.Width) {
                TextOutA(context, int(pen), y, &c, 1);
                first = std::min(first, pen);
                last = std::max(last, pen + advance);
            }
            pen += advance;
            // The pen only moves right, so nothing after this point can reach the buffer.
            if (pen - slack >= view.Width) break;
        }
        // GDI may batch its calls; the flush completes them before anyone reads or writes the
        // pixels directly.
        GdiFlush();
        SelectObject(context, old);
        if (first > last) return {};
        const TPlacement at = Place(first - slack, int64_t(y) - slack, last - first + 2 * slack, cell + 2 * slack,
                                    view.Width, view.Height);
        if (at.Empty()) return {};
        return TRect{at.TargetLeft, at.TargetTop, at.TargetLeft + at.Width, at.TargetTop + at.Height};
    }

    // Plain memory (a buffer not made by AllocateDib): drawn in a DIB copy of it.
    TRect DrawThroughDib(const TPixelView& view, TFontId font, int32_t x, int32_t y, std::string_view text,
                         uint32_t colour) {
        TBufferMemory copy = AllocateDib(view.Width, view.Height);
        if (!copy.View.Pixels) return {};
        const size_t rowBytes = size_t(view.Width) * 4;
        // Copied row by row because the two buffers may differ in row step or direction. The old
        // pixels are needed, since the text is blended over them and the whole copy is written
        // back afterwards.
        for (int32_t row = 0; row < view.Height; ++row) std::memcpy(BottomUpRow(copy.View, row), BottomUpRow(view, row), rowBytes);
        const TRect changed = DrawInto(reinterpret_cast<TDib*>(copy.Native)->Context, copy.View, font, x, y, text, colour);
        for (int32_t row = 0; row < view.Height; ++row) std::memcpy(BottomUpRow(view, row), BottomUpRow(copy.View, row), rowBytes);
        ReleaseDib(copy);
        return changed;
    }

    HDC Measure;
    std::map<TFontId, std::unique_ptr<TFont>> Fonts;
    TFontId NextId = 1;
};

}  // namespace

LOGFONTA LogFontOf(const TFontSpec& spec) {
    LOGFONTA font{};
    font.lfHeight = std::clamp(spec.Height, -MaxPixelsPerEm, MaxPixelsPerEm);
    font.lfWeight = spec.Weight;
    font.lfItalic = spec.Italic;
    font.lfUnderline = spec.Underline;
    font.lfStrikeOut = spec.StrikeOut;
    font.lfCharSet = FontCharacterSet;
    const size_t length = std::min(spec.Face.size(), sizeof(font.lfFaceName) - 1);
    std::memcpy(font.lfFaceName, spec.Face.data(), length);
    return font;
}

// Zero-sized buffers get one pixel of memory, so they too have pixels.
TBufferMemory AllocateDib(int32_t width, int32_t height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    auto dib = std::make_unique<TDib>();
    // Only the bitmap is enlarged to one pixel; the view made below keeps the true size, 0
    // included.
    BITMAPINFO info = BottomUp32BitHeader(std::max(width, 1), std::max(height, 1));
    void* bits = nullptr;
    dib->Bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dib->Bitmap || !bits) return {};
    dib->Context = CreateCompatibleDC(nullptr);
    if (!dib->Context) {
        DeleteObject(dib->Bitmap);
        return {};
    }
    dib->Replaced = SelectObject(dib->Context, dib->Bitmap);
    dib->View = TPixelView{static_cast<uint8_t*>(bits), width, height, width * 4};
    std::memset(bits, 0, size_t(std::max(width, 1)) * size_t(std::max(height, 1)) * 4);
    TBufferMemory memory{dib->View, reinterpret_cast<uintptr_t>(dib.get())};
    Dibs()[dib->View.Pixels] = dib.get();
    // From here the caller owns the TDib through Native, until ReleaseDib takes it back.
    dib.release();
    return memory;
}

// Takes ownership back from Native, so a buffer may be released only once; a Native of 0 does
// nothing. The context's own bitmap goes back first, as a bitmap can't be deleted while it is
// selected into a context.
void ReleaseDib(const TBufferMemory& memory) {
    std::unique_ptr<TDib> dib(reinterpret_cast<TDib*>(memory.Native));
    if (!dib) return;
    Dibs().erase(dib->View.Pixels);
    GdiFlush();
    SelectObject(dib->Context, dib->Replaced);
    DeleteDC(dib->Context);
    DeleteObject(dib->Bitmap);
}

// Finds the DIB whose memory holds the view, which may be a part of a larger buffer, and where the
// view lies in it. The last DIB starting at or before the view's first pixel is the only
// candidate.
std::optional<TDibSource> SourceOf(const TPixelView& view) {
    auto& dibs = Dibs();
    auto it = dibs.upper_bound(view.Pixels);
    if (it == dibs.begin() || !view.Pixels || view.Width <= 0 || view.Height <= 0) return std::nullopt;
    const TPixelView& own = (--it)->second->View;
    const size_t rowBytes = RowBytes(own), offset = size_t(view.Pixels - own.Pixels);
    // Equal row steps make the view a plain rectangle of the DIB. The test for 0 also guards the
    // divisions below.
    if (RowStep(view) != RowStep(own) || rowBytes == 0 || offset % 4 != 0) return std::nullopt;
    const auto bottomRow = int64_t(offset / rowBytes), column = int64_t(offset % rowBytes / 4);
    // Also turns away memory that merely lies beyond the end of this DIB, as its row number comes
    // out too high.
    if (column + view.Width > own.Width || bottomRow + view.Height > own.Height) return std::nullopt;
    // Memory counts rows from the bottom, the context from the top. In a 100 by 50 DIB with
    // 400-byte rows, a 20 by 10 view at offset 8040 has bottom row 20 and column 10, so Left is 10
    // and Top is 50 - 20 - 10 = 20.
    return TDibSource{it->second->Context, int32_t(column), int32_t(own.Height - bottomRow - view.Height)};
}

namespace {

// Rows with padding, or top-down in memory, are packed bottom-up first: the
// system reads bottom-up rows of the width given.
void CopyBytesToDevice(HDC target, int32_t x, int32_t y, const TPixelView& source) {
    std::vector<uint8_t> packed;
    const uint8_t* pixels = source.Pixels;
    const size_t rowBytes = size_t(source.Width) * 4;
    if (RowStep(source) != ptrdiff_t(rowBytes)) {
        packed.resize(rowBytes * size_t(source.Height));
        // Row 0 is the top one and goes last: of 3 rows, it lands at index 2.
        for (int32_t row = 0; row < source.Height; ++row)
            std::memcpy(packed.data() + size_t(source.Height - 1 - row) * rowBytes, BottomUpRow(source, row), rowBytes);
        pixels = packed.data();
    }
    const BITMAPINFO info = BottomUp32BitHeader(source.Width, source.Height);
    SetDIBitsToDevice(target, x, y, DWORD(source.Width), DWORD(source.Height), 0, 0, 0, UINT(source.Height), pixels, &info,
                      DIB_RGB_COLORS);
}

}  // namespace

void CopyToDevice(HDC target, int32_t x, int32_t y, const TPixelView& source) {
    if (!target || !source.Pixels || source.Width <= 0 || source.Height <= 0) return;
    if (const std::optional<TDibSource> dib = SourceOf(source))
        BitBlt(target, x, y, source.Width, source.Height, dib->Context, dib->Left, dib->Top, SRCCOPY);
    else
        CopyBytesToDevice(target, x, y, source);
    // Finishes the copy before the caller can change or release the source pixels.
    GdiFlush();
}

}  // namespace plat::gdi

namespace plat {

TTextLayer& SystemTextLayer() {
    static gdi::TGdiText& layer = *new gdi::TGdiText;  // fonts outlive the images released at exit
    return layer;
}

}  // namespace plat
