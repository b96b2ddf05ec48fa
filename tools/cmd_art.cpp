// leafkit-tool interface-images: draws the reader's built-in pictures, writes
// the source that embeds them and, when asked, each picture as a PNG at its
// size and enlarged.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "graphics/xif3.h"
#include "tools/commands.h"
#include "tools/interfaceart.h"
#include "tools/pngfile.h"

namespace {

constexpr int32_t kZoom = 8;

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path);
}

// A pixel with an opacity as it looks on white; the others have none.
TPixel OnWhite(const TInterfaceArt& art, uint32_t pixel) {
    if (art.Order != TByteOrder::BlueGreenRedAlpha) return pixel;
    const uint32_t alpha = pixel >> 24;
    TPixel shown = 0;
    for (int shift : {0, 8, 16}) {
        const uint32_t channel = (pixel >> shift) & 0xFF;
        shown |= (channel * alpha + 255 * (255 - alpha) + 127) / 255 << shift;
    }
    return shown;
}

void WriteArtPng(const std::string& path, const TInterfaceArt& art, int32_t zoom) {
    TXif image(art.Width * zoom, art.Height * zoom, false);
    for (int32_t y = 0; y < image.Height; ++y)
        for (int32_t x = 0; x < image.Width; ++x) image.SetPixel(x, y, OnWhite(art, art.At(x / zoom, y / zoom)));
    WritePng(path, image.View());
}

}  // namespace

int RunInterfaceImages(TCommandArgs args) {
    const bool withPng = args.size() == 3 && args[1] == "--png";
    if (args.size() != 1 && !withPng) {
        std::fputs("usage: leafkit-tool interface-images OUT.cpp [--png DIR]\n", stderr);
        return kCommandUsage;
    }
    const std::vector<TInterfaceArt> art = DrawInterfaceArt();
    WriteText(args[0], InterfaceArtSource(art));
    if (withPng) {
        std::filesystem::create_directories(args[2]);
        for (const TInterfaceArt& image : art) {
            const std::string base = (std::filesystem::path(args[2]) / image.Name).string();
            WriteArtPng(base + ".png", image, 1);
            WriteArtPng(base + "-x" + std::to_string(kZoom) + ".png", image, kZoom);
        }
    }
    return kCommandDone;
}
