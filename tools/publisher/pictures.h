// The book's images: pictures read from PNG files (through libpng) and scaled
// to fit, the page-number digits drawn in the book's number style, and the
// rule between sections.
#pragma once

#include <cstdint>
#include <filesystem>

#include "platform/platform.h"
#include "tools/bookwriter.h"

// A TPixel from red, green and blue.
constexpr uint32_t RgbPixel(int r, int g, int b) { return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }
// The colour a fraction t of the way from a to b.
uint32_t MixPixels(uint32_t a, uint32_t b, double t);

struct TLoadedPicture {
    TImageDescription Image;  // Ascent: the whole height, so the picture sits on the baseline
    // Some pixels were transparent: they hold the glyph key colour, and the
    // picture must be drawn as a glyph image to leave them out.
    bool Transparent = false;
};

// Reads a PNG, scaled down (averaging) to fit maxWidth x maxHeight. Pixels
// that are partly transparent are mixed over the key colour; fully transparent
// ones become the key colour itself, and opaque pixels that happen to equal it
// are nudged so they still show. A file that cannot be read raises
// std::runtime_error naming it and why.
TLoadedPicture LoadPicture(const std::filesystem::path& file, int32_t maxWidth, int32_t maxHeight, uint32_t key);

// The colour of an image on average: the paper's colour of a background tile.
uint32_t AverageColour(const TImageDescription& image);

// One digit drawn with the text layer in the colour (Windows value) on the
// key colour; its ascent is the font's.
TImageDescription DigitImage(plat::TFontId font, char digit, int32_t colour, uint32_t key);

// A rule: a fine line with a diamond in the middle, ink on the key colour.
TImageDescription RuleImage(int32_t width, uint32_t ink, uint32_t key);

// One pixel: the image at index 0, which an item never shows (the reader draws
// an item of code 0 at the page's corner).
TImageDescription PlaceholderImage();
