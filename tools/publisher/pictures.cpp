/*
 * Produces the pixel images a book needs, as rows of 0xRRGGBB values. LoadPicture reads a PNG into
 * premultiplied floats, shrinks it if it exceeds the given box and flattens it over a key colour
 * that stands for transparency. DigitImage and RuleImage draw on a background of the same kind of
 * key, the first through the platform's text drawing, the second through an art canvas. The
 * functions share no state, so they can be called in any order.
 */
#include "tools/publisher/pictures.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/pixelrows.h"
#include "tools/artcanvas.h"

namespace {

constexpr int kChannels = 4;  // red, green, blue, alpha
constexpr uint8_t kOpaque = 255;

struct TRgbaImage {
    int32_t Width = 0, Height = 0;
    std::vector<float> Pixels;  // premultiplied red, green, blue and alpha, 0..1, rows top-down
};

TRgbaImage ReadRgba(const std::filesystem::path& file) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, file.c_str()))
        throw std::runtime_error("the picture " + file.string() + " cannot be read: " + png.message);
    // Asking for this format makes libpng convert whatever the file holds to four 8-bit channels,
    // which the loop below relies on.
    png.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, bytes.data(), 0, nullptr)) {
        png_image_free(&png);
        throw std::runtime_error("the picture " + file.string() + " cannot be read: " + png.message);
    }
    TRgbaImage image{int32_t(png.width), int32_t(png.height), {}};
    image.Pixels.resize(bytes.size());
    for (size_t i = 0; i < bytes.size(); i += kChannels) {
        // Colours are multiplied by alpha so that averaging weighs them by opacity. An opaque red
        // pixel averaged with a fully transparent one gives red 0.5 and alpha 0.5, which is still
        // pure red, whatever colour the transparent pixel held.
        const float alpha = float(bytes[i + 3]) / 255.0f;
        for (int c = 0; c < 3; ++c) image.Pixels[i + size_t(c)] = float(bytes[i + size_t(c)]) / 255.0f * alpha;
        image.Pixels[i + 3] = alpha;
    }
    return image;
}

// Averages source pixels into fewer along one axis: each target pixel takes the
// source pixels it covers, the ones at its edges in part.
TRgbaImage Shrink(const TRgbaImage& source, int32_t width, int32_t height) {
    auto along = [](const TRgbaImage& in, int32_t target, bool horizontal) {
        const int32_t from = horizontal ? in.Width : in.Height;
        TRgbaImage out{horizontal ? target : in.Width, horizontal ? in.Height : target, {}};
        out.Pixels.assign(size_t(out.Width) * size_t(out.Height) * kChannels, 0.0f);
        // Shrinking 5 pixels to 2 makes step 2.5: target 0 takes source pixels 0 and 1 whole and
        // half of 2, with weights 0.4, 0.4 and 0.2. The weights of one target add up to 1, so
        // brightness is kept.
        const double step = double(from) / target;
        const int32_t lines = horizontal ? in.Height : in.Width;
        for (int32_t t = 0; t < target; ++t) {
            const double start = t * step, end = start + step;
            for (auto s = int32_t(start); s < from && s < end; ++s) {
                const double weight = (std::min(end, s + 1.0) - std::max(start, double(s))) / step;
                for (int32_t l = 0; l < lines; ++l) {
                    const size_t at = horizontal ? (size_t(l) * size_t(in.Width) + size_t(s))
                                                 : (size_t(s) * size_t(in.Width) + size_t(l));
                    const size_t to = horizontal ? (size_t(l) * size_t(out.Width) + size_t(t))
                                                 : (size_t(t) * size_t(out.Width) + size_t(l));
                    for (int c = 0; c < kChannels; ++c)
                        out.Pixels[to * kChannels + size_t(c)] += float(weight) * in.Pixels[at * kChannels + size_t(c)];
                }
            }
        }
        return out;
    };
    // Width first, then height on the result; an axis that is already small enough is left as it
    // is.
    TRgbaImage narrower = width < source.Width ? along(source, width, true) : source;
    return height < narrower.Height ? along(narrower, height, false) : narrower;
}

// The clamp catches sums that rounding errors push slightly outside 0..1.
uint8_t Channel(float value) { return uint8_t(std::clamp(std::lround(value * 255.0f), 0L, 255L)); }

}  // namespace

// Each channel is clamped before scaling, so it fits its byte even if t lies outside 0..1.
uint32_t MixPixels(uint32_t a, uint32_t b, double t) {
    const TColour mixed = Mix(Rgb(a), Rgb(b), t);
    auto byte = [](double channel) { return int(std::lround(Clamp01(channel) * 255.0)); };
    return RgbPixel(byte(mixed.R), byte(mixed.G), byte(mixed.B));
}

TLoadedPicture LoadPicture(const std::filesystem::path& file, int32_t maxWidth, int32_t maxHeight, uint32_t key) {
    TRgbaImage source = ReadRgba(file);
    // The 1.0 keeps small pictures from being enlarged. An 800 x 600 picture in a 400 x 400 box
    // gets min(1, 0.5, 0.67) = 0.5 and becomes 400 x 300.
    const double scale =
        std::min({1.0, double(maxWidth) / source.Width, double(maxHeight) / source.Height});
    // A very long, thin picture could round to zero pixels on its short side; at least one is
    // kept.
    const auto width = std::max(1, int32_t(std::lround(source.Width * scale)));
    const auto height = std::max(1, int32_t(std::lround(source.Height * scale)));
    const TRgbaImage image = scale < 1.0 ? Shrink(source, width, height) : source;

    TLoadedPicture picture;
    picture.Image.Width = image.Width;
    picture.Image.Height = image.Height;
    picture.Image.Ascent = image.Height;
    picture.Image.Pixels.resize(size_t(image.Width) * size_t(image.Height));
    const float keyRgb[3] = {float((key >> 16) & 0xFF) / 255.0f, float((key >> 8) & 0xFF) / 255.0f,
                             float(key & 0xFF) / 255.0f};
    for (size_t i = 0; i < picture.Image.Pixels.size(); ++i) {
        const float* p = &image.Pixels[i * kChannels];
        // Decisions below use the rounded alpha, so a pixel within half a step of 0 or 255 counts
        // as fully transparent or opaque.
        const uint8_t alpha = Channel(p[3]);
        uint32_t pixel = key;
        if (alpha != 0) {
            // The colour is premultiplied already, so only the key is scaled, by the share that
            // shows through.
            pixel = RgbPixel(Channel(p[0] + keyRgb[0] * (1 - p[3])), Channel(p[1] + keyRgb[1] * (1 - p[3])),
                             Channel(p[2] + keyRgb[2] * (1 - p[3])));
            // Flipping the lowest bit changes blue by one step, too little to see but enough to
            // differ from the key.
            if (alpha == kOpaque && pixel == key) pixel ^= 1;
        }
        picture.Transparent = picture.Transparent || alpha != kOpaque;
        picture.Image.Pixels[i] = pixel;
    }
    return picture;
}

uint32_t AverageColour(const TImageDescription& image) {
    // Also keeps the divisions below from dividing by zero.
    if (image.Pixels.empty()) return RgbPixel(255, 255, 255);
    uint64_t sums[3] = {0, 0, 0};
    for (uint32_t pixel : image.Pixels)
        for (int c = 0; c < 3; ++c) sums[c] += (pixel >> (16 - 8 * c)) & 0xFF;
    const uint64_t n = image.Pixels.size();
    // Adding n / 2 rounds to the nearest value: a sum of 5 over 2 pixels gives (5 + 1) / 2 = 3,
    // not 2.
    return RgbPixel(int((sums[0] + n / 2) / n), int((sums[1] + n / 2) / n), int((sums[2] + n / 2) / n));
}

TImageDescription DigitImage(plat::TFontId font, char digit, int32_t colour, uint32_t key) {
    const std::string text(1, digit);
    const plat::TFontMetrics metrics = plat::FontMetrics(font);
    const int32_t width = plat::TextWidth(font, text), height = metrics.Height;
    const plat::TPixelBuffer buffer = plat::CreatePixelBuffer(width, height);
    // The background must be filled with the key before the text is drawn, so that pixels the
    // digit does not touch keep it.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* p = plat::BottomUpPixel(buffer.View, x, y);
            // The buffer holds blue, green, red in that order, hence the low byte of the key first
            // and the reversed order when reading back.
            p[0] = uint8_t(key), p[1] = uint8_t(key >> 8), p[2] = uint8_t(key >> 16);
        }
    plat::SelectFont(buffer.Context, font);
    plat::SetTextColour(buffer.Context, uint32_t(colour));
    plat::DrawText(buffer.Context, 0, 0, text);
    TImageDescription image{width, height, metrics.Ascent, 0, {}};
    image.Pixels.resize(size_t(width) * size_t(height));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* p = plat::BottomUpPixel(buffer.View, x, y);
            image.Pixels[size_t(y) * size_t(width) + size_t(x)] = RgbPixel(p[2], p[1], p[0]);
        }
    // The pixels are copied out by now; the buffer must not be released earlier.
    plat::DeletePixelBuffer(buffer);
    return image;
}

TImageDescription RuleImage(int32_t width, uint32_t ink, uint32_t key) {
    constexpr int32_t kHeight = 11;
    constexpr double kDiamond = 5, kGap = 8, kThickness = 0.7;
    const double middle = width / 2.0, centre = kHeight / 2.0;
    TArtCanvas canvas(width, kHeight);
    canvas.Paint(Solid(), Rgb(key));
    // The diamond reaches 5 pixels from the middle, and the rules start after a further gap of 8.
    // Their half thickness falls from below 0.85 near the gap to 0.15 at the ends: at width 200,
    // 50 pixels from the middle, it is 0.7 * 0.5 + 0.15 = 0.5. It thus stays within the centre - 1
    // to centre + 1 given with the shape.
    const TShape diamond = Polygon({{middle - kDiamond, centre}, {middle, centre - kDiamond}, {middle + kDiamond, centre},
                                    {middle, centre + kDiamond}});
    // Rules on both sides, thinning towards the ends.
    const TShape rules{[=](double x, double y) {
                           const double dx = std::abs(x - middle);
                           return dx > kDiamond + kGap && std::abs(y - centre) <= kThickness * (1 - dx / middle) + 0.15;
                       },
                       0, centre - 1, double(width), centre + 1};
    canvas.Paint(Union({diamond, rules}), Rgb(ink));
    // The ascent of 9 out of 11 rows leaves two rows below the baseline.
    TImageDescription image{width, kHeight, kHeight - 2, 0, canvas.Pixels(0)};
    return image;
}

TImageDescription PlaceholderImage() {
    TImageDescription image{1, 1, 1, 0, {RgbPixel(255, 255, 255)}};
    return image;
}
