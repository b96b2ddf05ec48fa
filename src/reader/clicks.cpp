#include "reader/clicks.h"

#include <algorithm>

TXif ClickMap;
TXif ControlOverlay;
std::vector<TClickRect> ClickRects;

namespace {

constexpr TPixel kGroupMask = 0xFFFF;
constexpr int kIdShift = 16;

TPixel ClickValue(uint16_t group, uint8_t id) { return TPixel(id) << kIdShift | group; }

}  // namespace

void CreateClickMap(int32_t width, int32_t height) {
    ClickMap.Allocate(width, height, false);
    ControlOverlay.Allocate(width, height, false);
}

void ClearClickRects() { ClickRects.clear(); }

void AddClickTriangle(int32_t x0, int32_t y0, int32_t xa, int32_t xb, int32_t yb, uint16_t group, uint8_t id) {
    FillTriangle(ClickMap, x0, y0, xa, xb, yb, ClickValue(group, id));
    AddClickRect(group, xa, y0, xb, yb);
}

void AddClickBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t group, uint8_t id) {
    ClickMap.FillRect(x1, y1, x2 - 1, y2 - 1, ClickValue(group, id));
    AddClickRect(group, x1, y1, x2, y2);
}

void AddClickRect(uint16_t group, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    TClickRect* rect = FindClickRect(group);
    if (!rect) rect = &ClickRects.emplace_back(TClickRect{group, left, top, right, bottom});
    rect->Left = std::min(left, rect->Left);
    rect->Top = std::min(top, rect->Top);
    rect->Right = std::max(right, rect->Right);
    rect->Bottom = std::max(bottom, rect->Bottom);
}

TClickRect* FindClickRect(uint16_t group) {
    auto found = std::find_if(ClickRects.begin(), ClickRects.end(), [group](const TClickRect& r) { return r.Group == group; });
    return found == ClickRects.end() ? nullptr : &*found;
}

uint16_t ClickGroupAt(int32_t x, int32_t y) { return uint16_t(ClickMap.GetPixel(x, y) & kGroupMask); }

uint8_t ClickIdAt(int32_t x, int32_t y) { return uint8_t(ClickMap.GetPixel(x, y) >> kIdShift); }
