// Draws the pictures of the bundled books as PNG files: paper textures,
// illustrations and diagrams, all procedural, so every picture in the books is
// our own and is made again by every build. Usage: book-art FOLDER writes
// FOLDER/guide/images/*.png and FOLDER/alice/images/*.png, where the build
// puts each book's Markdown beside them.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/pixelrows.h"
#include "platform/platform.h"
#include "tools/pngfile.h"
#include "tools/artcanvas.h"
#include "tools/publisher/pictures.h"

namespace fs = std::filesystem;

namespace {

// Paints pictures from simple shapes and text and writes each as a PNG. Every picture function
// builds its own TArt, paints on it and returns it by value, and main saves the result under one
// of two image folders. Paint goes on in call order, later over earlier, so the order of calls
// within a picture is its depth order. Coordinates are pixels from the top left, with y growing
// downwards. main starts the platform layer first, because the labels are rendered through its
// fonts and pixel buffers.
constexpr double kPi = 3.14159265358979;

// ---- Colours of the guide

constexpr uint32_t kPaper = RgbPixel(246, 241, 231);
constexpr uint32_t kPageWhite = RgbPixel(253, 251, 246);
constexpr uint32_t kInk = RgbPixel(44, 36, 30);
constexpr uint32_t kGrey = RgbPixel(150, 140, 128);
constexpr uint32_t kLightGrey = RgbPixel(214, 206, 194);
constexpr uint32_t kBlue = RgbPixel(52, 70, 112);
constexpr uint32_t kLinkBlue = RgbPixel(30, 74, 160);
constexpr uint32_t kLeaf = RgbPixel(60, 122, 72);
constexpr uint32_t kLeafLight = RgbPixel(122, 176, 98);
constexpr uint32_t kRed = RgbPixel(150, 42, 38);
constexpr uint32_t kGold = RgbPixel(214, 160, 62);

// ---- A canvas with transparency, in the terms the pictures are drawn in

TColour Colour(uint32_t pixel) { return Rgb(pixel); }

// Scales the distance from the centre by each radius, so the ellipse becomes a unit circle and one
// comparison decides. The four numbers after the test are its bounding box: centre (180, 236) with
// radii 160 and 18 gives 20 to 340 across and 218 to 254 down. The lambda copies its values, since
// the shape outlives this call. Both radii must be above zero.
TShape EllipseShape(double cx, double cy, double rx, double ry) {
    return {[=](double x, double y) {
                const double dx = (x - cx) / rx, dy = (y - cy) / ry;
                return dx * dx + dy * dy <= 1;
            },
            cx - rx, cy - ry, cx + rx, cy + ry};
}

// Wraps the canvas so that pictures can speak in packed pixel colours and plain coordinates; each
// method builds a shape, converts the colour and paints at once. Nothing is kept but the canvas
// itself, so a picture cannot be rearranged after it is painted.
class TArt {
public:
    TArt(int32_t width, int32_t height) : Canvas(width, height) {}

    int32_t Width() const { return Canvas.Width(); }
    int32_t Height() const { return Canvas.Height(); }

    // Blends a single pixel, for callers that work out a colour or a coverage pixel by pixel, such
    // as Text and PaperTile. A cover of 1 is full and 0 is none.
    void Over(int32_t x, int32_t y, uint32_t colour, double cover) { Canvas.PaintPixel(x, y, Colour(colour), cover); }
    template <class Inside>
    void Fill(uint32_t colour, Inside inside, double left, double top, double right, double bottom,
              double opacity = 1.0) {
        Canvas.Paint(TShape{inside, left, top, right, bottom}, Colour(colour), opacity);
    }
    void Clear(uint32_t colour) { Canvas.Paint(Solid(), Colour(colour)); }
    // [x0, x1) x [y0, y1).
    void Rect(double x0, double y0, double x1, double y1, uint32_t colour, double opacity = 1.0) {
        // The leading :: is needed here and below: inside the class the plain name would find this
        // method, not the shape function of the same name.
        Canvas.Paint(::Rect(x0, y0, x1, y1), Colour(colour), opacity);
    }
    void RoundRect(double x0, double y0, double x1, double y1, double r, uint32_t colour, double opacity = 1.0) {
        Canvas.Paint(::RoundRect(x0, y0, x1, y1, r), Colour(colour), opacity);
    }
    // An outline of the given thickness inside the rounded rectangle.
    void RoundFrame(double x0, double y0, double x1, double y1, double r, double thickness, uint32_t colour) {
        const double t = thickness;
        // The outline is the outer shape less one inset by the thickness. The inner radius shrinks
        // by the same amount to keep the band even round the corners: radius 6 and thickness 1.2
        // leave 4.8. It stops at 0, as a thick frame on a tight corner would otherwise ask for a
        // negative radius.
        Canvas.Paint(Minus(::RoundRect(x0, y0, x1, y1, r), ::RoundRect(x0 + t, y0 + t, x1 - t, y1 - t, std::max(0.0, r - t))),
                     Colour(colour));
    }
    void Ellipse(double cx, double cy, double rx, double ry, uint32_t colour, double opacity = 1.0) {
        Canvas.Paint(EllipseShape(cx, cy, rx, ry), Colour(colour), opacity);
    }
    void Line(double x0, double y0, double x1, double y1, double width, uint32_t colour, double opacity = 1.0) {
        // Capsule takes a radius, hence half the width. Its round ends reach that much beyond both
        // end points, which also closes the joints when short lines are chained into a curve.
        Canvas.Paint(Capsule({x0, y0}, {x1, y1}, width / 2), Colour(colour), opacity);
    }
    void Polygon(const std::vector<std::pair<double, double>>& points, uint32_t colour, double opacity = 1.0) {
        std::vector<TPoint2> corners;
        for (auto [x, y] : points) corners.push_back({x, y});
        Canvas.Paint(::Polygon(std::move(corners)), Colour(colour), opacity);
    }
    void Arrow(double x0, double y0, double x1, double y1, double width, uint32_t colour) {
        // The head grows with the line: width 2 gives a head 10.4 long. The shaft ends at the base
        // of the head, (bx, by), not at the tip, or its blunt end would show round the point.
        const double angle = std::atan2(y1 - y0, x1 - x0), head = 3.2 * width + 4;
        const double bx = x1 - head * std::cos(angle), by = y1 - head * std::sin(angle);
        Line(x0, y0, bx, by, width, colour);
        // The two back corners lie to either side of the base, along the direction at right angles
        // to the shaft. For width 2 each is 5.72 away, so the head is a little wider than it is
        // long.
        const double side = head * 0.55;
        Polygon({{x1, y1},
                 {bx + side * std::sin(angle), by - side * std::cos(angle)},
                 {bx - side * std::sin(angle), by + side * std::cos(angle)}},
                colour);
    }

    // Text with the text layer: its coverage, drawn in colour; (x, y) is the
    // top-left of the text cell, or its centre when centred.
    void Text(double x, double y, const std::string& text, const plat::TFontSpec& spec, uint32_t colour,
              bool centred = false) {
        const plat::TFontId font = plat::CreateFont(spec);
        const int32_t width = plat::TextWidth(font, text), height = plat::FontMetrics(font).Height;
        const plat::TPixelBuffer buffer = plat::CreatePixelBuffer(width, height);
        plat::SelectFont(buffer.Context, font);
        // The text is drawn in white on a buffer of its own so that a channel's value can be read
        // as coverage; the wanted colour comes in only when the pixels are blended below. This
        // relies on the untouched background reading as 0.
        plat::SetTextColour(buffer.Context, 0xFFFFFF);
        plat::DrawText(buffer.Context, 0, 0, text);
        plat::DeleteFont(font);
        // The position is rounded to whole pixels, so the rendered glyphs are copied one to one
        // and keep their sharpness. A centred text 25 wide at x = 100 starts at 87.5, which rounds
        // to 88.
        const auto left = int32_t(std::lround(centred ? x - width / 2.0 : x));
        const auto top = int32_t(std::lround(centred ? y - height / 2.0 : y));
        for (int32_t row = 0; row < height; ++row)
            for (int32_t column = 0; column < width; ++column) {
                // One colour byte is enough, as white text is read for strength and not for hue.
                // Rows are counted from the top here, while the buffer holds its bottom row first;
                // BottomUpPixel bridges the two.
                const uint8_t coverage = plat::BottomUpPixel(buffer.View, column, row)[1];
                // Background pixels are skipped and leave the picture as it was. The rest scale to
                // a share of 1: 255 is full cover and 51 is 0.2.
                if (coverage) Over(left + column, top + row, colour, coverage / 255.0);
            }
        plat::DeletePixelBuffer(buffer);
    }

    void Save(const fs::path& file) const {
        std::vector<uint8_t> rgba;
        // Pixels are packed with alpha in the top byte, then red, green and blue, while the PNG
        // rows want the bytes as red, green, blue, alpha. So 0x80FF0000 goes out as FF 00 00 80.
        for (uint32_t pixel : Canvas.PixelsWithAlpha())
            rgba.insert(rgba.end(), {uint8_t(pixel >> 16), uint8_t(pixel >> 8), uint8_t(pixel), uint8_t(pixel >> 24)});
        WritePngRgba(file.string(), Width(), Height(), rgba);
        std::printf("%s\n", file.string().c_str());
    }

private:
    TArtCanvas Canvas;
};

// The sizes go in as negative heights, the Windows convention for sizing the letters themselves
// and not the whole text cell. Weight 400 is regular and 700 bold.
plat::TFontSpec Sans(int32_t pixels, bool bold = false) { return {"Arial", -pixels, bold ? 700 : 400}; }
plat::TFontSpec Serif(int32_t pixels, bool italic = false) { return {"Times New Roman", -pixels, 400, italic}; }
plat::TFontSpec Mono(int32_t pixels) { return {"Courier New", -pixels, 400}; }

// A small deterministic hash: the same texture on every run.
uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
    // Unsigned arithmetic wraps by definition, so the large products are well defined and alike on
    // every platform. The shifts fold high bits into the low ones, which matter here because the
    // caller takes a small remainder. Changing a constant changes the grain of every paper tile.
    uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// Paper with fine grain and faint fibres; every pattern repeats with the tile,
// so the tiling shows no seams.
TArt PaperTile(int32_t size, uint32_t paper, uint32_t seed, double fibres) {
    TArt tile(size, size);
    // One full turn spans the tile. The waves below use whole multiples of x and y, so a step of
    // one tile adds whole turns: 3x + y gains three across and one down, and the values meet at
    // the edges. A fractional factor would leave a visible seam.
    const double turn = 2 * kPi / size;
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x) {
            // The remainder is 0 to 6, so the grain runs from -3 to 3. The cast comes before the
            // subtraction, as an unsigned 0 - 3 would wrap to a huge number.
            const double grain = int(Hash(uint32_t(x), uint32_t(y), seed) % 7) - 3;
            const double fibre = fibres * std::sin(turn * (3 * x + y)) * std::sin(turn * (x - 2 * y));
            const int shade = int(std::lround(grain + fibre));
            uint32_t pixel = 0;
            // The same shade goes to red, green and blue, so only the brightness varies. Each
            // channel is clamped on its own, since a sum outside 0 to 255 would spill into its
            // neighbour: 246 with shade 4 gives 250, while 253 would stop at 255.
            for (int shift = 0; shift <= 16; shift += 8)
                pixel |= uint32_t(std::clamp(int((paper >> shift) & 0xFF) + shade, 0, 255)) << shift;
            tile.Over(x, y, pixel, 1);
        }
    return tile;
}

// ---- Pieces of the diagrams

// A page seen from the front: paper, a faint shadow, grey bars for lines of text.
void Page(TArt& art, double x0, double y0, double x1, double y1, int lines, uint32_t paper = kPageWhite) {
    // The shadow is the page's own rectangle moved 3 pixels right and down. It goes first, so the
    // paper hides all but the strip along two edges.
    art.Rect(x0 + 3, y0 + 3, x1 + 3, y1 + 3, kInk, 0.12);
    art.Rect(x0, y0, x1, y1, paper);
    art.Rect(x0, y0, x1, y0 + 1, kLightGrey);
    art.Rect(x0, y1 - 1, x1, y1, kLightGrey);
    art.Rect(x0, y0, x0 + 1, y1, kLightGrey);
    art.Rect(x1 - 1, y0, x1, y1, kLightGrey);
    // The margin is 14 percent of the width on all four sides. A page 60 x 80 with 8 lines has
    // margins of 8.4 and a step of 7.9. Callers that draw their own lines pass 0, and the max then
    // keeps the division from being by zero.
    const double margin = (x1 - x0) * 0.14, step = (y1 - y0 - 2 * margin) / std::max(lines, 1);
    for (int i = 0; i < lines; ++i) {
        const double y = y0 + margin + i * step;
        // Every fifth bar stops at 55 percent of the page width, like the last line of a
        // paragraph. The lower limit of 1.5 on its height takes over when the step falls below
        // about 4 pixels, so the bars stay visible on crowded pages.
        const double end = i % 5 == 4 ? x0 + (x1 - x0) * 0.55 : x1 - margin;
        art.Rect(x0 + margin, y, end, y + std::max(1.5, step * 0.38), kGrey, 0.55);
    }
}

void Badge(TArt& art, double cx, double cy, int number) {
    art.Ellipse(cx, cy, 9, 9, kRed);
    art.Text(cx, cy, std::to_string(number), Sans(12, true), kPageWhite, true);
}

void Key(TArt& art, double x, double y, double w, const std::string& label) {
    const double h = 34;
    // The layers build up the key: a shadow 3 pixels lower, the body, its outline, then a lighter
    // top face. That face ends 7 pixels above the bottom, leaving the front edge in view, and the
    // label sits 2 above the key's middle to be centred on the face.
    art.RoundRect(x, y + 3, x + w, y + h + 3, 6, kInk, 0.35);
    art.RoundRect(x, y, x + w, y + h, 6, RgbPixel(236, 232, 224));
    art.RoundFrame(x, y, x + w, y + h, 6, 1.2, kGrey);
    art.RoundRect(x + 3, y + 2, x + w - 3, y + h - 7, 4, kPageWhite, 0.8);
    art.Text(x + w / 2, y + h / 2 - 2, label, Sans(13, true), kInk, true);
}

// ---- The guide's pictures

// An open book with a leaf across it, on nothing: the page shows through.
TArt Cover() {
    TArt art(360, 270);
    art.Ellipse(180, 236, 160, 18, kInk, 0.18);
    // Two pages bending up from the spine.
    auto page = [&](double side) {
        // The side, -1 or 1, mirrors one formula about the spine at x = 180; t runs from 0 at the
        // spine to 1 at the outer edge, 150 pixels away. The outline goes out along the top and
        // returns along the bottom, because taking both in the same direction would make the
        // polygon cross itself.
        std::vector<std::pair<double, double>> outline;
        for (int i = 0; i <= 40; ++i) {
            const double t = i / 40.0, x = 180 + side * 150 * t;
            outline.push_back({x, 70 - 26 * std::sin(t * kPi * 0.9) + 12 * t});
        }
        for (int i = 40; i >= 0; --i) {
            const double t = i / 40.0, x = 180 + side * 150 * t;
            outline.push_back({x, 226 - 10 * std::sin(t * kPi) + 6 * t});
        }
        art.Polygon(outline, kPageWhite);
        for (int line = 0; line < 9; ++line) {
            const double y = 92 + line * 13.5;
            // A rectangle cannot bend, so each line of text is a chain of small ones following the
            // curve of the page. A step of 0.0125 moves 1.875 pixels and each piece is 1.9 wide,
            // so they just touch. The ninth line stops early to end the paragraph.
            for (double t = 0.12; t < (line == 8 ? 0.55 : 0.86); t += 0.0125) {
                const double x = 180 + side * 150 * t;
                art.Rect(x, y - 14 * std::sin(t * kPi * 0.9) + 9 * t, x + 1.9, y + 2.4 - 14 * std::sin(t * kPi * 0.9) + 9 * t,
                         kGrey, 0.6);
            }
        }
    };
    page(-1);
    page(1);
    art.Line(180, 70, 180, 226, 2, kLightGrey);
    // The leaf: two arcs meeting at the tips, a stem and veins.
    const double cx = 214, cy = 70, length = 92, width = 34, angle = -0.62;
    const double ca = std::cos(angle), sa = std::sin(angle);
    // Turns leaf coordinates into picture coordinates: u runs along the leaf and v across it, both
    // from its centre. As y grows downwards, the negative angle lifts the far tip: (46, 0) lands
    // near (251, 43).
    auto leafPoint = [&](double u, double v) {
        return std::make_pair(cx + u * ca - v * sa, cy + u * sa + v * ca);
    };
    std::vector<std::pair<double, double>> leaf;
    for (int i = 0; i <= 30; ++i) {
        const double t = i / 30.0, u = -length / 2 + length * t;
        // The sine is 0 at both ends, so the two edges meet in points. The second factor slims the
        // leaf towards the far tip; halfway along, the half-width is 17 x 0.875, or about 14.9.
        leaf.push_back(leafPoint(u, width / 2 * std::sin(t * kPi) * (1 - 0.25 * t)));
    }
    for (int i = 30; i >= 0; --i) {
        const double t = i / 30.0, u = -length / 2 + length * t;
        leaf.push_back(leafPoint(u, -width / 2 * std::sin(t * kPi) * (1 - 0.25 * t)));
    }
    art.Polygon(leaf, kLeaf);
    // The lit half follows one edge of the leaf and comes back along the middle line, where v is
    // 0. It is half transparent, so the darker green below still tints it.
    std::vector<std::pair<double, double>> light;
    for (int i = 0; i <= 30; ++i) {
        const double t = i / 30.0, u = -length / 2 + length * t;
        light.push_back(leafPoint(u, -width / 2 * std::sin(t * kPi) * (1 - 0.25 * t)));
    }
    light.push_back(leafPoint(length / 2, 0));
    for (int i = 30; i >= 0; --i) light.push_back(leafPoint(-length / 2 + length * i / 30.0, 0));
    art.Polygon(light, kLeafLight, 0.55);
    auto [sx, sy] = leafPoint(-length / 2, 0);
    auto [tx, ty] = leafPoint(length / 2, 0);
    art.Line(sx, sy, tx, ty, 1.6, RgbPixel(40, 92, 52));
    auto [stemX, stemY] = leafPoint(-length / 2 - 16, 4);
    art.Line(sx, sy, stemX, stemY, 2.2, RgbPixel(40, 92, 52));
    for (int i = 1; i <= 4; ++i) {
        // The veins start 92 / 5.5, about 16.7 pixels, apart along the middle line, in pairs that
        // lean 13 pixels towards the tip.
        const double u = -length / 2 + length * i / 5.5;
        for (double side : {-1.0, 1.0}) {
            auto [ax, ay] = leafPoint(u, 0);
            auto [bx, by] = leafPoint(u + 13, side * width * 0.33);
            art.Line(ax, ay, bx, by, 1, RgbPixel(40, 92, 52), 0.8);
        }
    }
    return art;
}

// The reader window with its hidden controls shown and numbered.
TArt Window() {
    TArt art(384, 262);
    art.Clear(kPaper);
    const double x0 = 22, y0 = 14, x1 = 362, y1 = 244, mid = (x0 + x1) / 2;
    // The pages take 0 lines because the loop below draws its own, set lower to leave room for the
    // controls. Rows 5 and 11 are short, which makes two paragraphs on each page.
    Page(art, x0, y0, mid, y1, 0);
    Page(art, mid, y0, x1, y1, 0);
    for (double left : {x0, mid}) {
        for (int i = 0; i < 12; ++i) {
            const double y = y0 + 40 + i * 13;
            art.Rect(left + 26, y, left + (i % 6 == 5 ? 110 : 146), y + 4, kGrey, 0.45);
        }
    }
    art.Rect(mid - 1, y0, mid + 1, y1, kLightGrey);
    // About, Print and Back at the top left.
    art.RoundRect(x0 + 2, y0 + 2, x0 + 54, y0 + 26, 3, kBlue, 0.85);
    art.Text(x0 + 28, y0 + 14, "About", Sans(11, true), kPageWhite, true);
    art.RoundRect(x0 + 2, y0 + 28, x0 + 14, y0 + 40, 2, kBlue, 0.85);
    art.RoundRect(x0 + 2, y0 + 42, x0 + 14, y0 + 54, 2, kBlue, 0.85);
    art.Arrow(x0 + 12, y0 + 48, x0 + 4, y0 + 48, 1.4, kPageWhite);
    // Minimise and close at the top right.
    art.RoundRect(x1 - 54, y0 + 2, x1 - 29, y0 + 26, 3, kBlue, 0.85);
    art.Rect(x1 - 48, y0 + 17, x1 - 35, y0 + 20, kPageWhite);
    art.RoundRect(x1 - 27, y0 + 2, x1 - 2, y0 + 26, 3, kBlue, 0.85);
    art.Line(x1 - 20, y0 + 8, x1 - 9, y0 + 20, 2.2, kPageWhite);
    art.Line(x1 - 9, y0 + 8, x1 - 20, y0 + 20, 2.2, kPageWhite);
    // The slider down the right edge.
    art.Rect(x1 - 11, y0 + 29, x1 - 1, y1 - 40, RgbPixel(221, 221, 221));
    art.Rect(x1 - 11, y0 + 29, x1 - 10, y1 - 40, kInk);
    art.Rect(x1 - 2, y0 + 29, x1 - 1, y1 - 40, kInk);
    // The knob goes over the track, with dark edges only above and below, because the track's own
    // side lines already close it left and right.
    art.Rect(x1 - 10, y0 + 92, x1 - 2, y0 + 108, kPageWhite);
    art.Rect(x1 - 10, y0 + 92, x1 - 2, y0 + 93, kInk);
    art.Rect(x1 - 10, y0 + 107, x1 - 2, y0 + 108, kInk);
    // The turned-up corners.
    art.Polygon({{x0 + 1, y1 - 1}, {x0 + 1, y1 - 30}, {x0 + 30, y1 - 1}}, kBlue, 0.5);
    art.Polygon({{x1 - 1, y1 - 1}, {x1 - 1, y1 - 30}, {x1 - 30, y1 - 1}}, kBlue, 0.5);
    // Page numbers in the bottom band.
    art.Text((x0 + mid) / 2, y1 - 14, "12", Serif(10, true), kGrey, true);
    art.Text((mid + x1) / 2, y1 - 14, "13", Serif(10, true), kGrey, true);
    // The badges come last so that nothing covers them, each beside its control and not on it: the
    // first reaches from x0 + 57, just clear of the About button that ends at x0 + 54.
    Badge(art, x0 + 66, y0 + 14, 1);
    Badge(art, x0 + 26, y0 + 34, 2);
    Badge(art, x0 + 26, y0 + 48, 3);
    Badge(art, x1 - 66, y0 + 14, 4);
    Badge(art, x1 - 24, y0 + 100, 5);
    Badge(art, x1 - 40, y1 - 14, 6);
    Badge(art, x0 + 40, y1 - 14, 7);
    Badge(art, (mid + x1) / 2 + 24, y1 - 14, 8);
    return art;
}

// The next-page corner close up, with the pointer held down on it.
TArt Corner() {
    TArt art(300, 170);
    art.Clear(kPaper);
    Page(art, 20, 10, 282, 160, 0);
    for (int i = 0; i < 7; ++i) art.Rect(46, 30 + i * 15, i == 6 ? 150 : 256, 34 + i * 15, kGrey, 0.45);
    // The corner: a fold with its underside showing.
    art.Polygon({{281, 159}, {281, 84}, {206, 159}}, kBlue, 0.35);
    art.Polygon({{281, 84}, {206, 159}, {236, 118}}, RgbPixel(232, 226, 214));
    art.Line(281, 84, 206, 159, 1, kGrey);
    // A pointer.
    const double px = 246, py = 132;
    // The pointer is a dark shape with a smaller light one inside, so the dark rim left between
    // them is its outline; the order cannot be swapped. Its tip at (246, 132) must stay within the
    // blue corner, which is the area where x + y is above 365.
    art.Polygon({{px, py}, {px, py + 22}, {px + 6, py + 17}, {px + 10, py + 26}, {px + 14, py + 24}, {px + 10, py + 15},
                 {px + 17, py + 15}},
                kInk);
    art.Polygon({{px + 1.5, py + 4}, {px + 1.5, py + 18}, {px + 6, py + 14}, {px + 10, py + 22}, {px + 11.5, py + 21},
                 {px + 7.5, py + 13.5}, {px + 13, py + 13.5}},
                kPageWhite);
    // Pages turning while it is held.
    for (int i = 0; i < 3; ++i) art.Arrow(196 - i * 44, 146, 170 - i * 44, 146, 2, i == 0 ? kRed : kGrey);
    art.Text(120, 126, "hold: one page, then one every 50 ms", Sans(11), kInk, true);
    return art;
}

// The keys the reader answers to.
TArt Keys() {
    TArt art(364, 102);
    // A table of position, width and label for every key, in two rows. The arrow keys have an
    // empty label and a direction instead, and the drawing loop adds the arrow itself.
    const struct {
        double X, Y, W;
        const char* Label;
        int Arrow;  // -1 up, 1 down, 0 none
    } keys[] = {{4, 6, 92, "Backspace", 0}, {102, 6, 66, "Enter", 0}, {174, 6, 100, "Space", 0},
                {280, 6, 36, "", -1},         {322, 6, 36, "", 1},       {4, 62, 70, "Escape", 0},
                {80, 62, 36, "V", 0},         {122, 62, 44, "F4", 0}};
    for (const auto& key : keys) {
        Key(art, key.X, key.Y, key.W, key.Label);
        if (key.Arrow) {
            const double top = key.Y + 7, bottom = key.Y + 26;
            // Swapping the two ends turns the arrow round. The offset of 18 is the middle of a key
            // 36 wide, so an arrow key of another width needs this changed too.
            art.Arrow(key.X + 18, key.Arrow < 0 ? bottom : top, key.X + 18, key.Arrow < 0 ? top : bottom, 2.4, kInk);
        }
    }
    return art;
}

// A link followed and the way back.
TArt Links() {
    TArt art(384, 214);
    art.Clear(kPaper);
    Page(art, 20, 20, 150, 170, 0);
    Page(art, 234, 20, 364, 170, 0);
    for (int i = 0; i < 8; ++i) {
        // Row 3 on the left page stops at 76 to leave a gap for the link, which is drawn below at
        // the same height: 42 + 3 x 14 = 84.
        art.Rect(38, 42 + i * 14, i == 3 ? 76 : 132, 46 + i * 14, kGrey, 0.45);
        art.Rect(252, 42 + i * 14, 346, 46 + i * 14, kGrey, 0.45);
    }
    art.Rect(80, 84, 128, 88, kLinkBlue);
    art.Rect(80, 90, 128, 91, kLinkBlue);
    art.Rect(250, 36, 330, 44, kBlue, 0.9);
    art.Arrow(128, 84, 244, 40, 2.2, kLinkBlue);
    art.Text(192, 48, "click", Sans(11, true), kLinkBlue, true);
    // The way back: a curve below.
    std::vector<std::pair<double, double>> curve;
    for (int i = 0; i <= 24; ++i) {
        const double t = i / 24.0;
        curve.push_back({300 - 210 * t, 172 + 18 * std::sin(t * kPi)});
    }
    // The loop leaves out the last piece of the curve, since the arrow below starts at the last
    // point but one and takes its place. With 25 points it joins 0 to 23.
    for (size_t i = 0; i + 2 < curve.size(); ++i)
        art.Line(curve[i].first, curve[i].second, curve[i + 1].first, curve[i + 1].second, 2.2, kRed);
    art.Arrow(curve[curve.size() - 2].first, curve[curve.size() - 2].second, 86, 166, 2.2, kRed);
    art.Text(192, 202, "Backspace or Back", Sans(11, true), kRed, true);
    return art;
}

// From a Markdown file to a reader that carries the book.
TArt Pipeline() {
    TArt art(384, 150);
    art.Clear(kPaper);
    auto document = [&](double x, double y, const char* name) {
        // The sheet is drawn with its top right corner cut off, and the grey triangle that follows
        // fills in the folded piece.
        art.Polygon({{x, y}, {x + 38, y}, {x + 50, y + 12}, {x + 50, y + 62}, {x, y + 62}}, kPageWhite);
        art.Polygon({{x + 38, y}, {x + 50, y + 12}, {x + 38, y + 12}}, kLightGrey);
        for (int i = 0; i < 5; ++i) art.Rect(x + 7, y + 18 + i * 8, x + (i == 0 ? 26 : 43), y + 21 + i * 8, kGrey, 0.6);
        art.Text(x + 25, y + 74, name, Mono(11), kInk, true);
    };
    document(8, 24, "guide.md");
    art.RoundRect(22, 112, 58, 136, 3, kLeafLight, 0.8);
    art.Text(40, 124, "PNG", Sans(10, true), kPageWhite, true);
    art.Arrow(64, 58, 104, 58, 2, kInk);
    art.RoundRect(106, 38, 178, 78, 8, kBlue);
    art.Text(142, 58, "publish", Sans(12, true), kPageWhite, true);
    art.Arrow(182, 58, 214, 58, 2, kInk);
    // The book.
    art.Rect(220, 30, 262, 86, kRed);
    art.Rect(224, 30, 226, 86, RgbPixel(120, 30, 28));
    art.Rect(232, 44, 256, 48, kGold);
    art.Text(241, 98, "book.bin", Mono(11), kInk, true);
    art.Arrow(268, 58, 294, 58, 2, kInk);
    art.Text(281, 42, "bind", Sans(10, true), kInk, true);
    // The reader: a small window with a spread.
    art.RoundRect(300, 28, 378, 88, 4, kInk);
    Page(art, 305, 33, 340, 83, 5);
    Page(art, 340, 33, 373, 83, 5);
    art.Text(339, 98, "leafkit", Mono(11), kInk, true);
    art.Text(192, 128, "publish --bind does both steps at once", Sans(11), kGrey, true);
    return art;
}

// One page and the front-matter settings that shape it.
TArt Anatomy() {
    TArt art(384, 250);
    art.Clear(kPaper);
    const double x0 = 110, y0 = 12, x1 = 270, y1 = 238;
    Page(art, x0, y0, x1, y1, 0);
    // The text area is worked out once, and the bars and measuring lines below both use it, so
    // they move together when a margin changes. The thirteenth bar ends at 206, just above the red
    // line at 208.
    const double left = x0 + 22, right = x1 - 22, top = y0 + 24, band = y1 - 30;
    for (int i = 0; i < 13; ++i) art.Rect(left, top + 4 + i * 13.5, i == 12 ? left + 60 : right, top + 8 + i * 13.5, kGrey, 0.5);
    art.Rect(left, band, right, band + 1, kRed, 0.7);
    art.Text((x0 + x1) / 2, y1 - 15, "7", Serif(11, true), kGrey, true);
    auto measure = [&](double ax, double ay, double bx, double by) {
        art.Line(ax, ay, bx, by, 1, kBlue);
        art.Ellipse(ax, ay, 2, 2, kBlue);
        art.Ellipse(bx, by, 2, 2, kBlue);
    };
    measure(x0, top - 10, left, top - 10);
    measure(right, top - 10, x1, top - 10);
    measure((x0 + x1) / 2, y0, (x0 + x1) / 2, top);
    measure(x1 + 10, band, x1 + 10, y1);
    measure(left, y1 + 6, right, y1 + 6);
    art.Text(x0 - 84, top - 16, "margin-left", Mono(11), kBlue);
    art.Text(x1 + 14, top - 16, "margin-right", Mono(11), kBlue);
    art.Text((x0 + x1) / 2 + 6, y0 + 2, "margin-top", Mono(11), kBlue);
    art.Text(x1 + 16, band + 8, "margin-bottom", Mono(11), kBlue);
    art.Text(x1 + 16, band - 10, "lines stop here", Sans(11), kRed);
    art.Text(x0 - 104, 120, "the column:", Sans(11), kInk);
    art.Text(x0 - 104, 134, "every line fits", Sans(11), kInk);
    art.Text(x0 - 104, 148, "its width", Sans(11), kInk);
    art.Text(x0 - 104, 200, "page number", Sans(11), kInk);
    art.Arrow(x0 - 30, 206, (x0 + x1) / 2 - 10, y1 - 15, 1.2, kInk);
    return art;
}

// A page enlarged by whole numbers for the printer.
TArt Printing() {
    TArt art(384, 160);
    art.Clear(kPaper);
    Page(art, 16, 40, 76, 120, 8);
    art.Text(46, 134, "96 dpi", Sans(11), kInk, true);
    art.Arrow(88, 80, 148, 80, 2, kInk);
    // 300 / 96 is 3.125, and the largest whole factor within it is 3.
    art.Text(118, 66, "x 3", Sans(13, true), kBlue, true);
    Page(art, 160, 14, 236, 146, 12);
    art.Text(198, 152, "300 dpi", Sans(11), kInk, true);
    art.Arrow(248, 80, 282, 80, 2, kInk);
    // A printer.
    art.RoundRect(290, 58, 376, 112, 6, RgbPixel(96, 100, 108));
    art.Rect(302, 40, 364, 60, kPageWhite);
    art.Rect(304, 104, 362, 130, kPageWhite);
    for (int i = 0; i < 3; ++i) art.Rect(310, 110 + i * 6, 354, 112 + i * 6, kGrey, 0.6);
    art.Ellipse(362, 70, 3, 3, kLeafLight);
    return art;
}

// ---- The demonstration book's pictures

constexpr uint32_t kAlicePaper = RgbPixel(247, 241, 227);

// Evening over the hills, a rabbit-hole and the White Rabbit hurrying to it.
TArt RabbitHole() {
    constexpr int32_t w = 300, h = 190;
    TArt art(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) art.Over(x, y, MixPixels(RgbPixel(44, 70, 138), RgbPixel(250, 206, 150), double(y) / h), 1);
    art.Ellipse(214, 84, 40, 40, RgbPixel(255, 236, 186));
    art.Ellipse(214, 84, 26, 26, RgbPixel(255, 246, 214));
    // Gives the height of the skyline at x; a point belongs to the hill when its y is greater, as
    // y grows downwards. The far hill's line stays between 110 and 146 and the near one's between
    // 144 and 168, so the boxes starting at 100 and 130 hold both tops. Taller hills need boxes
    // that start higher.
    auto hill = [](double x, double base, double height, double period, double phase) {
        return base - height * std::sin(x / period + phase);
    };
    art.Fill(RgbPixel(112, 146, 92), [&](double x, double y) { return y > hill(x, 128, 18, 40, 0.6); }, 0, 100, w, h);
    art.Fill(RgbPixel(74, 116, 64), [&](double x, double y) { return y > hill(x, 156, 12, 28, 2.1); }, 0, 130, w, h);
    art.Ellipse(96, 166, 30, 10, RgbPixel(46, 34, 26));
    art.Ellipse(96, 168, 22, 6, RgbPixel(22, 16, 12));
    const uint32_t white = RgbPixel(250, 250, 246);
    art.Ellipse(168, 156, 17, 11, white);                    // body
    art.Ellipse(150, 146, 8, 7, white);                      // head
    art.Ellipse(146, 130, 2.6, 10, white);                   // ears
    art.Ellipse(153, 131, 2.6, 10, white);
    art.Ellipse(185, 152, 5, 5, white);                      // tail
    art.Ellipse(147, 145, 1.3, 1.3, RgbPixel(214, 70, 90));  // pink eye
    art.Ellipse(166, 150, 4, 3.5, RgbPixel(222, 182, 62));   // the watch
    const uint32_t frame = RgbPixel(70, 56, 44);
    // The frame goes on last, over sky and hills, as four strips one pixel wide.
    art.Rect(0, 0, w, 1, frame);
    art.Rect(0, h - 1, w, h, frame);
    art.Rect(0, 0, 1, h, frame);
    art.Rect(w - 1, 0, w, h, frame);
    return art;
}

}  // namespace

int main(int argc, char** argv) {
    // The exit code tells a build what happened: 2 for wrong usage, 1 for a failure while drawing
    // or saving, 0 when all pictures are written.
    if (argc != 2) {
        std::fputs("usage: book-art BOOKS-FOLDER\n", stderr);
        return 2;
    }
    try {
        plat::Start(plat::TBackendKind::Headless);  // the text layer draws the labels
        const fs::path books = argv[1];
        const fs::path guide = books / "guide" / "images", alice = books / "alice" / "images";
        // Makes missing parent folders too and accepts those already there, so a repeated build
        // can write into the same place.
        fs::create_directories(guide);
        fs::create_directories(alice);
        // The tile sizes and seeds differ between the two books, so their papers do not share one
        // grain.
        PaperTile(128, kPaper, 7, 1.0).Save(guide / "paper.png");
        Cover().Save(guide / "cover.png");
        Window().Save(guide / "window.png");
        Corner().Save(guide / "corner.png");
        Keys().Save(guide / "keys.png");
        Links().Save(guide / "links.png");
        Pipeline().Save(guide / "pipeline.png");
        Anatomy().Save(guide / "anatomy.png");
        Printing().Save(guide / "printing.png");
        PaperTile(96, kAlicePaper, 0, 1.2).Save(alice / "paper.png");
        RabbitHole().Save(alice / "rabbit-hole.png");
    } catch (const std::exception& error) {
        // A failure stops the run at once; the files already saved stay in place.
        std::fprintf(stderr, "book-art: %s\n", error.what());
        return 1;
    }
    return 0;
}
