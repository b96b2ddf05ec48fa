// The click map and the overlay keep their cells in a form of their own; each
// operation must give what it gives on a whole 32-bit image.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "reader/clicks.h"
#include "support/pixels.h"

namespace {

constexpr int32_t kWidth = 2 * TOverlay::TileSide + 9;  // a part of a tile left over at the right
constexpr int32_t kHeight = TOverlay::TileSide + 3;

// A picture with every pixel different, a few of them 0 (see-through).
struct TPicture : TXif {
    TPicture(int32_t width, int32_t height) : TXif(width, height, false) {
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) SetPixel(x, y, (x + y) % 7 == 0 ? 0 : TPixel(0x10000 * y + 0x100 + x));
    }
};

// The page the overlay is blended onto, on a known base.
struct TPage : TXif {
    TPage() : TXif(kWidth, kHeight, false) {
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x) SetPixel(x, y, TPixel(0x406080 + 3 * x + 1000 * y));
        SetBase(1);
    }
};

TEST(Overlay, GivesThePixelsAndRecordsOfAWholeImage) {
    const TPicture corner(47, 47), tall(5, 90);
    TOverlay overlay;
    overlay.Allocate(kWidth, kHeight);
    TXif whole(kWidth, kHeight, false);
    whole.Clear(0);
    EXPECT_EQ(overlay.HeldBytes(), 0u) << "a new overlay holds no tile";

    // Pictures and fills across tile corners, past every edge, see-through fills.
    const struct {
        const TXif* Picture;  // drawn at X, Y; else a fill of X..X2, Y..Y2 with Value
        int32_t X, Y, X2, Y2;
        TPixel Value;
    } steps[] = {
        {&corner, kWidth - 48, kHeight - 48, 0, 0, 0},
        {&corner, TOverlay::TileSide - 20, TOverlay::TileSide - 30, 0, 0, 0},
        {&tall, -2, -10, 0, 0, 0},
        {&corner, kWidth - 10, -40, 0, 0, 0},
        {nullptr, 60, 10, 140, 12, 0xDDDDDD},
        {nullptr, 62, 5, 66, 60, 0},
        {nullptr, INT_MIN, 30, INT_MAX, 31, 1},
        {nullptr, 0, 0, kWidth, kHeight, 0},
        {&tall, 100, 2, 0, 0, 0},
    };
    for (const auto& step : steps) {
        const bool first = &step == &steps[0];
        if (step.Picture) {
            overlay.Draw(*step.Picture, step.X, step.Y);
            step.Picture->DrawOnto(whole, step.X, step.Y);
        } else {
            overlay.FillRect(step.X, step.Y, step.X2, step.Y2, step.Value);
            whole.FillRect(step.X, step.Y, step.X2, step.Y2, step.Value);
        }
        ASSERT_EQ(PixelsOf(overlay), PixelsOf(whole)) << "after the step at " << step.X << ", " << step.Y;
        if (first) {
            EXPECT_EQ(overlay.HeldBytes(), size_t(kWidth - TOverlay::TileSide) * kHeight * sizeof(TPixel))
                << "a corner picture holds the tiles it reaches alone";
        }
    }
    overlay.Outline(3, 4, 130, 50, 0x123456);
    whole.Outline(3, 4, 130, 50, 0x123456);
    EXPECT_EQ(PixelsOf(overlay), PixelsOf(whole));

    // Blends of rectangles within, across and past the edges of both images.
    const struct {
        int32_t Dx, Dy, W, H, Sx, Sy;
        uint8_t Transparency;
    } blends[] = {
        {0, 0, kWidth, kHeight, 0, 0, 100},  {10, 20, 100, 40, 10, 20, 0},    {-5, -5, 200, 200, 0, 0, 37},
        {30, 10, 50, 50, 90, 15, 200},       {0, 0, kWidth, kHeight, 0, 0, 255}, {5, 5, 0, 10, 5, 5, 0},
        {kWidth - 3, 1, 40, 40, 1, 1, 128},
    };
    for (const auto& b : blends) {
        TPage onOverlay, onWhole;
        overlay.BlendRect(onOverlay, b.Dx, b.Dy, b.W, b.H, b.Sx, b.Sy, b.Transparency);
        whole.BlendRect(onWhole, b.Dx, b.Dy, b.W, b.H, b.Sx, b.Sy, 0, b.Transparency);
        EXPECT_EQ(PixelsOf(onOverlay), PixelsOf(onWhole)) << b.Dx << ", " << b.Dy;
        EXPECT_EQ(onOverlay.Record.Changed, onWhole.Record.Changed) << b.Dx << ", " << b.Dy;
    }

    overlay.Clear();
    EXPECT_EQ(overlay.HeldBytes(), 0u);
    EXPECT_EQ(overlay.GetPixel(kWidth - 10, kHeight - 10), 0u);
}

// The click map fills the rows FillTriangle and FillRect fill on a whole
// image, whatever part of a shape lies outside it or across its tiles, later
// fills covering earlier ones, and reads 0 outside itself.
TEST(ClickMap, HoldsTheCellsOfAWholeImage) {
    constexpr int32_t side = TClickMap::TileSide;
    const struct {
        bool Triangle;  // apex (A, B), base row D from C to E; else the box from (A, B) to (C, D)
        int32_t A, B, C, D, E;
        uint16_t Group;
        uint8_t Id;
    } steps[] = {
        {true, 1, kHeight - 60, 1, 60, kHeight - 1, 3, 1},
        {true, kWidth - 1, kHeight - 60, kWidth - 60, kWidth - 1, kHeight - 1, 4, 2},
        {true, 10, -20, -40, 160, 30, 6, 3},
        {true, 5, 5, 0, 9, 5, 7, 4},
        {false, -4, 2, 7, 5, 0, 5, 15},
        {false, side - 1, side - 1, side, side, 0, 15, 15},
        {false, kWidth - 3, 0, kWidth + 10, kHeight + 10, 0, 9, 8},
        {false, 40, 20, 50, 25, 0, 0, 0},
        {false, INT_MIN, side + 1, INT_MAX, side + 1, 0, 2, 6},
        {false, 20, 10, 10, 20, 0, 1, 1},
    };
    TClickMap map;
    map.Allocate(kWidth, kHeight);
    EXPECT_EQ(map.HeldBytes(), size_t(5 * 3) * sizeof(void*)) << "a new map holds no tile";
    TXif whole(kWidth, kHeight, false);
    whole.Clear(0);
    for (const auto& step : steps) {
        const TPixel cell = TPixel(step.Id) << 4 | step.Group;
        if (step.Triangle) {
            map.FillTriangle(step.A, step.B, step.C, step.E, step.D, step.Group, step.Id);
            FillTriangle(whole, step.A, step.B, step.C, step.E, step.D, cell);
        } else {
            map.FillRect(step.A, step.B, step.C, step.D, step.Group, step.Id);
            whole.FillRect(step.A, step.B, step.C, step.D, cell);
        }
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x) {
                const TPixel expected = whole.GetPixel(x, y);
                ASSERT_EQ(map.GroupAt(x, y), expected & 15) << x << ", " << y << " after the step at " << step.A;
                ASSERT_EQ(map.IdAt(x, y), expected >> 4) << x << ", " << y << " after the step at " << step.A;
            }
    }
    for (auto [x, y] : {std::pair{-1, 3}, std::pair{3, -1}, std::pair{kWidth, 3}, std::pair{3, kHeight}})
        EXPECT_EQ(map.GroupAt(x, y), 0) << x << "," << y;

    TClickMap one;
    one.Allocate(kWidth, kHeight);
    one.FillRect(side + 2, side + 2, side + 3, side + 3, 1, 1);
    EXPECT_EQ(one.HeldBytes(), size_t(side * side) + size_t(5 * 3) * sizeof(void*)) << "a box holds its one tile";
    EXPECT_EQ(one.GroupAt(side, side), 0);
    EXPECT_EQ(one.GroupAt(side + 3, side + 3), 1);
    one.Allocate(kWidth, kHeight);
    EXPECT_EQ(one.GroupAt(side + 3, side + 3), 0) << "a map allocated again is empty";

    TClickMap map4;
    map4.Allocate(4, 4);
    EXPECT_THROW(map4.FillRect(0, 0, 1, 1, TClickMap::MaxGroup + 1, 1), std::logic_error);
    EXPECT_THROW(map4.FillRect(0, 0, 1, 1, 1, TClickMap::MaxId + 1), std::logic_error);
}

}  // namespace
