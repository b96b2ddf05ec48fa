// The book's character set: UTF-8 source text becomes the Windows-1252 bytes
// that items and header texts hold.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Converts UTF-8 to Windows-1252. Spaces of every width become plain spaces,
// zero-width characters and soft hyphens vanish, and the en dash becomes a
// hyphen: its code is the one the reader gives no width and never draws.
// Invalid UTF-8, control characters and characters outside the set raise
// TSourceError for the given source line.
std::string BookText(std::string_view utf8, int32_t line);
