// 32-bit pixel images. Pixel (x, y) lies at Pixels + (Height - 1 - y) * Stride
// + 4 * x: our own storage holds rows bottom-up without padding; device-backed
// storage is the platform's, padded or top-down in memory (a negative
// Stride), so rows are addressed in signed 64 bits. Every copy, blend, fill
// and pixel write is clipped against all four edges of both images, so book
// data can never make them write or read outside an image.
//
// Each image keeps a record of where its pixels changed, so that copies to the
// window and restores of the background can skip what is known to be the same.
#pragma once

#include <cstdint>
#include <memory>

#include "graphics/ViewAsm.h"
#include "platform/platform.h"

// A rectangle of pixels, both corners included; empty unless Left <= Right and
// Top <= Bottom.
struct TPixelRect {
    int32_t Left = 0, Top = 0, Right = -1, Bottom = -1;
    bool Empty() const { return Right < Left || Bottom < Top; }
    bool Contains(int32_t x, int32_t y) const { return x >= Left && x <= Right && y >= Top && y <= Bottom; }
    TPixelRect Union(const TPixelRect& other) const;
    bool operator==(const TPixelRect&) const = default;
};

// What an image's pixels hold: outside Changed, the base picture its owner
// named last (Base; 0 when none is known); outside Unpresented, what was last
// copied of them to the window. The image's own operations widen both rects
// wherever they write; a writer through Pixels calls NoteChanged.
struct TPixelsRecord {
    uint64_t Id = 0;  // the storage: new with every allocation
    uint64_t Base = 0;
    TPixelRect Changed, Unpresented;
};

class tview {
public:
    tview() = default;
    tview(int32_t width, int32_t height, bool withDC);
    virtual ~tview();
    tview(const tview&) = delete;
    tview& operator=(const tview&) = delete;

    // Gives the image a new size and fresh storage; device-backed storage has a
    // drawing context that text can be drawn through straight into the pixels.
    void Allocate(int32_t width, int32_t height, bool withDC);
    void Release();
    bool HasDC() const { return DC != nullptr; }

    // The rectangle, clipped to the image, may have changed.
    void NoteChanged(int64_t left, int64_t top, int64_t right, int64_t bottom);
    // A pixel inside the image may have changed.
    void NotePixel(int32_t x, int32_t y) {
        if (!Record.Changed.Contains(x, y) || !Record.Unpresented.Contains(x, y)) NoteChanged(x, y, x, y);
    }
    // The pixels are the picture `base` now.
    void SetBase(uint64_t base);
    TPixelRect Whole() const { return {0, 0, Width - 1, Height - 1}; }

    void SetCursor(int32_t x, int32_t y);  // no range check; users clip first
    void NextRow();

    void FillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TPixel value);  // inclusive
    void Clear(TPixel value);
    void GrabFrom(const tview& source, int32_t x, int32_t y);  // parts outside the source stay as they were
    void CopyRect(tview& destination, int32_t dx, int32_t dy, int32_t w, int32_t h, int32_t sx, int32_t sy) const;
    void DrawOnto(tview& destination, int32_t dx, int32_t dy) const;
    void KeyedCopyRect(tview& destination, int32_t dx, int32_t dy, int32_t w, int32_t h, int32_t sx, int32_t sy,
                       TPixel key) const;
    void KeyedDrawOnto(tview& destination, int32_t dx, int32_t dy, TPixel key) const;
    void BlendRect(tview& destination, int32_t dx, int32_t dy, int32_t w, int32_t h, int32_t sx, int32_t sy, TPixel key,
                   uint8_t transparency) const;
    void BlendOnto(tview& destination, int32_t dx, int32_t dy, TPixel key, uint8_t transparency) const;
    void DrawToDC(plat::TDeviceContext dc, int32_t x, int32_t y) const;
    // Copies only the part (clipped to the image) to (x, y) + its corner.
    void DrawPartToDC(plat::TDeviceContext dc, int32_t x, int32_t y, const TPixelRect& part) const;

    plat::TPixelView View() const { return {Pixels, Width, Height, Stride}; }
    // Rows back to back bottom-up, no padding: the image is one run from Row(Height - 1).
    bool Contiguous() const { return Stride == Width * 4; }
    TPixel* Row(int32_t y) const;  // first pixel of picture row y

    std::unique_ptr<plat::TDeviceContext> DC;  // set for device-backed images
    TPixelsRecord Record;
    uint8_t* Pixels = nullptr;
    uint8_t* Cursor = nullptr;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Stride = 0;

private:
    struct TAlignedDelete {
        void operator()(uint8_t* p) const;
    };
    std::unique_ptr<uint8_t, TAlignedDelete> Storage;  // plain images
    plat::TPixelBuffer Buffer;                          // device-backed images
};
