#include "tools/windowsresources.h"

#include "tools/artcanvas.h"

namespace {

constexpr int32_t kCursorSide = 32;
constexpr uint16_t kIconType = 1, kCursorType = 2;
constexpr uint32_t kHeaderBytes = 6, kEntryBytes = 16, kBitmapHeaderBytes = 40;

void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v & 0xFF));
    out.push_back(uint8_t((v >> 8) & 0xFF));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// Rows of the 1-bit mask are padded to 32 bits.
uint32_t MaskRowBytes(int32_t width) { return uint32_t(width + 31) / 32 * 4; }

// One image as the file stores it: a bitmap header of twice the height (the
// colour rows, then the mask rows), the colour rows bottom-up in blue, green,
// red, opacity, and the mask, set where the image is fully see-through.
std::vector<uint8_t> StoredImage(const TInterfaceArt& image) {
    std::vector<uint8_t> out;
    const uint32_t colourBytes = uint32_t(image.Width * image.Height) * 4;
    const uint32_t maskBytes = MaskRowBytes(image.Width) * uint32_t(image.Height);
    Put32(out, kBitmapHeaderBytes);
    Put32(out, uint32_t(image.Width));
    Put32(out, uint32_t(image.Height * 2));
    Put16(out, 1);   // planes
    Put16(out, 32);  // bits per pixel
    Put32(out, 0);   // BI_RGB
    Put32(out, colourBytes + maskBytes);
    for (int i = 0; i < 4; ++i) Put32(out, 0);  // resolution and palette: none
    for (int32_t y = image.Height - 1; y >= 0; --y)
        for (int32_t x = 0; x < image.Width; ++x) Put32(out, image.At(x, y));
    for (int32_t y = image.Height - 1; y >= 0; --y) {
        std::vector<uint8_t> row(MaskRowBytes(image.Width), 0);
        for (int32_t x = 0; x < image.Width; ++x)
            if ((image.At(x, y) >> 24) == 0) row[size_t(x / 8)] |= uint8_t(0x80u >> (x % 8));
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

// planesOrHotX and bitsOrHotY: an icon's planes and bit depth, a cursor's hot spot.
struct TEntry {
    const TInterfaceArt* Image;
    uint16_t PlanesOrHotX, BitsOrHotY;
};

std::vector<uint8_t> ImageFile(uint16_t type, const std::vector<TEntry>& entries) {
    std::vector<uint8_t> out;
    Put16(out, 0);
    Put16(out, type);
    Put16(out, uint32_t(entries.size()));
    std::vector<std::vector<uint8_t>> stored;
    for (const TEntry& entry : entries) stored.push_back(StoredImage(*entry.Image));
    uint32_t offset = kHeaderBytes + kEntryBytes * uint32_t(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const TInterfaceArt& image = *entries[i].Image;
        out.push_back(uint8_t(image.Width & 0xFF));  // 256 is written 0
        out.push_back(uint8_t(image.Height & 0xFF));
        out.push_back(0);  // no palette
        out.push_back(0);
        Put16(out, entries[i].PlanesOrHotX);
        Put16(out, entries[i].BitsOrHotY);
        Put32(out, uint32_t(stored[i].size()));
        Put32(out, offset);
        offset += uint32_t(stored[i].size());
    }
    for (const std::vector<uint8_t>& image : stored) out.insert(out.end(), image.begin(), image.end());
    return out;
}

// The hand on a 32-unit grid: index finger raised, three fingers curled on the
// palm, the thumb to the left. `grow` widens every part, for the outline.
TShape Hand(double grow) {
    auto capsule = [grow](double x0, double y0, double x1, double y1, double r) {
        return Capsule(TPoint2{x0, y0}, TPoint2{x1, y1}, r + grow);
    };
    return Union({
        capsule(12.5, 3.5, 12.5, 16, 2.4),   // index finger
        capsule(16.6, 12.5, 16.6, 17, 2.2),  // middle
        capsule(20.5, 13.5, 20.5, 18, 2.1),  // ring
        capsule(24.2, 15, 24.2, 19, 1.9),    // little
        capsule(6, 17, 10, 22.5, 2.1),       // thumb
        RoundRect(10.1 - grow, 14 - grow, 26.1 + grow, 28.5 + grow, 4 + grow),
    });
}

}  // namespace

TCursorArt DrawHandCursor() {
    TArtCanvas c(kCursorSide, kCursorSide);
    // Moved down so that the outline of the fingertip stays inside the picture.
    constexpr double kDown = 1.5;
    c.Paint(Moved(Hand(1.1), 0, kDown), Rgb(0x000000));
    c.Paint(Moved(Hand(0), 0, kDown), Rgb(0xFFFFFF));
    TCursorArt cursor;
    cursor.Image = TInterfaceArt{"HandCursor", "", kCursorSide, kCursorSide, TByteOrder::BlueGreenRedAlpha, c.PixelsWithAlpha()};
    cursor.HotX = 12;
    cursor.HotY = 2;
    return cursor;
}

std::vector<uint8_t> IconFile(const std::vector<TInterfaceArt>& images) {
    std::vector<TEntry> entries;
    for (const TInterfaceArt& image : images) entries.push_back({&image, 1, 32});
    return ImageFile(kIconType, entries);
}

std::vector<uint8_t> CursorFile(const TCursorArt& cursor) {
    return ImageFile(kCursorType, {{&cursor.Image, uint16_t(cursor.HotX), uint16_t(cursor.HotY)}});
}
