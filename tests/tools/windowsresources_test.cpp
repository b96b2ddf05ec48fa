// The icon and cursor files of the Windows reader: the layout the resource
// compiler and the system read (directory, entries, 32-bit bitmaps of twice
// the height with the see-through mask after the colour rows).
#include <gtest/gtest.h>

#include <vector>

#include "tools/windowsresources.h"

namespace {

uint32_t U16(const std::vector<uint8_t>& b, size_t at) { return uint32_t(b[at] | b[at + 1] << 8); }
uint32_t U32(const std::vector<uint8_t>& b, size_t at) { return U16(b, at) | U16(b, at + 2) << 16; }

TInterfaceArt TwoByTwo() {
    // Top-down: an opaque red pixel top left, the rest see-through but one half-opaque.
    return TInterfaceArt{"T", "", 2, 2, TByteOrder::BlueGreenRedAlpha, {0xFFFF0000, 0, 0x80000000 | 0x0000FF, 0}};
}

TEST(WindowsResources, IconFileLayout) {
    const TInterfaceArt small = TwoByTwo();
    const std::vector<uint8_t> file = IconFile({small, small});
    ASSERT_GE(file.size(), 6u + 2 * 16);
    EXPECT_EQ(U16(file, 0), 0u);
    EXPECT_EQ(U16(file, 2), 1u) << "an icon";
    EXPECT_EQ(U16(file, 4), 2u) << "two images";
    const size_t entry = 6;
    EXPECT_EQ(file[entry], 2);
    EXPECT_EQ(file[entry + 1], 2);
    EXPECT_EQ(U16(file, entry + 4), 1u) << "planes";
    EXPECT_EQ(U16(file, entry + 6), 32u) << "bits per pixel";
    const uint32_t bytes = U32(file, entry + 8), offset = U32(file, entry + 12);
    EXPECT_EQ(bytes, 40u + 2 * 2 * 4 + 2 * 4) << "header, colour rows, mask rows of 32 bits";
    EXPECT_EQ(offset, 6u + 2 * 16);
    EXPECT_EQ(U32(file, entry + 16 + 12), offset + bytes) << "the second image follows the first";
    EXPECT_EQ(file.size(), size_t(offset + 2 * bytes));

    const size_t image = offset;
    EXPECT_EQ(U32(file, image), 40u);
    EXPECT_EQ(U32(file, image + 8), 4u) << "twice the height: colour and mask";
    // Colour rows bottom-up: the top row (red, see-through) comes second.
    const size_t colours = image + 40;
    EXPECT_EQ(U32(file, colours + 0), 0x800000FFu);
    EXPECT_EQ(U32(file, colours + 8), 0xFFFF0000u);
    // Mask rows bottom-up, the first pixel in the highest bit; set where fully see-through.
    const size_t mask = colours + 16;
    EXPECT_EQ(file[mask], 0x40) << "bottom row: only the right pixel is see-through";
    EXPECT_EQ(file[mask + 4], 0x40) << "top row: only the right pixel is see-through";
}

TEST(WindowsResources, CursorFileCarriesItsHotSpot) {
    const TCursorArt hand = DrawHandCursor();
    ASSERT_EQ(hand.Image.Width, 32);
    const std::vector<uint8_t> file = CursorFile(hand);
    EXPECT_EQ(U16(file, 2), 2u) << "a cursor";
    EXPECT_EQ(U16(file, 4), 1u);
    EXPECT_EQ(U16(file, 6 + 4), uint32_t(hand.HotX));
    EXPECT_EQ(U16(file, 6 + 6), uint32_t(hand.HotY));
    // The hot spot is the fingertip: drawn just below it, nothing above it.
    EXPECT_NE(hand.Image.At(hand.HotX, hand.HotY + 2) >> 24, 0u);
    EXPECT_EQ(hand.Image.At(hand.HotX, 0) >> 24, 0u);
}

}  // namespace
