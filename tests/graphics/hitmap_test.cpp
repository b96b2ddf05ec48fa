#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "graphics/class2d.h"

namespace {

// The map never looks inside the items it holds; any distinct addresses do.
const TViewItem* Item(int n) {
    static char items[4];
    return reinterpret_cast<const TViewItem*>(&items[n]);
}

class HitMap : public ::testing::Test {
protected:
    HitMap() { Map.FillRect(0, 0, Map.Width - 1, Map.Height - 1, nullptr); }

    // Checks that exactly the cells x1..x2, y1..y2 hold item and the rest none.
    void ExpectOnly(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TViewItem* item) {
        for (int32_t y = 0; y < Map.Height; ++y)
            for (int32_t x = 0; x < Map.Width; ++x) {
                const bool inside = x >= x1 && x <= x2 && y >= y1 && y <= y2;
                ASSERT_EQ(Map.ItemAt(x, y), inside ? item : nullptr) << x << "," << y;
            }
    }

    T2D Map{40, 30};
};

TEST_F(HitMap, ClearLeavesNoItem) {
    Map.FillRect(0, 0, 39, 29, Item(1));
    Map.FillRect(0, 0, Map.Width - 1, Map.Height - 1, nullptr);
    ExpectOnly(0, 0, -1, -1, nullptr);
}

TEST_F(HitMap, ItemOwnsOneCellMoreThanItsSize) {
    Map.FillRect(10, 20, 10 + 5, 20 + 8, Item(1));
    ExpectOnly(10, 20, 15, 28, Item(1));
}

TEST_F(HitMap, RowsAreStoredFromTheTop) {
    Map.FillRect(3, 2, 3, 2, Item(1));
    EXPECT_EQ(Map.ItemAt(3, 2), Item(1));
    EXPECT_EQ(Map.Cursor, 2u * 40 + 3) << "where the fill ended";
    Map.SetCursor(5, 7);
    EXPECT_EQ(Map.Cursor, 7u * 40 + 5);
}

TEST_F(HitMap, NeighbourTakesTheSharedColumn) {
    Map.FillRect(5, 4, 5 + 6, 4 + 3, Item(1));
    Map.FillRect(11, 4, 11 + 4, 4 + 3, Item(2));
    EXPECT_EQ(Map.ItemAt(10, 5), Item(1));
    EXPECT_EQ(Map.ItemAt(11, 5), Item(2));
    EXPECT_EQ(Map.ItemAt(15, 7), Item(2));
}

TEST_F(HitMap, CornersAreClampedToTheMap) {
    const struct {
        int32_t X1, Y1, X2, Y2;  // as given
        int32_t FX1, FY1, FX2, FY2;  // what is filled
    } cases[] = {
        {-5, -5, 3, 3, 0, 0, 3, 3},
        {7, 7, 6, 7, 0, 0, -1, -1},             // reversed: nothing
        {35, 10, 45, 12, 35, 10, 39, 12},       // past the right edge
        {50, 10, 60, 12, 39, 10, 39, 12},       // wholly right of it: the last column
        {2, -9, 4, -3, 2, 0, 4, 0},             // wholly above: the first row
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0, 0, 39, 29},
    };
    for (const auto& c : cases) {
        Map.FillRect(0, 0, 39, 29, nullptr);
        Map.FillRect(c.X1, c.Y1, c.X2, c.Y2, Item(3));
        ExpectOnly(c.FX1, c.FY1, c.FX2, c.FY2, Item(3));
    }
}

TEST_F(HitMap, OutsideTheMapIsNoItem) {
    Map.FillRect(0, 0, 39, 29, Item(1));
    for (auto [x, y] : {std::pair{-1, 0}, std::pair{0, -1}, std::pair{40, 0}, std::pair{0, 30},
                        std::pair{INT_MIN, INT_MAX}})
        EXPECT_EQ(Map.ItemAt(x, y), nullptr);
}

// Clearing touches only where items were put; any mix of fills, partial clears
// and whole clears must leave the cells a plain cell-by-cell map would hold,
// whatever the map's size against its tiles (smaller than one, one exactly,
// one cell more, several with a part of one left over).
TEST(HitMapModel, ClearsMatchFillingEveryCell) {
    constexpr int32_t side = T2D::TileSide;
    const struct {
        int32_t Width, Height;
    } sizes[] = {{40, 30}, {side, side}, {side + 1, 1}, {1, side + 1}, {3 * side - 7, 2 * side + 5}};
    for (const auto& size : sizes) {
        T2D map(size.Width, size.Height);
        std::vector<const TViewItem*> model(size_t(size.Width) * size_t(size.Height), nullptr);
        uint32_t state = 12345;
        auto next = [&state](int32_t range) {
            state = state * 1103515245u + 12345u;
            return int32_t((state >> 8) % uint32_t(range));
        };
        for (int step = 0; step < 400; ++step) {
            int32_t x1 = next(size.Width + 10) - 5, y1 = next(size.Height + 10) - 5;
            int32_t x2 = x1 + next(size.Width / 2 + 3) - 2, y2 = y1 + next(size.Height / 2 + 3) - 2;
            const TViewItem* item = next(3) == 0 ? nullptr : Item(1 + next(3));
            if (next(8) == 0) x1 = y1 = 0, x2 = size.Width - 1, y2 = size.Height - 1, item = nullptr;
            map.FillRect(x1, y1, x2, y2, item);
            auto clampX = [&](int32_t x) { return std::clamp(x, 0, size.Width - 1); };
            auto clampY = [&](int32_t y) { return std::clamp(y, 0, size.Height - 1); };
            for (int32_t y = clampY(y1); y <= clampY(y2); ++y)
                for (int32_t x = clampX(x1); x <= clampX(x2); ++x)
                    model[size_t(y) * size_t(size.Width) + size_t(x)] = item;
            std::vector<const TViewItem*> cells;
            for (int32_t y = 0; y < size.Height; ++y)
                for (int32_t x = 0; x < size.Width; ++x) cells.push_back(map.ItemAt(x, y));
            ASSERT_EQ(cells, model) << size.Width << " x " << size.Height << " after step " << step;
        }
    }
}

// A map holds cells only where items were put: the few links of a page cost
// a few tiles, not two bytes for every pixel of it.
TEST(HitMapSize, CellsAreHeldOnlyWhereItemsWerePut) {
    constexpr size_t tile = size_t(T2D::TileSide) * T2D::TileSide * sizeof(uint16_t);
    T2D map(960, 640);
    EXPECT_EQ(map.CellBytes(), 0u) << "a new map";
    map.FillRect(100, 100, 140, 112, Item(1));
    EXPECT_EQ(map.CellBytes(), 2 * tile) << "a link across two tiles";
    map.FillRect(0, 0, 959, 639, nullptr);
    EXPECT_EQ(map.CellBytes(), 0u) << "cleared whole";
    map.FillRect(0, 0, 959, 639, Item(2));
    EXPECT_EQ(map.CellBytes(), 30u * 20 * tile) << "every cell";
    EXPECT_EQ(map.ItemAt(959, 639), Item(2));
}

// Two bytes a cell number 65535 items; a view that registers more takes four
// and keeps every item where it was put.
TEST(HitMapSize, CellsWidenWhenAViewRegistersMoreItemsThanTwoBytesNumber) {
    T2D map(400, 200);
    EXPECT_EQ(map.BytesPerCell(), 2u);
    static char items[70000];
    auto item = [](int n) { return reinterpret_cast<const TViewItem*>(&items[n]); };
    for (int n = 0; n < 70000; ++n) map.FillRect(n % 400, n / 400, n % 400, n / 400, item(n));
    EXPECT_EQ(map.BytesPerCell(), 4u);
    for (int n = 0; n < 70000; ++n) ASSERT_EQ(map.ItemAt(n % 400, n / 400), item(n)) << n;
    EXPECT_EQ(map.ItemAt(399, 199), nullptr);
    map.FillRect(0, 0, 399, 199, nullptr);
    map.FillRect(1, 1, 1, 1, item(5));
    EXPECT_EQ(map.ItemAt(1, 1), item(5));
    EXPECT_EQ(map.ItemAt(0, 0), nullptr);
}

TEST(HitMapSize, SwapExchangesTheWholeContent) {
    T2D a(10, 10), b(10, 10);
    a.FillRect(2, 2, 4, 4, Item(1));
    b.FillRect(5, 5, 5, 5, Item(2));
    a.Swap(b);
    EXPECT_EQ(a.ItemAt(5, 5), Item(2));
    EXPECT_EQ(a.ItemAt(3, 3), nullptr);
    EXPECT_EQ(b.ItemAt(3, 3), Item(1));
    b.FillRect(0, 0, 9, 9, nullptr);
    EXPECT_EQ(b.ItemAt(2, 2), nullptr) << "the swapped map clears the area its items were put in";
    EXPECT_EQ(a.ItemAt(5, 5), Item(2));
}

TEST(HitMapSize, EmptyMapStoresNothing) {
    T2D map(0, 0);
    map.FillRect(0, 0, 5, 5, Item(1));
    EXPECT_EQ(map.ItemAt(0, 0), nullptr);
}

}  // namespace
