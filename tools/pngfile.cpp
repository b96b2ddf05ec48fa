#include "tools/pngfile.h"

#include <libdeflate.h>
#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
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

// Bytes taken before they are written: a page image's buffers are megabytes
// that would otherwise be cleared only to be overwritten.
using TRawBytes = std::unique_ptr<uint8_t[]>;

TRawBytes UninitialisedBytes(size_t size) { return TRawBytes(new uint8_t[size]); }

uint8_t* PutUInt32(uint8_t* at, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) *at++ = uint8_t(value >> shift);
    return at;
}

constexpr size_t kChunkFrameBytes = 12;  // length, type and CRC
constexpr size_t kHeaderBytes = 13;

// A chunk whose data already lies after the room for its length and type:
// fills those in, and the CRC of type and data after the data; returns the
// end of the chunk.
uint8_t* FrameChunk(uint8_t* chunk, const char (&type)[5], size_t size) {
    PutUInt32(chunk, uint32_t(size));
    std::memcpy(chunk + 4, type, 4);
    return PutUInt32(chunk + 8 + size, uint32_t(libdeflate_crc32(0, chunk + 4, size + 4)));
}

uint8_t* PutImageHeader(uint8_t* chunk, int32_t width, int32_t height, uint8_t colour) {
    uint8_t* data = PutUInt32(PutUInt32(chunk + 8, uint32_t(width)), uint32_t(height));
    const uint8_t rest[] = {kBitDepth, colour, 0, 0, 0};  // deflate, adaptive filters, no interlace
    std::memcpy(data, rest, sizeof rest);
    return FrameChunk(chunk, "IHDR", kHeaderBytes);
}

// The zlib stream of raw as an IDAT chunk at chunk, with room for at most
// bound bytes of it; returns the end of the chunk.
uint8_t* PutPixelData(uint8_t* chunk, const uint8_t* raw, size_t rawSize, libdeflate_compressor* compressor,
                      size_t bound) {
    const size_t size = libdeflate_zlib_compress(compressor, raw, rawSize, chunk + 8, bound);
    return FrameChunk(chunk, "IDAT", size);
}

void WriteFile(const std::string& path, const uint8_t* bytes, size_t size) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) throw std::runtime_error(path + ": " + std::strerror(errno));
    const bool written = std::fwrite(bytes, 1, size, out) == size;
    const int error = errno;
    if (std::fclose(out) != 0 || !written) {
        const std::string reason = std::strerror(written ? errno : error);
        std::remove(path.c_str());
        throw std::runtime_error(path + ": " + reason);
    }
}

// raw: rawSize bytes, each row its filter byte, then its pixels. The file is
// put together in one buffer, the compressor writing straight into its IDAT.
void WriteImage(const std::string& path, int32_t width, int32_t height, uint8_t colour, const uint8_t* raw,
                size_t rawSize) {
    std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> compressor(
        libdeflate_alloc_compressor(kCompressionLevel), libdeflate_free_compressor);
    if (!compressor) throw std::bad_alloc();
    const size_t bound = libdeflate_zlib_compress_bound(compressor.get(), rawSize);
    const size_t most = sizeof kSignature + 3 * kChunkFrameBytes + kHeaderBytes + bound;
    const TRawBytes file = UninitialisedBytes(most);
    std::memcpy(file.get(), kSignature, sizeof kSignature);
    uint8_t* end = PutImageHeader(file.get() + sizeof kSignature, width, height, colour);
    end = PutPixelData(end, raw, rawSize, compressor.get(), bound);
    end = FrameChunk(end, "IEND", 0);
    WriteFile(path, file.get(), size_t(end - file.get()));
}

void ExpectImage(const std::string& path, int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) throw std::runtime_error(path + ": no image to write");
}

}  // namespace

void WritePng(const std::string& path, const plat::TPixelView& image) {
    ExpectImage(path, image.Width, image.Height);
    const size_t rowBytes = 1 + size_t(image.Width) * 3;
    const size_t rawSize = rowBytes * size_t(image.Height);
    const TRawBytes raw = UninitialisedBytes(rawSize);
    uint8_t* out = raw.get();
    for (int32_t y = 0; y < image.Height; ++y) {
        *out++ = kNoFilter;
        const uint8_t* in = plat::BottomUpRow(image, y);
        for (int32_t x = 0; x < image.Width; ++x, in += 4) {
            *out++ = in[2];
            *out++ = in[1];
            *out++ = in[0];
        }
    }
    WriteImage(path, image.Width, image.Height, kColourRgb, raw.get(), rawSize);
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
    WriteImage(path, width, height, kColourRgba, raw.data(), raw.size());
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
