// Faces read from their files as FreeType asks for their parts. A face opened
// from memory or by FreeType from a file is mapped: every page of it FreeType
// touched stays resident, with the pages the kernel maps in around each one,
// about a megabyte for the few faces a book uses. Read through pread instead,
// only the tables FreeType keeps and the glyphs being loaded are copied into
// its buffers, and the file's pages stay in the shared page cache.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <memory>

#include "platform/text/faces.h"

namespace plat::text {

class TFaceFile;

// The file a face's stream reads; owned beside the face, closed after it.
struct TFaceFileDeleter {
    void operator()(TFaceFile* file) const;
};
using TFaceFilePtr = std::unique_ptr<TFaceFile, TFaceFileDeleter>;

// Opens the face from its file: a face file as named, or the part of the
// program's own file that a face carried in the program was mapped from.
// Nothing (and no face) when the face cannot be read that way; the caller
// then opens it as before.
TFaceFilePtr OpenFaceFile(const TFaceSource& source);

// The stream FreeType reads the file through.
FT_Stream FaceStream(TFaceFile& file);

// FT_Open_Face on the file's stream; the file must outlive the face.
FT_Error OpenStreamedFace(FT_Library library, TFaceFile& file, int index, FT_Face* face);

}  // namespace plat::text
