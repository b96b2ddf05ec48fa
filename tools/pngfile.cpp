#include "tools/pngfile.h"

#include <libdeflate.h>
#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>
#include <stdexcept>

#include "platform/pixelrows.h"

namespace {

// libdeflate's fastest level: a page image comes out about as small as at
// zlib's fastest and is compressed in half the time or less; the pixels read
// back the same at any level.
constexpr int kCompressionLevel = 1;
constexpr uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint8_t kBitDepth = 8;
constexpr uint8_t kColourRgb = 2;
constexpr uint8_t kColourRgba = 6;
constexpr uint8_t kNoFilter = 0;

void PutUInt32(std::vector<uint8_t>& bytes, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(uint8_t(value >> shift));
}

// A chunk: length, type, data and the CRC of type and data.
void PutChunk(std::vector<uint8_t>& file, const char (&type)[5], const uint8_t* data, size_t size) {
    PutUInt32(file, uint32_t(size));
    const size_t typeAt = file.size();
    file.insert(file.end(), type, type + 4);
    file.insert(file.end(), data, data + size);
    PutUInt32(file, uint32_t(libdeflate_crc32(0, file.data() + typeAt, size + 4)));
}

std::vector<uint8_t> ImageHeader(int32_t width, int32_t height, uint8_t colour) {
    std::vector<uint8_t> header;
    PutUInt32(header, uint32_t(width));
    PutUInt32(header, uint32_t(height));
    header.insert(header.end(), {kBitDepth, colour, 0, 0, 0});  // deflate, adaptive filters, no interlace
    return header;
}

std::vector<uint8_t> ZlibStream(const std::vector<uint8_t>& raw) {
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(kCompressionLevel);
    if (!compressor) throw std::bad_alloc();
    std::vector<uint8_t> compressed(libdeflate_zlib_compress_bound(compressor, raw.size()));
    const size_t size = libdeflate_zlib_compress(compressor, raw.data(), raw.size(), compressed.data(), compressed.size());
    libdeflate_free_compressor(compressor);
    compressed.resize(size);
    return compressed;
}

// raw: each row its filter byte, then its pixels.
void WriteImage(const std::string& path, int32_t width, int32_t height, uint8_t colour, const std::vector<uint8_t>& raw) {
    std::vector<uint8_t> file(std::begin(kSignature), std::end(kSignature));
    const std::vector<uint8_t> header = ImageHeader(width, height, colour);
    PutChunk(file, "IHDR", header.data(), header.size());
    const std::vector<uint8_t> pixels = ZlibStream(raw);
    PutChunk(file, "IDAT", pixels.data(), pixels.size());
    PutChunk(file, "IEND", nullptr, 0);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) throw std::runtime_error(path + ": " + std::strerror(errno));
    const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    const int error = errno;
    if (std::fclose(out) != 0 || !written) {
        const std::string reason = std::strerror(written ? errno : error);
        std::remove(path.c_str());
        throw std::runtime_error(path + ": " + reason);
    }
}

void ExpectImage(const std::string& path, int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) throw std::runtime_error(path + ": no image to write");
}

}  // namespace

void WritePng(const std::string& path, const plat::TPixelView& image) {
    ExpectImage(path, image.Width, image.Height);
    const size_t rowBytes = 1 + size_t(image.Width) * 3;
    std::vector<uint8_t> raw(rowBytes * size_t(image.Height));
    uint8_t* out = raw.data();
    for (int32_t y = 0; y < image.Height; ++y) {
        *out++ = kNoFilter;
        const uint8_t* in = plat::BottomUpRow(image, y);
        for (int32_t x = 0; x < image.Width; ++x, in += 4) {
            *out++ = in[2];
            *out++ = in[1];
            *out++ = in[0];
        }
    }
    WriteImage(path, image.Width, image.Height, kColourRgb, raw);
}

void WritePngRgba(const std::string& path, int32_t width, int32_t height, const std::vector<uint8_t>& rgba) {
    if (rgba.size() != size_t(width) * size_t(height) * 4) throw std::runtime_error(path + ": pixels do not match the size");
    ExpectImage(path, width, height);
    const size_t pixelBytes = size_t(width) * 4;
    std::vector<uint8_t> raw;
    raw.reserve((1 + pixelBytes) * size_t(height));
    for (size_t y = 0; y < size_t(height); ++y) {
        raw.push_back(kNoFilter);
        raw.insert(raw.end(), rgba.begin() + long(y * pixelBytes), rgba.begin() + long((y + 1) * pixelBytes));
    }
    WriteImage(path, width, height, kColourRgba, raw);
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
