/*
 * Unpacks the compressed built-in pictures into global images on first request. Each loader passes
 * its pictures to DecodeInterfaceImage and sets its own flag only after the last one succeeds, so
 * an exception leaves that flag false and the next call decodes the group again.
 * LoadInterfaceImages runs LoadControlImages first, so the control pictures may already be present
 * when it adds BoxImage.
 */
#include "graphics/embed.h"

#include <stdexcept>
#include <string>

#include "base/BZip2.h"

TXif PrevCornerImage;
TXif NextCornerImage;
TXif CloseImage;
TXif MinimiseImage;
TXif AboutImage;
TXif PrintImage;
TXif BackImage;
TSurface BoxImage(0, 0);
TXif ProgramIcon16Image;
TXif ProgramIcon32Image;

namespace {

bool ControlsLoaded = false;
bool Loaded = false;
bool IconLoaded = false;

// One row of the table in LoadControlImages: the global to fill, the name for the error message
// and the arguments to decode it with. The pointers are borrowed.
struct TInterfaceImage {
    TXif* Image;
    const char* Name;
    const TEmbeddedBlock* Block;
    int32_t Width, Height;
    TByteOrder Order;
    bool WithDC;
};

}  // namespace

void DecodeInterfaceImage(TXif& image, const char* name, const TEmbeddedBlock& block, int32_t width, int32_t height,
                          TByteOrder order, bool withDC) {
    // The image takes its new size before the block is unpacked, so a failure below leaves it
    // resized but without its picture.
    image.Allocate(width, height, withDC);
    const int32_t bytesPerPixel = BytesPerPixel(order);
    const TDecompressed bytes = DecompressBuffer(block.Data, block.Length, 0);
    // The product is formed in 64 bits. A 47 x 47 picture at three bytes per pixel must give
    // exactly 6627 bytes, which also keeps next inside the buffer during the loop.
    if (bytes.Length != int64_t(width) * height * bytesPerPixel)
        throw std::runtime_error(std::string("built-in picture ") + name + ": " + std::to_string(bytes.Length) +
                                 " bytes, not " + std::to_string(width) + " x " + std::to_string(height) + " x " +
                                 std::to_string(bytesPerPixel));
    const uint8_t* next = bytes.Data.get();
    const bool redFirst = order == TByteOrder::RedGreenBlue;
    const bool withAlpha = order == TByteOrder::BlueGreenRedAlpha;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x, next += bytesPerPixel) {
            const TPixel first = next[0], second = next[1], third = next[2];
            const TPixel fourth = withAlpha ? TPixel(next[3]) << 24 : 0;
            // Red ends up in bits 16 to 23 and blue in the lowest eight: bytes 1, 2, 3 become
            // 0x010203 in red-first order and 0x030201 otherwise.
            image.SetPixel(x, y, fourth | (redFirst ? first << 16 | second << 8 | third : third << 16 | second << 8 | first));
        }
}

void LoadControlImages() {
    if (ControlsLoaded) return;
    constexpr TByteOrder bgr = TByteOrder::BlueGreenRed;
    const TInterfaceImage images[] = {
        {&PrevCornerImage, "PrevCornerImage", &PrevCornerBlock, 47, 47, bgr, false},
        {&NextCornerImage, "NextCornerImage", &NextCornerBlock, 47, 47, bgr, false},
        {&CloseImage, "CloseImage", &CloseBlock, 54, 54, bgr, false},
        {&MinimiseImage, "MinimiseImage", &MinimiseBlock, 54, 54, bgr, false},
        {&AboutImage, "AboutImage", &AboutBlock, 104, 53, bgr, false},
        {&PrintImage, "PrintImage", &PrintBlock, 23, 23, bgr, false},
        {&BackImage, "BackImage", &BackBlock, 23, 23, bgr, false},
    };
    for (const TInterfaceImage& i : images)
        DecodeInterfaceImage(*i.Image, i.Name, *i.Block, i.Width, i.Height, i.Order, i.WithDC);
    ControlsLoaded = true;
}

void LoadInterfaceImages() {
    LoadControlImages();
    if (Loaded) return;
    DecodeInterfaceImage(BoxImage, "BoxImage", BoxBlock, 390, 158, TByteOrder::RedGreenBlue, true);
    Loaded = true;
}

bool ControlImagesLoaded() { return ControlsLoaded; }

bool InterfaceImagesLoaded() { return Loaded; }

void LoadProgramIcon() {
    if (IconLoaded) return;
    constexpr TByteOrder bgra = TByteOrder::BlueGreenRedAlpha;
    DecodeInterfaceImage(ProgramIcon16Image, "ProgramIcon16Image", ProgramIcon16Block, ProgramIconSmallSide,
                         ProgramIconSmallSide, bgra, false);
    DecodeInterfaceImage(ProgramIcon32Image, "ProgramIcon32Image", ProgramIcon32Block, ProgramIconLargeSide,
                         ProgramIconLargeSide, bgra, false);
    IconLoaded = true;
}
