// Procedural drawing for the reader's built-in pictures. Shapes are tested at
// 8 x 8 points per pixel, so edges come out smooth; a point's test uses only
// basic arithmetic and comparisons, so a drawing gives the same pixels on every
// machine.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

struct TPoint2 {
    double X = 0, Y = 0;
};

struct TColour {
    double R = 0, G = 0, B = 0;
};

TColour Rgb(uint32_t rgb);
TColour Mix(TColour a, TColour b, double t);  // t = 0: a, t = 1: b
double Clamp01(double t);

// A shape says whether a point lies inside it; pixel (i, j) spans
// [i, i + 1) x [j, j + 1), y growing downwards. Nothing outside its bounds is
// inside, so painting and unions test only the points within them.
struct TShape {
    std::function<bool(double x, double y)> Inside;
    double Left = -1e9, Top = -1e9, Right = 1e9, Bottom = 1e9;

    bool Bounds(double x, double y) const { return x >= Left && x <= Right && y >= Top && y <= Bottom; }
    bool operator()(double x, double y) const { return Bounds(x, y) && Inside(x, y); }
};
using TShader = std::function<TColour(double x, double y)>;

TShape Solid();
TShape Rect(double left, double top, double right, double bottom);
TShape RoundRect(double left, double top, double right, double bottom, double radius);
TShape Disc(double cx, double cy, double radius);
// All points within `radius` of the segment: a stroke with round ends.
TShape Capsule(TPoint2 a, TPoint2 b, double radius);
// A stroke of half-width `radius` along the circle from angle `from` to `to`
// degrees (clockwise on screen, 0 pointing right), with round ends.
TShape Arc(TPoint2 centre, double circleRadius, double radius, double from, double to);
// Points inside the polygon by the even-odd rule.
TShape Polygon(std::vector<TPoint2> corners);
TShape Union(std::vector<TShape> shapes);
TShape Minus(TShape shape, TShape cut);
TShape Intersect(TShape a, TShape b);
// The shape moved by (dx, dy).
TShape Moved(TShape shape, double dx, double dy);

class TArtCanvas {
public:
    TArtCanvas(int32_t width, int32_t height);

    // Paints over what is there, in proportion to how much of each pixel the
    // shape covers; the shader gives the colour at each covered point. Paint
    // of an opacity below 1 covers only that share of what it would.
    void Paint(const TShape& shape, const TShader& shader, double opacity = 1);
    void Paint(const TShape& shape, TColour colour, double opacity = 1);
    // Paints one pixel over what is there, covering the given share of it.
    void PaintPixel(int32_t x, int32_t y, TColour colour, double cover);

    int32_t Width() const { return W; }
    int32_t Height() const { return H; }

    // 0x00RRGGBB, top-down. Pixels the drawing covers less than `seeThrough`
    // become 0 (the page shows through them); the others are composed over
    // white, the page they are expected on.
    std::vector<uint32_t> Pixels(double seeThrough = 0.5) const;
    // 0xAARRGGBB, top-down: the colour painted and, as alpha, how much of
    // the pixel the drawing covers; pixels it does not touch are 0.
    std::vector<uint32_t> PixelsWithAlpha() const;

private:
    struct TCell {
        double R = 0, G = 0, B = 0, Cover = 0;  // colour weighted by cover
    };
    // Lays colour weighted by its cover over the cell.
    static void Blend(TCell& cell, TColour weighted, double cover);
    int32_t W, H;
    std::vector<TCell> Cells;
};
