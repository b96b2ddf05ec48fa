/*
 * Draws smooth-edged shapes into a grid of cells and turns the grid into packed pixels. A shape is
 * a test for a point together with a bounding box, and the functions here build simple shapes or
 * combine given ones into new shapes. Paint visits the pixels within the box, takes 8 x 8 samples
 * in each and passes the covered share to Blend. Cells keep their colour multiplied by their
 * cover; Pixels lays that on white, while PixelsWithAlpha divides the cover out again.
 */
#include "tools/artcanvas.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace {

// Gives 64 samples per pixel, so edges change in steps of 1/64; the cost grows with the square of
// this number.
constexpr int kSamples = 8;  // per axis and pixel

double Channel(uint32_t rgb, int shift) { return double((rgb >> shift) & 0xFF) / 255.0; }

// Clamped first because rounding in the sums can push a value slightly past 1, which would spill
// into the next channel.
uint32_t Byte(double value) { return uint32_t(std::lround(Clamp01(value) * 255.0)); }

// The pixel a coordinate falls in, kept within 0..size.
int32_t PixelOf(double coordinate, int32_t size) {
    // The result can be size itself, one past the last pixel, so it serves as a limit and not as
    // an index. Clamping comes before the conversion because a double outside the range of int32_t
    // cannot be converted.
    return int32_t(std::clamp(std::floor(coordinate), 0.0, double(size)));
}

double Cross(TPoint2 a, TPoint2 b) { return a.X * b.Y - a.Y * b.X; }

// Projects p onto the line, with t = 0 at a and t = 1 at b; the clamp makes points beyond an end
// measure to that end. If a and b coincide, t stays 0 and nothing is divided by zero. For a
// segment from (0, 0) to (10, 0), the point (13, 4) gives t = 1 and 9 + 16 = 25.
double SquaredDistanceToSegment(TPoint2 p, TPoint2 a, TPoint2 b) {
    const double dx = b.X - a.X, dy = b.Y - a.Y;
    const double length = dx * dx + dy * dy;
    double t = length > 0 ? ((p.X - a.X) * dx + (p.Y - a.Y) * dy) / length : 0;
    t = Clamp01(t);
    const double ex = a.X + t * dx - p.X, ey = a.Y + t * dy - p.Y;
    return ex * ex + ey * ey;
}

// A shape with bounds that hold nothing yet, and the widening of its bounds.
TShape Nothing() { return {nullptr, 1e9, 1e9, -1e9, -1e9}; }

void TakeIn(TShape& shape, double left, double top, double right, double bottom) {
    shape.Left = std::min(shape.Left, left), shape.Right = std::max(shape.Right, right);
    shape.Top = std::min(shape.Top, top), shape.Bottom = std::max(shape.Bottom, bottom);
}

// As y grows downwards, angles run clockwise on screen: 0 is right of the centre and 90 below it.
TPoint2 OnCircle(TPoint2 centre, double radius, double degrees) {
    const double a = degrees * std::numbers::pi / 180.0;
    return {centre.X + radius * std::cos(a), centre.Y + radius * std::sin(a)};
}

}  // namespace

TColour Rgb(uint32_t rgb) { return {Channel(rgb, 16), Channel(rgb, 8), Channel(rgb, 0)}; }

TColour Mix(TColour a, TColour b, double t) {
    return {a.R + (b.R - a.R) * t, a.G + (b.G - a.G) * t, a.B + (b.B - a.B) * t};
}

double Clamp01(double t) { return std::clamp(t, 0.0, 1.0); }

TShape Solid() {
    return {[](double, double) { return true; }};
}

TShape Rect(double left, double top, double right, double bottom) {
    return {[=](double x, double y) { return x < right && y < bottom; }, left, top, right, bottom};
}

TShape RoundRect(double left, double top, double right, double bottom, double radius) {
    auto inside = [=](double x, double y) {
        if (x >= right || y >= bottom) return false;
        // Finds the nearest point of the rectangle shrunk by the radius on each side, and the
        // sample is inside if it lies within the radius of that point. With a square from 0 to 10
        // and radius 3, (1, 1) is measured from (3, 3): 8 <= 9, inside. The radius must not exceed
        // half the shorter side, since clamp needs its lower limit first.
        const double cx = std::clamp(x, left + radius, right - radius);
        const double cy = std::clamp(y, top + radius, bottom - radius);
        return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
    };
    return {inside, left, top, right, bottom};
}

TShape Disc(double cx, double cy, double radius) {
    return {[=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius; },
            cx - radius, cy - radius, cx + radius, cy + radius};
}

TShape Capsule(TPoint2 a, TPoint2 b, double radius) {
    return {[=](double x, double y) { return SquaredDistanceToSegment({x, y}, a, b) <= radius * radius; },
            std::min(a.X, b.X) - radius, std::min(a.Y, b.Y) - radius, std::max(a.X, b.X) + radius,
            std::max(a.Y, b.Y) + radius};
}

TShape Arc(TPoint2 centre, double circleRadius, double radius, double from, double to) {
    const TPoint2 start = OnCircle(centre, circleRadius, from), end = OnCircle(centre, circleRadius, to);
    const TPoint2 startDirection{start.X - centre.X, start.Y - centre.Y};
    const TPoint2 endDirection{end.X - centre.X, end.Y - centre.Y};
    // Each cross product below tells on which side of a line through the centre a point lies. Up
    // to 180 degrees both must agree; beyond that the gap is the smaller part, and one is enough.
    // For 0 to 270, a point at 200 degrees passes the end test only and is inside, while one at
    // 315 fails both.
    const bool wide = to - from > 180;
    const double inner = std::max(circleRadius - radius, 0.0), outer = circleRadius + radius;
    auto inside = [=](double x, double y) {
        const TPoint2 v{x - centre.X, y - centre.Y};
        const double d2 = v.X * v.X + v.Y * v.Y;
        if (d2 >= inner * inner && d2 <= outer * outer) {
            // Clockwise on screen is a positive cross product (y grows downwards).
            const bool afterStart = Cross(startDirection, v) >= 0, beforeEnd = Cross(v, endDirection) >= 0;
            if (wide ? (afterStart || beforeEnd) : (afterStart && beforeEnd)) return true;
        }
        // Discs around both end points give the arc its round ends.
        const double r2 = radius * radius;
        const double s2 = (x - start.X) * (x - start.X) + (y - start.Y) * (y - start.Y);
        const double e2 = (x - end.X) * (x - end.X) + (y - end.Y) * (y - end.Y);
        return s2 <= r2 || e2 <= r2;
    };
    return {inside, centre.X - outer, centre.Y - outer, centre.X + outer, centre.Y + outer};
}

TShape Polygon(std::vector<TPoint2> corners) {
    TShape shape = Nothing();
    // The bounds must be taken before the corners are moved into the lambda.
    for (const TPoint2& p : corners) TakeIn(shape, p.X, p.Y, p.X, p.Y);
    shape.Inside = [corners = std::move(corners)](double x, double y) {
        bool inside = false;
        // Starting j at the last corner closes the outline.
        for (size_t i = 0, j = corners.size() - 1; i < corners.size(); j = i++) {
            const TPoint2 a = corners[i], b = corners[j];
            // Counts the edges to the right of the point; an odd number means inside. The first
            // condition skips horizontal edges, so the division never meets a zero.
            if ((a.Y > y) != (b.Y > y) && x < (b.X - a.X) * (y - a.Y) / (b.Y - a.Y) + a.X) inside = !inside;
        }
        return inside;
    };
    return shape;
}

TShape Union(std::vector<TShape> shapes) {
    TShape shape = Nothing();
    for (const TShape& s : shapes) TakeIn(shape, s.Left, s.Top, s.Right, s.Bottom);
    shape.Inside = [shapes = std::move(shapes)](double x, double y) {
        return std::any_of(shapes.begin(), shapes.end(), [&](const TShape& s) { return s(x, y); });
    };
    return shape;
}

TShape Minus(TShape shape, TShape cut) {
    TShape result = shape;
    // The bounds stay those of the first shape, because cutting can only make it smaller.
    result.Inside = [=](double x, double y) { return shape(x, y) && !cut(x, y); };
    return result;
}

TShape Intersect(TShape a, TShape b) {
    // Bounds of shapes that do not meet may cross over; the test still refuses each point, so
    // nothing is painted.
    return {[=](double x, double y) { return a(x, y) && b(x, y); }, std::max(a.Left, b.Left), std::max(a.Top, b.Top),
            std::min(a.Right, b.Right), std::min(a.Bottom, b.Bottom)};
}

TShape Moved(TShape shape, double dx, double dy) {
    // The point is shifted back to ask the unmoved shape, while the bounds are shifted forward.
    return {[=](double x, double y) { return shape(x - dx, y - dy); }, shape.Left + dx, shape.Top + dy,
            shape.Right + dx, shape.Bottom + dy};
}

TArtCanvas::TArtCanvas(int32_t width, int32_t height) : W(width), H(height), Cells(size_t(width) * size_t(height)) {}

void TArtCanvas::Paint(const TShape& shape, const TShader& shader, double opacity) {
    constexpr double step = 1.0 / kSamples;
    // The + 1 takes in the pixel where the right bound falls: bounds from 2.3 to 5.7 give x0 = 2
    // and x1 = 6, so pixels 2 to 5 are visited.
    const int32_t x0 = PixelOf(shape.Left, W), x1 = std::min(PixelOf(shape.Right, W) + 1, W);
    const int32_t y0 = PixelOf(shape.Top, H), y1 = std::min(PixelOf(shape.Bottom, H) + 1, H);
    for (int32_t py = y0; py < y1; ++py)
        for (int32_t px = x0; px < x1; ++px) {
            TColour sum;
            int covered = 0;
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx) {
                    // Samples lie in the middle of their sub-squares, from 1/16 to 15/16 of the
                    // pixel.
                    const double x = px + (sx + 0.5) * step, y = py + (sy + 0.5) * step;
                    if (!shape(x, y)) continue;
                    const TColour c = shader(x, y);
                    sum = {sum.R + c.R, sum.G + c.G, sum.B + c.B};
                    ++covered;
                }
            if (covered == 0) continue;
            // The weight turns the sum of colours into their average times the cover. With 16 of
            // 64 samples inside and opacity 0.5, cover is 0.125 and weight 0.125 / 16.
            const double cover = opacity * covered / (kSamples * kSamples), weight = cover / covered;
            Blend(Cells[size_t(py) * size_t(W) + size_t(px)], {sum.R * weight, sum.G * weight, sum.B * weight}, cover);
        }
}

void TArtCanvas::Paint(const TShape& shape, TColour colour, double opacity) {
    Paint(shape, [colour](double, double) { return colour; }, opacity);
}

void TArtCanvas::PaintPixel(int32_t x, int32_t y, TColour colour, double cover) {
    // Pixels outside the canvas are ignored, so callers may draw across its edge.
    if (x < 0 || y < 0 || x >= W || y >= H) return;
    Blend(Cells[size_t(y) * size_t(W) + size_t(x)], {colour.R * cover, colour.G * cover, colour.B * cover}, cover);
}

void TArtCanvas::Blend(TCell& cell, TColour weighted, double cover) {
    // The new colour arrives already multiplied by its cover, so only the old content is scaled.
    // Cover 0.5 over 0.5 gives 0.25 + 0.5 = 0.75.
    const double keep = 1 - cover;
    cell.R = cell.R * keep + weighted.R;
    cell.G = cell.G * keep + weighted.G;
    cell.B = cell.B * keep + weighted.B;
    cell.Cover = cell.Cover * keep + cover;
}

std::vector<uint32_t> TArtCanvas::Pixels(double seeThrough) const {
    std::vector<uint32_t> pixels;
    pixels.reserve(Cells.size());
    for (const TCell& cell : Cells) {
        if (cell.Cover < seeThrough) {
            pixels.push_back(0);
            continue;
        }
        // The uncovered share is filled with white. Black at cover 0.75 leaves 0.25 in each
        // channel, which becomes 64.
        const double white = 1 - cell.Cover;
        pixels.push_back(Byte(cell.R + white) << 16 | Byte(cell.G + white) << 8 | Byte(cell.B + white));
    }
    return pixels;
}

std::vector<uint32_t> TArtCanvas::PixelsWithAlpha() const {
    std::vector<uint32_t> pixels;
    pixels.reserve(Cells.size());
    for (const TCell& cell : Cells) {
        const uint32_t alpha = Byte(cell.Cover);
        // Tests the rounded byte: a cover too small to show becomes a plain 0, and the divisions
        // below never see a cover of zero.
        if (alpha == 0) {
            pixels.push_back(0);
            continue;
        }
        pixels.push_back(alpha << 24 | Byte(cell.R / cell.Cover) << 16 | Byte(cell.G / cell.Cover) << 8 |
                         Byte(cell.B / cell.Cover));
    }
    return pixels;
}
