// Faces outside the carried families from the system's fonts, through fontconfig.
#include <fontconfig/fontconfig.h>

#include "platform/text/faces.h"
#include "platform/text/text.h"

namespace plat::text {
namespace {

// fontconfig's state, released at exit so that leak checks see none of it.
class TFontconfig {
public:
    TFontconfig() { FcInit(); }
    ~TFontconfig() { FcFini(); }
    TFontconfig(const TFontconfig&) = delete;
    TFontconfig& operator=(const TFontconfig&) = delete;
};

}  // namespace

TFaceSource OtherFace(const TFontSpec& spec) {
    // Created by the first lookup that gets here, so faces found among the carried ones never
    // start fontconfig.
    static TFontconfig fontconfig;
    TFaceSource source;
    FcPattern* pattern = FcPatternCreate();
    // With an empty name no family is added, and the substitutions below supply the families to
    // match.
    if (!spec.Face.empty()) {
        std::string family = Utf8FromWindows1252(spec.Face);
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    }
    // fontconfig has its own weight scale, so the OpenType value is converted: 400 becomes 80 and
    // 700 becomes 200.
    int weight = FcWeightFromOpenType(RequestedWeight(spec));
    FcPatternAddInteger(pattern, FC_WEIGHT, weight);
    FcPatternAddInteger(pattern, FC_SLANT, spec.Italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Both substitutions must come before the match: the configuration's rules first, then
    // defaults for what is still unset.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!found) return source;
    FcChar8* file = nullptr;
    // The string belongs to the found pattern, so it is copied into File before that pattern is
    // destroyed.
    if (FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch) source.File = reinterpret_cast<const char*>(file);
    FcPatternGetInteger(found, FC_INDEX, 0, &source.Index);
    FcPatternDestroy(found);
    return source;
}

}  // namespace plat::text
