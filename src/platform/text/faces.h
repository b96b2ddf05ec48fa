// Where the text layer's typefaces come from. The program carries the faces a
// book's styles name most (the Windows core faces Arial, Times New Roman and
// Courier New as their metric-compatible Liberation faces, and those by their
// own names), so pages measure and look the same on any machine. Other names
// go to the system's fonts, or to Liberation Sans in a build that does not use
// them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace plat::text {

// A face's bytes: a file, or bytes inside the program.
struct TFaceSource {
    std::string File;                  // empty for a face in memory
    std::span<const uint8_t> Bytes{};  // the face in memory
    int Index = 0;                     // face index in a collection
    bool Found() const { return !File.empty() || !Bytes.empty(); }
};

// A file carried in the program: a face ("LiberationSans-BoldItalic") or the
// faces' licence ("LICENSE").
struct TEmbeddedFile {
    std::string_view Name;
    std::span<const uint8_t> Bytes;
};

// Every file carried in the program (defined by the build, which embeds them).
std::span<const TEmbeddedFile> EmbeddedFiles();

// The bytes of the carried file of that name; empty when there is none.
std::span<const uint8_t> EmbeddedFile(std::string_view name);

// The carried face for the font's name, weight and slant, or nothing when the
// name is not one of the carried families. Names compare as fontconfig
// compares family names (case and blanks ignored); weight 550 and above takes
// the bold face, as fontconfig's nearest-weight match does.
TFaceSource EmbeddedFace(const TFontSpec& spec);

// The name of the carried face EmbeddedFace picks ("" when none): for tests
// and the tools.
std::string_view EmbeddedFaceName(const TFontSpec& spec);

// The weight a spec asks for on the OpenType scale: 0 is regular (400), the
// rest is held to 1..1000.
int32_t RequestedWeight(const TFontSpec& spec);

// The face for a name outside the carried families, an empty name included.
TFaceSource OtherFace(const TFontSpec& spec);

// The carried face, else the other face.
inline TFaceSource FindFace(const TFontSpec& spec) {
    TFaceSource embedded = EmbeddedFace(spec);
    return embedded.Found() ? embedded : OtherFace(spec);
}

}  // namespace plat::text
