// The Linux text layer (plat::SystemTextLayer), shared by both Linux backends
// so that headless pictures equal what a window shows: faces the program
// carries or finds (faces.h) rendered by FreeType with the cell metrics of the Windows
// text services (ascent and descent from the font's Windows ascent/descent,
// advances from the rounded linear advance of each character). Also the
// Windows-1252 conversions the Linux backends and tools need.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace plat::text {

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
