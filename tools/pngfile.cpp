#include "tools/pngfile.h"

#include <png.h>

#include <stdexcept>

#include "platform/pixelrows.h"

namespace {

// Top-down RGB rows from bottom-up blue-green-red-x pixels.
std::vector<uint8_t> RgbRows(const plat::TPixelView& image) {
    std::vector<uint8_t> rgb(size_t(image.Width) * size_t(image.Height) * 3);
    uint8_t* out = rgb.data();
    for (int32_t y = 0; y < image.Height; ++y) {
        const uint8_t* in = plat::BottomUpRow(image, y);
        for (int32_t x = 0; x < image.Width; ++x, in += 4) {
            *out++ = in[2];
            *out++ = in[1];
            *out++ = in[0];
        }
    }
    return rgb;
}

void WriteRows(const std::string& path, int32_t width, int32_t height, png_uint_32 format, const uint8_t* rows,
               int32_t channels) {
    if (width <= 0 || height <= 0) throw std::runtime_error(path + ": no image to write");
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(width);
    png.height = png_uint_32(height);
    png.format = format;
    png.flags = PNG_IMAGE_FLAG_FAST;
    if (!png_image_write_to_file(&png, path.c_str(), 0, rows, width * channels, nullptr))
        throw std::runtime_error(path + ": " + png.message);
}

}  // namespace

void WritePng(const std::string& path, const plat::TPixelView& image) {
    WriteRows(path, image.Width, image.Height, PNG_FORMAT_RGB, RgbRows(image).data(), 3);
}

void WritePngRgba(const std::string& path, int32_t width, int32_t height, const std::vector<uint8_t>& rgba) {
    if (rgba.size() != size_t(width) * size_t(height) * 4) throw std::runtime_error(path + ": pixels do not match the size");
    WriteRows(path, width, height, PNG_FORMAT_RGBA, rgba.data(), 4);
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
