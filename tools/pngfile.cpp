#include "tools/pngfile.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "platform/pixelrows.h"

namespace {

// zlib's fastest level: a page image comes out a tenth to a third larger than
// at libpng's own fast setting and is written in markedly less time; the
// pixels read back the same at any level.
constexpr int kCompressionLevel = 1;
constexpr size_t kMessageBytes = 256;

struct TPngFailure {
    char Message[kMessageBytes] = {};
};

// libpng's failures come here and leave by its long jump back into Encode.
[[noreturn]] void OnPngError(png_structp png, png_const_charp message) {
    auto* failure = static_cast<TPngFailure*>(png_get_error_ptr(png));
    std::snprintf(failure->Message, kMessageBytes, "%s", message);
    png_longjmp(png, 1);
}

void IgnorePngWarning(png_structp, png_const_charp) {}

// Rows top-down, each width pixels of blue, green, red and a byte left out
// (bgrx) or of red, green, blue and alpha. libpng leaves by a long jump on a
// failure, so nothing here has a destructor.
bool Encode(std::FILE* file, png_uint_32 width, png_uint_32 height, bool bgrx, const uint8_t* const* rows,
            TPngFailure& failure) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, OnPngError, IgnorePngWarning);
    if (!png) {
        std::snprintf(failure.Message, kMessageBytes, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        if (!info) std::snprintf(failure.Message, kMessageBytes, "out of memory");
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, bgrx ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, kCompressionLevel);
    png_write_info(png, info);
    if (bgrx) {
        png_set_bgr(png);
        png_set_filler(png, 0, PNG_FILLER_AFTER);
    }
    png_write_image(png, const_cast<png_bytepp>(rows));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// A file that could not be written whole is removed.
void WriteRows(const std::string& path, int32_t width, int32_t height, bool bgrx, const std::vector<const uint8_t*>& rows) {
    if (width <= 0 || height <= 0) throw std::runtime_error(path + ": no image to write");
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) throw std::runtime_error(path + ": " + std::strerror(errno));
    TPngFailure failure;
    bool written = Encode(file, png_uint_32(width), png_uint_32(height), bgrx, rows.data(), failure);
    if (std::fclose(file) != 0 && written) {
        written = false;
        std::snprintf(failure.Message, kMessageBytes, "%s", std::strerror(errno));
    }
    if (!written) {
        std::remove(path.c_str());
        throw std::runtime_error(path + ": " + failure.Message);
    }
}

}  // namespace

void WritePng(const std::string& path, const plat::TPixelView& image) {
    std::vector<const uint8_t*> rows(size_t(std::max(image.Height, 0)));
    for (int32_t y = 0; y < image.Height; ++y) rows[size_t(y)] = plat::BottomUpRow(image, y);
    WriteRows(path, image.Width, image.Height, true, rows);
}

void WritePngRgba(const std::string& path, int32_t width, int32_t height, const std::vector<uint8_t>& rgba) {
    if (rgba.size() != size_t(width) * size_t(height) * 4) throw std::runtime_error(path + ": pixels do not match the size");
    std::vector<const uint8_t*> rows;
    if (width > 0)
        for (int32_t y = 0; y < height; ++y) rows.push_back(rgba.data() + size_t(y) * size_t(width) * 4);
    WriteRows(path, width, height, false, rows);
}

TPngImage ReadPng(const std::string& path) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) throw std::runtime_error(path + ": " + png.message);
    png.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr)) {
        png_image_free(&png);
        throw std::runtime_error(path + ": " + png.message);
    }
    TPngImage image{int32_t(png.width), int32_t(png.height), {}};
    image.Pixels.resize(size_t(png.width) * png.height);
    for (size_t i = 0; i < image.Pixels.size(); ++i)
        image.Pixels[i] = uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
    return image;
}
