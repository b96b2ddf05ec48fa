// The portable build uses no system fonts: a name outside the carried
// families gets Liberation Sans, as Windows gives such a name its default face.
#include "platform/text/faces.h"

namespace plat::text {

TFaceSource OtherFace(const TFontSpec& spec) {
    TFontSpec sans = spec;
    sans.Face = "Liberation Sans";
    return EmbeddedFace(sans);
}

}  // namespace plat::text
