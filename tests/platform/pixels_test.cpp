// Pixel buffers of the backend, their contexts, and the one row-and-clip
// helper every copy of the platform layer goes through.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/pixelrows.h"
#include "platform/platform.h"

namespace {

namespace hl = plat::headless;

// Each case is checked against the same 10 x 8 target. Coordinates and sizes are int64_t, so a sum
// such as (INT32_MAX - 2) + INT32_MAX = 4294967292 stays far right of the target; in 32 bits it
// would wrap to -4.
TEST(Placement, ClipsInSixtyFourBitsWhereverTheRectangleLies) {
    struct TCase {
        int64_t X, Y, Width, Height;
        plat::TPlacement Expected;  // in a 10 x 8 target
    };
    // Expected lists target left and top, source left and top, then width and height. For {-3, -2,
    // 5, 5} three columns and two rows fall outside, so the copy starts at source (3, 2), lands at
    // (0, 0) and keeps 2 x 3. A rectangle that starts at the far edge, or has a zero or negative
    // size, comes out empty.
    const TCase cases[] = {
        {0, 0, 4, 3, {0, 0, 0, 0, 4, 3}},
        {8, 6, 4, 3, {8, 6, 0, 0, 2, 2}},
        {-3, -2, 5, 5, {0, 0, 3, 2, 2, 3}},
        {-3, 2, 20, 1, {0, 2, 3, 0, 10, 1}},
        {INT32_MAX, 0, 4, 3, {}},
        {INT32_MAX - 2, 0, INT32_MAX, 3, {}},
        {INT32_MIN, 0, INT32_MAX, 3, {}},
        {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, {}},
        {-int64_t(INT32_MAX), 0, int64_t(INT32_MAX) + 5, 3, {0, 0, INT32_MAX, 0, 5, 3}},
        {0, INT32_MAX, 4, INT32_MAX, {}},
        {10, 0, 4, 3, {}},
        {0, 0, 0, 3, {}},
        {0, 0, -5, 3, {}},
    };
    for (const TCase& c : cases) {
        const plat::TPlacement at = plat::Place(c.X, c.Y, c.Width, c.Height, 10, 8);
        SCOPED_TRACE(testing::Message() << c.X << ", " << c.Y << " size " << c.Width << " x " << c.Height);
        EXPECT_EQ(at.Empty(), c.Expected.Empty());
        // Only emptiness counts for an empty placement; its offsets are not compared, so Place may
        // leave any values in them.
        if (at.Empty() || c.Expected.Empty()) continue;
        EXPECT_EQ(at.TargetLeft, c.Expected.TargetLeft);
        EXPECT_EQ(at.TargetTop, c.Expected.TargetTop);
        EXPECT_EQ(at.SourceLeft, c.Expected.SourceLeft);
        EXPECT_EQ(at.SourceTop, c.Expected.SourceTop);
        EXPECT_EQ(at.Width, c.Expected.Width);
        EXPECT_EQ(at.Height, c.Expected.Height);
    }
}

// A copy placed anywhere in the int32 range lands where it should or not at
// all, into a buffer and onto a window alike (x + width once wrapped round
// in 32 bits and landed images on the wrong side).
TEST(Copies, ImagesPlacedNearTheLimitsLandClippedOrNotAtAll) {
    hl::Reset();
    constexpr int32_t W = 6, H = 5;
    std::vector<uint32_t> pixels(size_t(7) * 4, 0x00112233u);
    const plat::TPixelView source{reinterpret_cast<uint8_t*>(pixels.data()), 7, 4, 0};
    // Each place puts the 7 x 4 image wholly outside the 6 x 5 target. (-7, -4) is the nearest
    // miss: its right edge is -7 + 7 = 0 and its bottom edge -4 + 4 = 0, just short of the first
    // pixel.
    const std::pair<int32_t, int32_t> places[] = {{INT32_MAX, 0}, {INT32_MAX - 3, 1}, {0, INT32_MAX - 2},
                                                  {INT32_MIN, 0}, {INT32_MIN + 3, INT32_MIN + 3}, {-7, -4}};
    plat::TPixelBuffer buffer = plat::CreatePixelBuffer(W, H);
    const plat::TWindowId window = plat::CreateWindow(0, 0, W, H);
    const plat::TDeviceContext onWindow = plat::WindowContext(window);
    // Buffer and window are not cleared between places, which works because every pixel must still
    // be 0 after each of them. A place that draws something would spoil the checks of the places
    // after it.
    for (auto [x, y] : places) {
        SCOPED_TRACE(testing::Message() << x << ", " << y);
        plat::CopyToContext(buffer.Context, x, y, source);
        plat::CopyToContext(onWindow, x, y, source);
        for (int32_t row = 0; row < H; ++row)
            for (int32_t column = 0; column < W; ++column) {
                uint32_t value = 0;
                std::memcpy(&value, plat::BottomUpPixel(buffer.View, column, row), 4);
                ASSERT_EQ(value, 0u);
                ASSERT_EQ(hl::Shown(window).At(column, row), 0u);
            }
    }
    plat::CopyToContext(buffer.Context, -5, 3, source);  // its two right columns and top two rows land
    uint32_t corner = 0;
    // The image covers columns up to -5 + 7 = 2, exclusive, so column 1 is the last one written
    // and column 2 must stay 0. Row 4 is the bottom row, since the row index counts from the top
    // here although the memory is bottom-up.
    std::memcpy(&corner, plat::BottomUpPixel(buffer.View, 1, 4), 4);
    EXPECT_EQ(corner, 0x00112233u);
    std::memcpy(&corner, plat::BottomUpPixel(buffer.View, 2, 4), 4);
    EXPECT_EQ(corner, 0u);
    plat::DeletePixelBuffer(buffer);
}

TEST(PixelBuffers, CarryTheirStrideAndAContextWhoseFontAndColourTheBackendKeeps) {
    hl::Reset();
    plat::TPixelBuffer buffer = plat::CreatePixelBuffer(13, 4);
    ASSERT_NE(buffer.View.Pixels, nullptr);
    EXPECT_EQ(buffer.View.Width, 13);
    EXPECT_EQ(buffer.View.Height, 4);
    // Only a lower bound of 52 bytes is fixed, because a row may be padded. Code that walks the
    // rows has to use the stride and not width * 4.
    EXPECT_GE(buffer.View.Stride, 13 * 4);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.View.Pixels) % 32, 0u) << "aligned for vector code";
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 13 * 4; ++x) EXPECT_EQ(plat::BottomUpRow(buffer.View, y)[x], 0) << "zeroed";
    // Context and view share the same memory, so what is drawn through the context can be read
    // back through the view, as the text check below does.
    EXPECT_EQ(plat::ContextPixels(buffer.Context).Pixels, buffer.View.Pixels);

    const plat::TFontId font = plat::CreateFont({"Arial", -13, 400});
    // SelectFont returns the font selected before, which is 0 for a new context.
    EXPECT_EQ(plat::SelectFont(buffer.Context, font), 0u);
    EXPECT_EQ(plat::SelectedFont(buffer.Context), font);
    plat::SetTextColour(buffer.Context, 0x0000FF);
    EXPECT_EQ(plat::TextColour(buffer.Context), 0x0000FFu);
    const plat::TDeviceContext copy = buffer.Context;
    EXPECT_EQ(plat::SelectedFont(copy), font) << "a context is a handle";
    // Starting four rows above the top edge brings the body of the 13 pixel letter into a buffer
    // only 4 rows high.
    plat::DrawText(buffer.Context, 0, -4, "W");
    bool red = false;
    // The text colour 0x0000FF has red in its low byte, while a pixel holds red in byte 2. The
    // buffer was zero until now, so a high value there can only come from the text; the threshold
    // leaves room for smoothed edges.
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 13; ++x) red |= plat::BottomUpPixel(buffer.View, x, y)[2] > 0x80;
    EXPECT_TRUE(red) << "text in the colour the context holds";

    plat::DeletePixelBuffer(buffer);
    EXPECT_EQ(plat::SelectedFont(copy), 0u) << "gone with its buffer";
    const plat::TPixelBuffer empty = plat::CreatePixelBuffer(0, -3);
    EXPECT_NE(empty.View.Pixels, nullptr) << "an empty buffer still has storage";
    EXPECT_EQ(empty.View.Height, 0);
    plat::DeletePixelBuffer(empty);
    plat::DeleteFont(font);
}

}  // namespace
