// The faces the program carries and the names that reach them.
#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "platform/text/faces.h"

namespace plat::text {
namespace {

constexpr int32_t BoldFromWeight = 550;  // nearer to 700 than to 400 on fontconfig's weight scale

struct TFamily {
    std::string_view Name;  // as compared: lower case, no blanks
    std::string_view Face;  // file name stem of the carried family
};

constexpr std::array Families{
    TFamily{"arial", "LiberationSans"},          TFamily{"liberationsans", "LiberationSans"},
    TFamily{"timesnewroman", "LiberationSerif"}, TFamily{"liberationserif", "LiberationSerif"},
    TFamily{"couriernew", "LiberationMono"},     TFamily{"liberationmono", "LiberationMono"},
};

// A face name as fontconfig compares family names: case and blanks ignored.
std::string ComparableName(std::string_view name) {
    std::string comparable;
    for (char c : name) {
        if (c != ' ') comparable += char(std::tolower(static_cast<unsigned char>(c)));
    }
    return comparable;
}

std::string_view StyleOf(const TFontSpec& spec) {
    if (RequestedWeight(spec) >= BoldFromWeight) return spec.Italic ? "BoldItalic" : "Bold";
    return spec.Italic ? "Italic" : "Regular";
}

std::string CarriedFaceName(const TFontSpec& spec) {
    std::string name = ComparableName(spec.Face);
    for (const TFamily& family : Families) {
        if (family.Name == name) return std::string(family.Face) + "-" + std::string(StyleOf(spec));
    }
    return {};
}

}  // namespace

int32_t RequestedWeight(const TFontSpec& spec) {
    constexpr int32_t Regular = 400, Lightest = 1, Heaviest = 1000;
    return spec.Weight == 0 ? Regular : std::clamp(spec.Weight, Lightest, Heaviest);
}

std::span<const uint8_t> EmbeddedFile(std::string_view name) {
    for (const TEmbeddedFile& file : EmbeddedFiles()) {
        if (file.Name == name) return file.Bytes;
    }
    return {};
}

std::string_view EmbeddedFaceName(const TFontSpec& spec) {
    std::string name = CarriedFaceName(spec);
    for (const TEmbeddedFile& file : EmbeddedFiles()) {
        if (file.Name == name) return file.Name;
    }
    return {};
}

TFaceSource EmbeddedFace(const TFontSpec& spec) {
    TFaceSource source;
    std::string_view name = EmbeddedFaceName(spec);
    if (!name.empty()) source.Bytes = EmbeddedFile(name);
    return source;
}

}  // namespace plat::text
