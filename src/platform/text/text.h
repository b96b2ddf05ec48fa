// Fonts and text in 32-bit pixel buffers, shared by every backend so that
// headless pictures equal what a window shows. Fonts are matched through
// fontconfig and rendered by FreeType with the cell metrics of the Windows
// text services: ascent and descent from the font's Windows ascent/descent,
// advances from the rounded linear advance of each character.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace plat::text {

TFontId CreateFont(const TFontSpec& spec);
void DeleteFont(TFontId font);
// Font 0 and unknown fonts stand for a stock font, as a context without a
// selected font still draws text.
TFontMetrics Metrics(TFontId font);
int32_t Width(TFontId font, std::string_view text);
// Draws the text with the top-left of its cell at (x, y): coverage blended
// over the existing pixels in the colour (Windows value, red in the low byte).
void Draw(const TPixelView& target, TFontId font, int32_t x, int32_t y, std::string_view text, uint32_t colour);

// Windows-1252 byte to its Unicode code point.
uint32_t UnicodeFromWindows1252(uint8_t byte);
// Windows-1252 to UTF-8 (captions, face names).
std::string Utf8FromWindows1252(std::string_view text);
// Unicode code point to its Windows-1252 byte; false when it has none.
bool Windows1252FromUnicode(uint32_t codePoint, uint8_t& byte);

// Rendered glyphs are cached per font and character; tests switch the cache
// off to compare the cached path with fresh rendering.
void SetGlyphCacheEnabled(bool enabled);
void ClearGlyphCache();

}  // namespace plat::text
