// Everything the reader does with a book, and with its settings file, for the
// fuzz targets and for the regression tests that replay what they found: any
// input is accepted, a book the reader refuses ends the run quietly, and only
// a real fault (a crash, a sanitizer report, an exception the reader would not
// have caught) shows.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// Opens the book in the real reader window on the headless platform, from
// memory, with its pages only (no box waits for input, no setting is read or
// written), and visits every page: decoded, rendered over the background with
// its page numbers, its linked items entered into the hit map. The links the
// page shows are followed (and Back taken) as a click would.
void ExerciseReader(std::vector<uint8_t> book);

// The decoders without checksums in their way: the first byte chooses a
// section, the rest is that section's decompressed content, which is
// compressed into a small book whose other sections are fixed and whose pages
// use what the section defines; that book then goes through ExerciseReader.
//   0: a page-content record (page 0 of the book)
//   1: an image stream's sizes and pixels (picture 0, also the background and a glyph)
//   2: a styles block (the book's pages use styles 5 to 12)
//   3: an anchors block (the pages refer to anchors 0 to 3 and link to their names)
enum class TDecodedSection : uint8_t { PageRecord, ImageStream, StylesBlock, AnchorsBlock };
inline constexpr int kDecodedSections = 4;

void ExerciseDecoder(std::span<const uint8_t> input);

// The project's bzip2 decoder against the bzip2 library: the input taken as a
// bzip2 stream, the input compressed, and that compression with one byte
// changed. True when every public call gave the library's bytes or error and
// the decoder alone gave the library's bytes or refused (never a stream the
// library wrote).
bool ExerciseBzip2Decoder(std::span<const uint8_t> input);
// The book ExerciseDecoder builds for an input.
std::vector<uint8_t> DecoderBook(TDecodedSection section, std::span<const uint8_t> content);

// The settings file's parser on bytes of any origin (a store damaged on disk,
// another program's file under the same name). Whether what it accepted is a
// store the reader can use: formatted, it parses back to the same store, and
// every value is read back by its section's path and its name.
bool ExerciseSettingsStore(std::span<const uint8_t> file);
