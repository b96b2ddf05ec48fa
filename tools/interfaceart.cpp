#include "tools/interfaceart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "tools/artcanvas.h"
#include "tools/bookwriter.h"

namespace {

// ---- Palette

constexpr uint32_t kFace = 0xC6C3C6;       // the buttons' light grey
constexpr uint32_t kOutline = 0x181818;    // their dark outline
constexpr uint32_t kHighlight = 0xFFFFFF;
constexpr uint32_t kSoftHighlight = 0xE7E5E7;
constexpr uint32_t kShade = 0x848284;
constexpr uint32_t kSoftShade = 0xA5A2A5;
constexpr uint32_t kSymbol = 0x6E6C6E;     // cross and bar in the boxes
constexpr uint32_t kInk = 0x2A2A2A;
constexpr uint32_t kBoxBorder = 0x191919;
constexpr uint32_t kBoxRule = 0xBABABA;   // the message boxes read their button face here
constexpr uint32_t kLeafDark = 0x2E7D32;
constexpr uint32_t kLeafLight = 0x7CC36F;
constexpr uint32_t kLeafVein = 0xC4E8B0;
constexpr uint32_t kStem = 0x5D4A2E;

constexpr int32_t kCornerSide = 47;
constexpr int32_t kBoxSide = 54;
constexpr int32_t kAboutWidth = 104, kAboutHeight = 53;
constexpr int32_t kSmallButtonSide = 23;
constexpr int32_t kBoxImageWidth = 390, kBoxImageHeight = 158;
constexpr int32_t kSmallIconSide = ProgramIconSmallSide, kLargeIconSide = ProgramIconLargeSide;

// ---- Bevelled buttons: dark outline, raised light grey frame

void RaisedFrame(TArtCanvas& c) {
    const double w = c.Width(), h = c.Height();
    c.Paint(Solid(), Rgb(kOutline));
    c.Paint(Rect(1, 1, w - 1, h - 1), Rgb(kShade));
    c.Paint(Rect(1, 1, w - 2, h - 2), Rgb(kHighlight));
    c.Paint(Rect(2, 2, w - 2, h - 2), Rgb(kSoftShade));
    c.Paint(Rect(2, 2, w - 3, h - 3), Rgb(kSoftHighlight));
    c.Paint(Rect(3, 3, w - 3, h - 3), Rgb(kFace));
}

// A sunken white field inside a frame, `inset` pixels from the image's edges:
// shade and dark above and to the left, light below and to the right.
void SunkenField(TArtCanvas& c, double inset) {
    const double right = c.Width() - inset, bottom = c.Height() - inset;
    c.Paint(Rect(inset, inset, right, bottom), Rgb(kHighlight));
    c.Paint(Rect(inset, inset, right - 1, bottom - 1), Rgb(kShade));
    c.Paint(Rect(inset + 1, inset + 1, right - 1, bottom - 1), Rgb(kSoftHighlight));
    c.Paint(Rect(inset + 1, inset + 1, right - 2, bottom - 2), Rgb(kOutline));
    c.Paint(Rect(inset + 2, inset + 2, right - 2, bottom - 2), Rgb(kHighlight));
}

// A symbol lit from the top left: darker towards the bottom right.
TShader SymbolShade(double size) {
    return [size](double x, double y) { return Mix(Rgb(0x8A888A), Rgb(0x545254), Clamp01((x + y) / (2 * size))); };
}

TArtCanvas CloseBox() {
    TArtCanvas c(kBoxSide, kBoxSide);
    RaisedFrame(c);
    SunkenField(c, 7);
    const double a = 17.5, b = kBoxSide - 17.5, r = 3.1;
    c.Paint(Union({Capsule({a, a}, {b, b}, r), Capsule({b, a}, {a, b}, r)}), SymbolShade(kBoxSide));
    return c;
}

TArtCanvas MinimiseBox() {
    TArtCanvas c(kBoxSide, kBoxSide);
    RaisedFrame(c);
    SunkenField(c, 7);
    c.Paint(RoundRect(16, 35, kBoxSide - 16, 41, 1.5), SymbolShade(kBoxSide));
    return c;
}

// ---- The Leafkit logo: a leaf and the word

// A leaf of the given length and width centred at (cx, cy), its tip pointing
// up and to the right: the overlap of two discs, with its midrib and stem.
struct TLeaf {
    TShape Blade, Veins, Stem;
    TShader Shade;
};

TLeaf Leaf(double cx, double cy, double length, double width) {
    constexpr double kDiagonal = 0.70710678118654752;
    const TPoint2 axis{kDiagonal, -kDiagonal}, across{kDiagonal, kDiagonal};
    const double half = length / 2;
    const double radius = (half * half + width * width / 4) / width;
    const double offset = radius - width / 2;
    auto along = [&](double t, double s) {
        return TPoint2{cx + axis.X * t + across.X * s, cy + axis.Y * t + across.Y * s};
    };
    const TPoint2 c1 = along(0, offset), c2 = along(0, -offset);
    TLeaf leaf;
    leaf.Blade = Intersect(Disc(c1.X, c1.Y, radius), Disc(c2.X, c2.Y, radius));
    const double vein = std::max(width / 26, 0.45);
    std::vector<TShape> veins{Capsule(along(-half * 0.92, 0), along(half * 0.8, 0), vein)};
    for (double t : {-0.4, 0.1}) {
        const double spread = width * 0.30 * (1 - std::abs(t));
        veins.push_back(Capsule(along(t * half, 0), along(t * half + spread, spread), vein * 0.8));
        veins.push_back(Capsule(along(t * half, 0), along(t * half + spread, -spread), vein * 0.8));
    }
    leaf.Veins = Intersect(Union(std::move(veins)), leaf.Blade);
    const TPoint2 base = along(-half * 0.9, 0), end = along(-half * 1.25, width * 0.06);
    leaf.Stem = Capsule(base, end, std::max(width / 16, 0.7));
    leaf.Shade = [=](double x, double y) {
        // Lit from the upper left: the upper half of the blade is lighter.
        const double s = (x - cx) * across.X + (y - cy) * across.Y;
        const double t = (x - cx) * axis.X + (y - cy) * axis.Y;
        const double light = Clamp01(0.55 - s / width + t / (3 * length));
        return Mix(Rgb(kLeafDark), Rgb(kLeafLight), light);
    };
    return leaf;
}

void PaintLeaf(TArtCanvas& c, const TLeaf& leaf) {
    c.Paint(leaf.Stem, Rgb(kStem));
    c.Paint(leaf.Blade, leaf.Shade);
    c.Paint(leaf.Veins, Rgb(kLeafVein));
}

// "Leafkit" in strokes: letters on a grid with the cap height 10 units and the
// x-height 7, the baseline at y 0.
struct TWord {
    TShape Shape;
    double Width = 0;
};

TWord LeafkitWord(double x0, double baseline, double unit, double stroke) {
    std::vector<TShape> strokes;
    double x = x0;
    auto p = [&](double gx, double gy) { return TPoint2{x + gx * unit, baseline + gy * unit}; };
    auto line = [&](double ax, double ay, double bx, double by) {
        strokes.push_back(Capsule(p(ax, ay), p(bx, by), stroke));
    };
    auto arc = [&](double cx, double cy, double r, double from, double to) {
        strokes.push_back(Arc(p(cx, cy), r * unit, stroke, from, to));
    };
    const double gap = 1.4 + 2 * stroke / unit;
    // L
    line(0, -10, 0, 0);
    line(0, 0, 5, 0);
    x += (5 + gap) * unit;
    // e
    arc(3.5, -3.5, 3.5, 40, 360);
    line(0, -3.5, 7, -3.5);
    x += (7 + gap) * unit;
    // a
    arc(3.3, -3.5, 3.3, 0, 360);
    line(6.6, -7, 6.6, 0);
    x += (6.6 + gap) * unit;
    // f
    line(1.8, 0, 1.8, -7.3);
    arc(4.3, -7.3, 2.5, 180, 300);
    line(0, -6.6, 4.3, -6.6);
    x += (5.6 + gap) * unit;
    // k
    line(0, -10, 0, 0);
    line(5, -7, 0.3, -2.7);
    line(2, -4.3, 5.3, 0);
    x += (5.3 + gap) * unit;
    // i
    line(0, -7, 0, 0);
    strokes.push_back(Disc(p(0, -9.6).X, p(0, -9.6).Y, stroke * 1.2));
    x += gap * unit;
    // t
    line(1.5, -9.3, 1.5, -2);
    arc(3.5, -2, 2, 90, 180);
    line(0, -6.6, 4.4, -6.6);
    x += 4.4 * unit;
    return {Union(std::move(strokes)), x - x0};
}

TArtCanvas AboutButton() {
    TArtCanvas c(kAboutWidth, kAboutHeight);
    RaisedFrame(c);
    PaintLeaf(c, Leaf(20, 26.5, 29, 15));
    const TWord word = LeafkitWord(38, 32, 1.08, 0.8);
    c.Paint(Moved(word.Shape, 0.8, 0.8), Rgb(kHighlight));
    c.Paint(word.Shape, Rgb(kInk));
    return c;
}

// ---- Print and back buttons

TArtCanvas PrintButton() {
    TArtCanvas c(kSmallButtonSide, kSmallButtonSide);
    RaisedFrame(c);
    // The sheet going in, the body with its top lit, the slot, the page coming out.
    c.Paint(Rect(7, 3, 16, 10), Rgb(0x5A585A));
    c.Paint(Rect(8, 4, 15, 10), Rgb(kHighlight));
    c.Paint(Rect(3, 8, 20, 17), Rgb(kOutline));
    c.Paint(Rect(4, 9, 19, 16), Rgb(0x6B696B));
    c.Paint(Rect(4, 9, 19, 11), Rgb(0xA5A3A5));
    c.Paint(Rect(16, 12, 18, 13), Rgb(0x48C048));
    c.Paint(Rect(6, 14, 17, 15), Rgb(0x303030));
    c.Paint(Rect(6, 15, 17, 21), Rgb(0x5A585A));
    c.Paint(Rect(7, 15, 16, 20), Rgb(kHighlight));
    c.Paint(Rect(8, 16, 15, 17), Rgb(0x9C9A9C));
    c.Paint(Rect(8, 18, 13, 19), Rgb(0x9C9A9C));
    return c;
}

TArtCanvas BackButton() {
    TArtCanvas c(kSmallButtonSide, kSmallButtonSide);
    RaisedFrame(c);
    const std::vector<TPoint2> arrow{{4.5, 11.5}, {11, 5}, {11, 9}, {18.5, 9}, {18.5, 14}, {11, 14}, {11, 18}};
    c.Paint(Polygon(arrow), Rgb(kHighlight));
    std::vector<TShape> edges;
    for (size_t i = 0; i < arrow.size(); ++i) edges.push_back(Capsule(arrow[i], arrow[(i + 1) % arrow.size()], 0.6));
    c.Paint(Union(std::move(edges)), Rgb(0x3A383A));
    return c;
}

// ---- The turned-up page corner (bottom left; the other corner is its mirror)

// Points of the quadratic curve from a to b pulled towards control.
void AddCurve(std::vector<TPoint2>& points, TPoint2 a, TPoint2 control, TPoint2 b) {
    constexpr int kSteps = 24;
    for (int i = 1; i <= kSteps; ++i) {
        const double t = double(i) / kSteps, u = 1 - t;
        points.push_back({u * u * a.X + 2 * u * t * control.X + t * t * b.X,
                          u * u * a.Y + 2 * u * t * control.Y + t * t * b.Y});
    }
}

TArtCanvas PrevCorner() {
    const double side = kCornerSide;
    TArtCanvas c(kCornerSide, kCornerSide);
    // The fold runs from the left edge to the bottom edge; below it the next
    // sheet shows, above it lies the turned-up flap, curling a little at its tip.
    const TPoint2 foldTop{0, 4}, foldEnd{side - 4, side};
    const TPoint2 tip{side - 9, 10};
    std::vector<TPoint2> flap{foldTop};
    AddCurve(flap, foldTop, {side * 0.45, 1.5}, tip);
    AddCurve(flap, tip, {side - 2.5, side * 0.55}, foldEnd);
    const TShape flapShape = Polygon(flap);
    const TShape under = Polygon({foldTop, {0, side}, foldEnd});

    // Distance from the fold, positive towards the flap's tip.
    const double fx = foldEnd.X - foldTop.X, fy = foldEnd.Y - foldTop.Y, flen = std::sqrt(fx * fx + fy * fy);
    auto fromFold = [=](double x, double y) { return ((x - foldTop.X) * fy - (y - foldTop.Y) * fx) / -flen; };
    const double reach = std::abs(fromFold(tip.X, tip.Y));

    // The flap's soft shadow on the page, falling to the lower right.
    c.Paint(Moved(flapShape, 3.2, 2.0), Rgb(0xDCDCDC));
    c.Paint(Moved(flapShape, 2.1, 1.3), Rgb(0xC2C2C2));
    c.Paint(Moved(flapShape, 1.1, 0.7), Rgb(0xA2A2A2));
    // The next sheet, shaded where the flap rises from it.
    c.Paint(under, [=](double x, double y) {
        const double d = std::abs(fromFold(x, y));
        return Mix(Rgb(0xB8B8B8), Rgb(0xFCFCFC), Clamp01(d / 9));
    });
    // The back of the page: bright along the fold where it bends, greyer
    // towards the tip, with a soft sheen across the middle.
    c.Paint(flapShape, [=](double x, double y) {
        const double t = Clamp01(std::abs(fromFold(x, y)) / reach);
        const TColour base = Mix(Rgb(0xF2F2F2), Rgb(0xA8A8A8), t);
        const double sheen = 1 - std::min(std::abs(t - 0.35) / 0.2, 1.0);
        return Mix(base, Rgb(0xFAFAFA), 0.5 * sheen);
    });
    // The crease and the flap's outer edge.
    c.Paint(Capsule(foldTop, foldEnd, 0.65), Rgb(0x6A6A6A));
    std::vector<TShape> rim;
    for (size_t i = 1; i < flap.size(); ++i) rim.push_back(Capsule(flap[i - 1], flap[i], 0.45));
    c.Paint(Union(std::move(rim)), Rgb(0x8A8A8A));
    return c;
}

// ---- The message boxes' background

TArtCanvas BoxBackground() {
    const double w = kBoxImageWidth, h = kBoxImageHeight;
    TArtCanvas c(kBoxImageWidth, kBoxImageHeight);
    c.Paint(Solid(), Rgb(kBoxBorder));
    c.Paint(Rect(1, 1, w - 1, h - 1), Rgb(0xFFFFFF));
    c.Paint(Rect(10, 11, 379, 14), Rgb(kBoxRule));
    c.Paint(Rect(10, 144, 379, 147), Rgb(kBoxRule));
    // The logo panel between the upper rule and the text.
    c.Paint(RoundRect(10, 19, 124, 60, 4), [](double, double y) {
        return Mix(Rgb(0xD2D2D2), Rgb(0xB4B4B4), Clamp01((y - 19) / 41));
    });
    PaintLeaf(c, Leaf(31, 39.5, 30, 15));
    const TWord word = LeafkitWord(52, 46, 1.22, 0.9);
    c.Paint(Moved(word.Shape, 0.8, 0.8), Rgb(0xF4F4F4));
    c.Paint(word.Shape, Rgb(0x3A3A3A));
    return c;
}

// ---- The program icon: an open book with a leaf rising from its spine

// Drawn on a 32-unit grid scaled to the icon's side; the small icon leaves out
// the lines of text, which would only blur at 16 pixels.
TArtCanvas ProgramIcon(int32_t side) {
    const double u = side / 32.0;
    const bool small = side < 24;
    auto p = [u](double x, double y) { return TPoint2{x * u, y * u}; };
    TArtCanvas c(side, side);

    // A page from the spine outwards, its top and bottom edges bowed.
    auto page = [&](double outer) {
        std::vector<TPoint2> outline{p(16, 19.5)};
        AddCurve(outline, p(16, 19.5), p((16 + outer) / 2, 14.5), p(outer, 16.5));
        outline.push_back(p(outer, 26.5));
        AddCurve(outline, p(outer, 26.5), p((16 + outer) / 2, 25), p(16, 29.5));
        return outline;
    };
    const std::vector<TPoint2> left = page(1.5), right = page(30.5);

    // The covers below the pages, showing as a dark green rim.
    std::vector<TPoint2> cover{p(16, 21)};
    AddCurve(cover, p(16, 21), p(8.5, 17), p(0.5, 18.5));
    cover.push_back(p(0.5, 28));
    AddCurve(cover, p(0.5, 28), p(8.5, 27), p(16, 31.5));
    AddCurve(cover, p(16, 31.5), p(23.5, 27), p(31.5, 28));
    cover.push_back(p(31.5, 18.5));
    AddCurve(cover, p(31.5, 18.5), p(23.5, 17), p(16, 21));
    c.Paint(Polygon(cover), [u](double, double y) { return Mix(Rgb(0x3E8E41), Rgb(0x1B5E20), Clamp01((y / u - 18) / 13)); });

    // The pages: warm white, shaded into the gutter.
    const TShader paper = [u](double x, double) {
        return Mix(Rgb(0xFFFDF6), Rgb(0xD9D2C0), Clamp01(1 - std::abs(x / u - 16) / 6));
    };
    c.Paint(Polygon(left), paper);
    c.Paint(Polygon(right), paper);
    std::vector<TShape> edges;
    for (const auto* outline : {&left, &right})
        for (size_t i = 1; i < outline->size(); ++i)
            edges.push_back(Capsule((*outline)[i - 1], (*outline)[i], small ? 0.32 : 0.4));
    c.Paint(Union(std::move(edges)), Rgb(0x6F6A5C));
    if (!small) {
        std::vector<TShape> lines;
        for (double y : {20.8, 23.0, 25.2}) {
            lines.push_back(Capsule(p(4.5, y - 0.6), p(12.5, y + 0.9), 0.45));
            lines.push_back(Capsule(p(19.5, y + 0.9), p(27.5, y - 0.6), 0.45));
        }
        c.Paint(Union(std::move(lines)), Rgb(0xB3AC99));
    }

    // The leaf, its stem in the gutter.
    TLeaf leaf = Leaf(20.5 * u, 8.5 * u, 18 * u, 10 * u);
    leaf.Stem = Capsule(p(14.6, 14.2), p(16, 19.8), std::max(0.8 * u, 0.55));
    PaintLeaf(c, leaf);
    return c;
}

TInterfaceArt Art(std::string name, std::string block, const TArtCanvas& canvas, TByteOrder order) {
    return {std::move(name), std::move(block), canvas.Width(), canvas.Height(), order, canvas.Pixels()};
}

TInterfaceArt Mirrored(TInterfaceArt art, std::string name, std::string block) {
    art.Name = std::move(name);
    art.Block = std::move(block);
    for (int32_t y = 0; y < art.Height; ++y) {
        auto row = art.Pixels.begin() + ptrdiff_t(y) * art.Width;
        std::reverse(row, row + art.Width);
    }
    return art;
}

}  // namespace

std::vector<uint8_t> TInterfaceArt::StoredBytes() const {
    std::vector<uint8_t> bytes;
    bytes.reserve(Pixels.size() * size_t(BytesPerPixel(Order)));
    for (uint32_t pixel : Pixels) {
        const auto alpha = uint8_t(pixel >> 24), red = uint8_t(pixel >> 16), green = uint8_t(pixel >> 8),
                   blue = uint8_t(pixel);
        if (Order == TByteOrder::RedGreenBlue)
            bytes.insert(bytes.end(), {red, green, blue});
        else if (Order == TByteOrder::BlueGreenRedAlpha)
            bytes.insert(bytes.end(), {blue, green, red, alpha});
        else
            bytes.insert(bytes.end(), {blue, green, red});
    }
    return bytes;
}

std::vector<TInterfaceArt> DrawInterfaceArt() {
    constexpr TByteOrder bgr = TByteOrder::BlueGreenRed;
    TInterfaceArt prev = Art("PrevCornerImage", "PrevCornerBlock", PrevCorner(), bgr);
    TInterfaceArt next = Mirrored(prev, "NextCornerImage", "NextCornerBlock");
    std::vector<TInterfaceArt> art;
    art.push_back(std::move(prev));
    art.push_back(std::move(next));
    art.push_back(Art("CloseImage", "CloseBlock", CloseBox(), bgr));
    art.push_back(Art("MinimiseImage", "MinimiseBlock", MinimiseBox(), bgr));
    art.push_back(Art("AboutImage", "AboutBlock", AboutButton(), bgr));
    art.push_back(Art("PrintImage", "PrintBlock", PrintButton(), bgr));
    art.push_back(Art("BackImage", "BackBlock", BackButton(), bgr));
    art.push_back(Art("BoxImage", "BoxBlock", BoxBackground(), TByteOrder::RedGreenBlue));
    for (int32_t side : {kSmallIconSide, kLargeIconSide}) {
        const std::string name = "ProgramIcon" + std::to_string(side);
        const TArtCanvas icon = ProgramIcon(side);
        art.push_back({name + "Image", name + "Block", side, side, TByteOrder::BlueGreenRedAlpha, icon.PixelsWithAlpha()});
    }
    return art;
}

std::string InterfaceArtSource(const std::vector<TInterfaceArt>& art) {
    std::string out =
        "// Written by `leafkit-tool interface-images` from the drawings in\n"
        "// tools/interfaceart.cpp; regenerate rather than edit.\n"
        "#include \"graphics/embedblocks.h\"\n\nnamespace {\n";
    for (const TInterfaceArt& image : art) {
        const std::vector<uint8_t> block = CompressBytes(image.StoredBytes());
        out += "\n// " + image.Name + ": " + std::to_string(image.Width) + " x " + std::to_string(image.Height) + "\n";
        out += "const uint8_t " + image.Block + "Bytes[] = {";
        for (size_t i = 0; i < block.size(); ++i) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02x,", block[i]);
            out += (i % 16 == 0 ? "\n    " : " ") + std::string(hex);
        }
        out += "\n};\n";
    }
    out += "\n}  // namespace\n\n";
    for (const TInterfaceArt& image : art)
        out += "const TEmbeddedBlock " + image.Block + " = {" + image.Block + "Bytes, int32_t(sizeof " + image.Block +
               "Bytes)};\n";
    return out;
}
