/*
 * Builds both exceptions' message texts at construction, keeping section and problem or size
 * separately so that handlers can rethrow under another section.
 */
#include "base/BookError.h"

TBookError::TBookError(const std::string& where, int64_t offset, const std::string& what)
    : std::runtime_error(where + ": " + what + " at byte " + std::to_string(offset)),
      Section(where),
      ByteOffset(offset),
      Problem(what) {}

TOutOfMemory::TOutOfMemory(const std::string& where, int64_t bytes)
    : Section(where), Wanted(bytes), Message(where + ": out of memory for " + std::to_string(bytes) + " bytes") {}
