/*
 * Checks 32-bit pixel images and the routines around them: run fills and copies, blending,
 * zooming, mirroring, triangles, outlines and loading from a bzip2 stream. A typical test numbers
 * the pixels, runs one operation and reads the result back through GetPixel, so expectations count
 * rows from the top although the buffer holds the bottom row first. Two slow models,
 * ReferenceBlend and ExpectedCopy, work out pixel by pixel what the blends and the clipped copies
 * must give. The stream tests build their input with ImageStream, or with RawImageStream when the
 * header must disagree with the block.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "base/BZip2.h"
#include "base/BookError.h"
#include "graphics/ViewAsm.h"
#include "graphics/xif3.h"
#include "graphics/xifzoom.h"
#include "graphics/image_streams.h"

namespace {

constexpr TPixel kWhite = 0xFFFFFF;

// Every pixel a different value, with a fourth byte.
void Number(TXif& image, TPixel base) {
    // The values stay distinct only while the width is at most 1000: pixel (2, 1) gets base +
    // 1002, which in a wider image would also be the value of (1002, 0).
    for (int32_t y = 0; y < image.Height; ++y)
        for (int32_t x = 0; x < image.Width; ++x) image.SetPixel(x, y, base + TPixel(y) * 1000 + TPixel(x));
}

// Lists the pixels row by row from the top, so pixel (x, y) is at index y * Width + x whatever the
// order of rows in the buffer.
std::vector<TPixel> PixelsOf(const TXif& image) {
    std::vector<TPixel> pixels;
    for (int32_t y = 0; y < image.Height; ++y)
        for (int32_t x = 0; x < image.Width; ++x) pixels.push_back(image.GetPixel(x, y));
    return pixels;
}

// The blend of one pixel, byte by byte as the format defines it.
TPixel ReferenceBlend(TPixel s, TPixel d, uint32_t a) {
    // The fourth byte takes no part in the blend; the destination keeps its own.
    TPixel result = d & 0xFF000000;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t db = (d >> shift) & 0xFF, sb = (s >> shift) & 0xFF;
        // The two products are divided separately and each loses its fraction, so white on white
        // at 128 gives 127 + 127 = 254, not 255. A single division of the sum would give other
        // bits. The sum stays within a byte, so nothing carries into the next colour.
        result |= (db * a / 256 + sb * (256 - a) / 256) << shift;
    }
    return result;
}

TEST(PixelImage, PixelZeroZeroIsInTheLastBufferRowAndNextRowMovesDown) {
    TXif image(3, 4, false);
    Number(image, 0);
    EXPECT_EQ(image.Stride, 12);
    image.SetPixel(0, 0, 0x11223344);
    // Four rows are stored bottom up, so row 0 begins three strides into the buffer.
    const uint8_t* lastRow = image.Pixels + 3 * image.Stride;
    EXPECT_EQ(lastRow[0], 0x44);  // blue first
    EXPECT_EQ(lastRow[2], 0x22);
    EXPECT_EQ(lastRow[3], 0x11);
    image.SetCursor(2, 1);
    image.NextRow();
    // Row 1 is buffer row 2, and one row down on the screen is one stride back in memory, to
    // buffer row 1. The 8 is column 2 at four bytes a pixel.
    EXPECT_EQ(image.Cursor, image.Pixels + 1 * image.Stride + 8);
    TPixel atCursor;
    std::memcpy(&atCursor, image.Cursor, 4);
    EXPECT_EQ(atCursor, image.GetPixel(2, 2));
}

TEST(PixelImage, DeviceBackedImageDrawsTextIntoItsOwnPixels) {
    TXif image(7, 5, true);
    ASSERT_TRUE(image.HasDC());
    // The context must draw into the image's own buffer, not into a copy; otherwise text drawn
    // through DC would not show up in GetPixel.
    EXPECT_EQ(plat::ContextPixels(*image.DC).Pixels, image.Pixels);
    EXPECT_EQ(plat::ContextPixels(*image.DC).Width, 7);
    EXPECT_EQ(plat::ContextPixels(*image.DC).Height, 5);
    EXPECT_FALSE(TXif(7, 5, false).HasDC());
}

TEST(PixelImage, DrawToDCTransfersTheWholeImage) {
    TXif image(3, 2, false), target(6, 4, true);
    // The base keeps every source pixel nonzero, so even pixel (0, 0) differs from the cleared
    // target.
    Number(image, 0x00010000);
    target.Clear(0);
    image.DrawToDC(*target.DC, 2, 1);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x) {
            const bool inside = x >= 2 && x < 5 && y >= 1 && y < 3;
            EXPECT_EQ(target.GetPixel(x, y), inside ? image.GetPixel(x - 2, y - 1) : 0u) << x << "," << y;
        }
}

TEST(PixelImage, CopyClipsAtTheRightEdge) {
    TXif source(10, 2, false), destination(10, 2, false);
    source.Clear(kWhite);
    destination.Clear(0);
    // Ten columns are asked for from column 7 on, but only 7, 8 and 9 exist. Unclipped, the other
    // seven would run on into the memory of a neighbouring row.
    source.CopyRect(destination, 7, 0, 10, 1, 0, 0);
    for (int32_t x = 0; x < 10; ++x) EXPECT_EQ(destination.GetPixel(x, 0), x >= 7 ? kWhite : 0) << x;
    for (int32_t x = 0; x < 10; ++x) EXPECT_EQ(destination.GetPixel(x, 1), 0u);
    destination.Clear(0);
    // A start exactly at the width leaves no column to draw.
    source.CopyRect(destination, 10, 0, 10, 1, 0, 0);
    EXPECT_EQ(PixelsOf(destination), std::vector<TPixel>(20, 0));
}

// One blend of grey on grey; Transparency is the weight of the destination, so a higher value
// shows less of the source.
struct TBlendCase {
    uint8_t Destination, Source, Transparency, Expected;
};

TEST(PixelImage, BlendWeighsTheDestinationByTheTransparency) {
    // By the formula: 255 * 128 / 256 = 127; 255 * 30 / 256 = 29; and 200 * 30 / 256 + 100 * 226 /
    // 256 = 23 + 88 = 111.
    for (const TBlendCase& c : {TBlendCase{0, 255, 128, 127}, TBlendCase{255, 0, 30, 29},
                                TBlendCase{200, 100, 30, 111}}) {
        TXif source(1, 1, false), destination(1, 1, false);
        // The multiplication repeats the grey in all three colour bytes. The different fourth
        // bytes, 01 and AB, show whose is kept.
        source.SetPixel(0, 0, 0x01000000u | c.Source * 0x010101u);
        destination.SetPixel(0, 0, 0xAB000000u | c.Destination * 0x010101u);
        source.BlendOnto(destination, 0, 0, 0x00123456, c.Transparency);
        EXPECT_EQ(destination.GetPixel(0, 0), 0xAB000000u | c.Expected * 0x010101u)
            << int(c.Destination) << " " << int(c.Source) << " " << int(c.Transparency);
    }
}

TEST(PixelImage, BlendAtTheEndsOfTheTransparencyRange) {
    TXif source(6, 5, false), destination(6, 5, false), keyed(6, 5, false);
    Number(source, 0x02000000);
    // The rectangle takes source columns 0 to 3, so the key pixel at (1, 1) lies inside it and the
    // one at (4, 3) outside.
    source.SetPixel(1, 1, kWhite);
    source.SetPixel(4, 3, kWhite);
    Number(destination, 0x05050505);
    Number(keyed, 0x05050505);
    const auto before = PixelsOf(destination);

    // At 255 the destination must stay exactly as it was. The formula alone would not do that: a
    // byte of 5 would become 5 * 255 / 256 = 4, so BlendRect has to treat this end apart from
    // BlendRun, which follows the formula here too.
    source.BlendRect(destination, 1, 0, 4, 5, 0, 0, kWhite, 255);
    EXPECT_EQ(PixelsOf(destination), before);

    // At 0 the blend must equal a keyed copy in all four bytes. The formula gives the source
    // colours exactly but would keep the destination's fourth byte, 05, where the copy brings 02.
    source.BlendRect(destination, 1, 0, 4, 5, 0, 0, kWhite, 0);
    source.KeyedCopyRect(keyed, 1, 0, 4, 5, 0, 0, kWhite);
    EXPECT_EQ(PixelsOf(destination), PixelsOf(keyed));
    // Guards against both calls agreeing merely because neither drew anything.
    EXPECT_NE(PixelsOf(destination), before);
}

TEST(PixelImage, KeysCompareAllFourBytes) {
    TXif source(2, 1, false), destination(2, 1, false);
    // Same colour as the key but another fourth byte, so this pixel counts as ordinary and is
    // drawn.
    source.SetPixel(0, 0, 0x01FFFFFF);
    source.SetPixel(1, 0, 0x00FFFFFF);
    destination.Clear(0xAB000000);
    source.KeyedDrawOnto(destination, 0, 0, 0x00FFFFFF);
    EXPECT_EQ(destination.GetPixel(0, 0), 0x01FFFFFFu);  // the fourth byte is copied too
    EXPECT_EQ(destination.GetPixel(1, 0), 0xAB000000u);

    destination.Clear(0xAB000000);
    source.BlendOnto(destination, 0, 0, 0x00FFFFFF, 128);
    EXPECT_EQ(destination.GetPixel(0, 0), 0xAB7F7F7Fu);  // blended, fourth byte kept
    EXPECT_EQ(destination.GetPixel(1, 0), 0xAB000000u);
}

// The vector paths must give the bits of the per-byte formula for every
// transparency, length and alignment, with key pixels mixed in.
TEST(RunRoutines, BlendAndKeyedCopyMatchThePlainFormula) {
    // The fixed seed makes a failure repeat with the same pixels.
    std::mt19937 random(7);
    constexpr TPixel key = 0x00FF00FF;
    std::vector<TPixel> source(64), destination(64), expected(64);
    for (uint32_t a = 0; a < 256; ++a) {
        for (int32_t n = 0; n <= 37; ++n) {
            // Over the 256 transparencies each length meets all four start positions, 0 to 3
            // pixels into the buffer. The run ends at index 39 at the latest, well inside the 64
            // pixels.
            const int32_t offset = (n + int32_t(a)) % 4;
            // About a third of the pixels are the key, so runs mix drawn and skipped pixels in
            // changing patterns.
            for (auto& p : source) p = random() % 3 == 0 ? key : TPixel(random());
            for (auto& p : destination) p = TPixel(random());
            expected = destination;
            for (size_t i = size_t(offset); i < size_t(offset + n); ++i)
                if (source[i] != key) expected[i] = ReferenceBlend(source[i], destination[i], a);
            BlendRun(source.data() + offset, destination.data() + offset, n, uint8_t(a), key);
            // Whole buffers are compared, not just the run, so a write before or after it fails as
            // well.
            ASSERT_EQ(destination, expected) << "a " << a << " n " << n;

            // The keyed copy goes over the blended result, so expected carries on from there: key
            // positions keep their value and the others now take the source with its fourth byte.
            for (size_t i = size_t(offset); i < size_t(offset + n); ++i)
                if (source[i] != key) expected[i] = source[i];
            KeyedCopyRun(source.data() + offset, destination.data() + offset, n, key);
            ASSERT_EQ(destination, expected) << "keyed n " << n;
        }
    }
}

TEST(RunRoutines, FillAndCopyCoverExactlyTheirRun) {
    for (int32_t n : {1, 3, 8, 9, 255, 256, 1001}) {
        // Four spare pixels of value 9 surround the run and show any write beyond its ends.
        std::vector<TPixel> run(size_t(n) + 4, 9), source(size_t(n) + 4);
        // The multiplier is odd, so the products differ in their low 32 bits for every index here,
        // and a copy shifted by a pixel cannot pass.
        for (size_t i = 0; i < source.size(); ++i) source[i] = TPixel(i * 2654435761u);
        FillRun(0x00ABCDEF, run.data() + 1, n);
        const auto end = size_t(n);
        for (size_t i = 0; i < end + 4; ++i) ASSERT_EQ(run[i], i >= 1 && i <= end ? 0x00ABCDEFu : 9u) << n << " " << i;
        // Source and destination start at different offsets, so the pixel at run index i comes
        // from source index i - 1. The copy ends at index n + 1, which leaves n + 2 untouched.
        CopyRun(source.data() + 1, run.data() + 2, n);
        for (size_t i = 2; i < end + 2; ++i) ASSERT_EQ(run[i], source[i - 1]) << n;
        EXPECT_EQ(run[end + 2], 9u);
    }
}

TEST(RunRoutines, CountsOfZeroOrLessDoNothing) {
    std::vector<TPixel> source(4, 1), destination(4, 9);
    // A negative count taken as unsigned would be a huge length, so the routines must test the
    // sign before using it.
    for (int32_t n : {0, -1, INT_MIN}) {
        FillRun(5, destination.data(), n);
        CopyRun(source.data(), destination.data(), n);
        // The key is 0 while the source holds 1, so no pixel is skipped as a key and a copy that
        // ran would show.
        KeyedCopyRun(source.data(), destination.data(), n, 0);
        BlendRun(source.data(), destination.data(), n, 100, 0);
        ReverseRun(destination.data(), n);
    }
    EXPECT_EQ(destination, std::vector<TPixel>(4, 9));
}

TEST(RunRoutines, ReverseSwapsAroundTheMiddle) {
    std::vector<TPixel> odd{1, 2, 3, 4, 5}, even{1, 2, 3, 4};
    ReverseRun(odd.data(), 5);
    ReverseRun(even.data(), 4);
    EXPECT_EQ(odd, (std::vector<TPixel>{5, 4, 3, 2, 1}));
    EXPECT_EQ(even, (std::vector<TPixel>{4, 3, 2, 1}));
}

TEST(Zoom, DoublingMakesBlocks) {
    TXif source(2, 2, false);
    Number(source, 0);
    // Each source pixel becomes a block of two by two, hence the halved coordinates below.
    const auto zoomed = ZoomImage(source, 4, 4);
    ASSERT_EQ(zoomed->Width, 4);
    ASSERT_EQ(zoomed->Height, 4);
    EXPECT_FALSE(zoomed->HasDC());
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(zoomed->GetPixel(x, y), source.GetPixel(x / 2, y / 2));
}

TEST(Zoom, ThreeColumnsToTwoSampleTheFirstTwo) {
    TXif source(3, 1, false);
    Number(source, 0);
    const auto zoomed = ZoomImage(source, 2, 1);
    EXPECT_EQ(zoomed->GetPixel(0, 0), source.GetPixel(0, 0));
    // The step is 3 * 65536 / 2 = 98304, one and a half columns in 16-bit fixed point. Column 1
    // samples at 1.5, rounded down to 1, and source column 2 is not used.
    EXPECT_EQ(zoomed->GetPixel(1, 0), source.GetPixel(1, 0));  // 98304 >> 16 = 1
}

TEST(Zoom, SizeZeroGivesAnEmptyImage) {
    TXif source(3, 3, false);
    Number(source, 0);
    for (auto [w, h] : {std::pair{0, 5}, std::pair{5, 0}, std::pair{0, 0}, std::pair{-3, 2}}) {
        const auto zoomed = ZoomImage(source, w, h);
        // Only the product is checked, since one side may keep its size. A negative width must
        // count as nothing: kept as -3 it would give -6.
        EXPECT_EQ(int64_t(zoomed->Width) * zoomed->Height, 0);
    }
    // An empty source has no pixel to sample, yet the result has the size asked for and is filled
    // with zero.
    const auto fromEmpty = ZoomImage(TXif(0, 0, false), 3, 2);
    EXPECT_EQ(PixelsOf(*fromEmpty), std::vector<TPixel>(6, 0));
}

TEST(Mirror, FlipsEveryRow) {
    TXif narrow(1, 3, false);
    Number(narrow, 0);
    const auto before = PixelsOf(narrow);
    narrow.Mirror();
    EXPECT_EQ(PixelsOf(narrow), before);

    TXif wide(4, 2, false);
    Number(wide, 0);
    wide.Mirror();
    // Rows keep their places and only columns turn round: row 1 reads 1003, 1002, 1001, 1000.
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(wide.GetPixel(x, y), TPixel(y) * 1000 + TPixel(3 - x));
}

TEST(FillTriangle, CornerTriangleRows) {
    TXif image(160, 152, false);
    image.Clear(0);
    // The apex is (1, 0) and the base runs from x 1 to 150 at row 149. On row y the right edge is
    // at 1 + y and is itself left out, so row 0 is empty and row 149 ends at x 149.
    FillTriangle(image, 1, 0, 1, 150, 149, 7);
    for (int32_t y = 0; y < 152; ++y)
        for (int32_t x = 0; x < 160; ++x)
            ASSERT_EQ(image.GetPixel(x, y), y <= 149 && x >= 1 && x <= y ? 7u : 0u) << x << "," << y;
}

TEST(FillTriangle, FlatTriangleFillsNothing) {
    TXif image(10, 10, false);
    image.Clear(0);
    // Apex and base share row 3, so there is no height to divide the edge slopes by.
    FillTriangle(image, 2, 3, 0, 9, 3, 7);
    EXPECT_EQ(PixelsOf(image), std::vector<TPixel>(100, 0));
}

TEST(FillTriangle, PartsOutsideTheImageAreCut) {
    TXif image(20, 10, false);
    image.Clear(0);
    // On row 9, 29 of the 50 rows down, the edges are at 10 - 29 = -19 and 10 + 29 = 39, so the
    // whole row is covered.
    FillTriangle(image, 10, -20, -40, 60, 30, 7);  // wider and taller than the image
    for (int32_t x = 0; x < 20; ++x) EXPECT_EQ(image.GetPixel(x, 9), 7u);
    // The base corners are INT_MAX apart, so multiplying that distance by a row number does not
    // fit 32 bits. The next call ends at row INT_MAX, where a 32-bit row counter would overflow on
    // stepping past the last row.
    FillTriangle(image, INT_MIN / 2, 5, INT_MAX / 2, INT_MIN / 2, 8, 3);
    FillTriangle(image, 0, INT_MAX - 5, 10, 10, INT_MAX, 3);
    SUCCEED();  // the sanitizer build checks that nothing was written outside
}

TEST(Outline, SinglePixelAndBorder) {
    TXif image(6, 5, false);
    image.Clear(0);
    image.Outline(2, 2, 2, 2, 1);
    auto expected = std::vector<TPixel>(30, 0);
    // PixelsOf order: row 2 of a six-wide image, column 2.
    expected[2 * 6 + 2] = 1;
    EXPECT_EQ(PixelsOf(image), expected);

    image.Clear(0);
    image.Outline(1, 1, 4, 3, 1);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 6; ++x) {
            const bool inRect = x >= 1 && x <= 4 && y >= 1 && y <= 3;
            const bool border = inRect && (x == 1 || x == 4 || y == 1 || y == 3);
            EXPECT_EQ(image.GetPixel(x, y), border ? 1u : 0u) << x << "," << y;
        }
}

TEST(Outline, ClipsToTheImage) {
    TXif image(6, 5, false);
    image.Clear(0);
    // Left edge and bottom row lie outside and must vanish, not move to the image border. What
    // remains is the top row up to x 3 and the right column from y 1 down.
    image.Outline(-3, 1, 3, 40, 1);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 6; ++x)
            EXPECT_EQ(image.GetPixel(x, y), (x == 3 && y >= 1) || (y == 1 && x <= 3) ? 1u : 0u) << x << "," << y;
    // All four sides lie outside, so nothing is drawn, and (0, 0) still holds the zero the first
    // outline left.
    image.Outline(INT_MIN, INT_MIN, INT_MAX, INT_MAX, 2);
    EXPECT_EQ(image.GetPixel(0, 0), 0u);
}

TEST(PixelAccess, OutsideReadsZeroAndWritesNothing) {
    TXif image(3, 2, false);
    image.Clear(5);
    // Each coordinate needs its own check: by address alone, (-1, 0) would be four bytes before
    // the top row, which is pixel (2, 1) in the bottom-up buffer.
    for (auto [x, y] : {std::pair{-1, 0}, std::pair{0, -1}, std::pair{3, 0}, std::pair{0, 2}, std::pair{INT_MIN, INT_MAX}}) {
        image.SetPixel(x, y, 9);
        EXPECT_EQ(image.GetPixel(x, y), 0u);
    }
    EXPECT_EQ(PixelsOf(image), std::vector<TPixel>(6, 5));
}

// ---- Image streams

std::vector<uint8_t> BufferBytes(int32_t width, int32_t height) {
    std::vector<uint8_t> bytes(size_t(width) * size_t(height) * 4);
    // The pattern repeats only after 256 bytes, so swapped rows or shifted bytes show in these
    // small images.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7 + 1);
    return bytes;
}

TEST(ImageStream, LoadKeepsTheStorageKindAndTakesTheBufferAsItStands) {
    const auto bytes = BufferBytes(3, 2);
    for (bool withDC : {true, false}) {
        TXif image(1, 1, withDC);
        TMemFile file = StreamOf(ImageStream(3, 2, bytes));
        image.LoadFromStream(file);
        // Loading must stop right behind the block, because streams may follow one another in a
        // file.
        EXPECT_EQ(file.Position(), file.Size());
        EXPECT_EQ(image.HasDC(), withDC);
        EXPECT_EQ(image.Width, 3);
        EXPECT_EQ(image.Height, 2);
        // The raw buffer is compared, not GetPixel, since the unpacked bytes go in without turning
        // the rows.
        EXPECT_EQ(std::memcmp(image.Pixels, bytes.data(), bytes.size()), 0);
        if (withDC) {
            // The new size needs a new buffer, and the context must follow it; one left on the 1 x
            // 1 pixels would draw elsewhere.
            EXPECT_EQ(plat::ContextPixels(*image.DC).Pixels, image.Pixels);
            EXPECT_EQ(plat::ContextPixels(*image.DC).Width, 3);
        }
    }
}

TEST(ImageStream, ConsecutiveStreamsLoadInTurn) {
    auto bytes = ImageStream(2, 2, BufferBytes(2, 2));
    const auto second = ImageStream(1, 3, BufferBytes(1, 3));
    bytes.insert(bytes.end(), second.begin(), second.end());
    TMemFile file = StreamOf(bytes);
    TXif image;
    image.LoadFromStream(file);
    EXPECT_EQ(image.Width, 2);
    image.LoadFromStream(file);
    EXPECT_EQ(image.Width, 1);
    EXPECT_EQ(image.Height, 3);
}

TEST(ImageStream, EmptyPictureLoads) {
    // No pixel bytes still pack to a bzip2 stream of some length, so this is valid, unlike a block
    // of length 0, which DamagedStreams lists as an error.
    TMemFile file = StreamOf(ImageStream(0, 4, {}));
    TXif image(2, 2, false);
    image.LoadFromStream(file);
    EXPECT_EQ(image.Width, 0);
    EXPECT_EQ(image.Height, 4);
}

struct TDamagedStream {
    const char* Name;
    std::vector<uint8_t> Bytes;
};

// Each entry breaks one rule of the stream. The sound picture is 4 x 3, or 48 bytes, so a 4 x 4
// header lacks 16 bytes and a 4 x 2 header has 16 too many. The huge sizes aim at overflow: 65536
// * 65536 is 0 in 32 bits, and INT_MAX columns of no rows have a harmless product but an
// impossible row length.
std::vector<TDamagedStream> DamagedStreams() {
    const auto good = ImageStream(4, 3, BufferBytes(4, 3));
    const auto block = Bzip2(BufferBytes(4, 3));
    auto flipped = good;
    // Starting at 20 spares the 12 header bytes and the first 8 of the block, so the damage is met
    // only while unpacking.
    for (size_t i = 20; i < flipped.size(); i += 3) flipped[i] ^= 0x5A;
    return {
        {"too few pixels", ImageStream(4, 4, BufferBytes(4, 3))},
        {"too many pixels", ImageStream(4, 2, BufferBytes(4, 3))},
        {"damaged bzip2", flipped},
        {"not bzip2", RawImageStream(8, 1, 1, {1, 2, 3, 4, 5, 6, 7, 8})},
        {"empty block", RawImageStream(0, 1, 1, {})},
        {"cut block", std::vector<uint8_t>(good.begin(), good.end() - 5)},
        {"block cut short of its length", RawImageStream(int32_t(block.size()) - 6, 4, 3, block)},
        {"cut header", std::vector<uint8_t>(good.begin(), good.begin() + 10)},
        {"negative length", RawImageStream(-1, 4, 3, block)},
        {"negative width", RawImageStream(int32_t(block.size()), -4, 3, block)},
        {"negative height", RawImageStream(int32_t(block.size()), 4, -3, block)},
        {"huge size", RawImageStream(int32_t(block.size()), 65536, 65536, block)},
        {"huge product", RawImageStream(int32_t(block.size()), INT_MAX, INT_MAX, block)},
        {"huge width of no rows", RawImageStream(int32_t(block.size()), INT_MAX, 0, block)},
        {"length past the end", RawImageStream(int32_t(block.size()) + 1, 4, 3, block)},
    };
}

TEST(ImageStream, DamagedStreamsRaiseBookError) {
    for (const auto& stream : DamagedStreams()) {
        TMemFile file = StreamOf(stream.Bytes);
        TXif image(2, 2, true);
        EXPECT_THROW(image.LoadFromStream(file), TBookError) << stream.Name;
    }
}

TEST(ImageStream, ErrorsNameTheStreamAndAnOffsetInsideIt) {
    auto bytes = std::vector<uint8_t>(5, 0);  // the stream starts at byte 5
    const auto stream = RawImageStream(1, -4, 3, {0});
    bytes.insert(bytes.end(), stream.begin(), stream.end());
    TMemFile file = StreamOf(bytes);
    file.Seek(5);
    TXif image;
    try {
        image.LoadFromStream(file);
        FAIL() << "no error";
    } catch (const TBookError& error) {
        EXPECT_EQ(error.Where(), "image stream");
        // The width field follows the 4-byte length, at 5 + 4 = 9. The offset counts from the
        // start of the file, not of the image stream, where it would be 4.
        EXPECT_EQ(error.Offset(), 9);
    }
}

// ---- Positions outside either image

// What a copy must do wherever it lands: each pixel of the rectangle whose
// source and destination both lie inside their images is drawn, nothing else.
std::vector<TPixel> ExpectedCopy(const TXif& source, const TXif& destination, int64_t dx, int64_t dy, int64_t w,
                                 int64_t h, int64_t sx, int64_t sy, const std::function<TPixel(TPixel, TPixel)>& draw) {
    // Reads the destination as it is now, so it must be called before the operation under test
    // draws. The positions are 64-bit because sums such as INT_MAX + c would overflow 32 bits.
    std::vector<TPixel> expected = PixelsOf(destination);
    auto inside = [](const TXif& image, int64_t x, int64_t y) {
        return x >= 0 && y >= 0 && x < image.Width && y < image.Height;
    };
    for (int64_t y = 0; y < destination.Height; ++y)
        for (int64_t x = 0; x < destination.Width; ++x) {
            // Column and row within the rectangle: with dx -2, destination x 0 is column 2 and
            // takes source x sx + 2.
            const int64_t c = x - dx, r = y - dy;
            if (c < 0 || r < 0 || c >= w || r >= h || !inside(source, sx + c, sy + r)) continue;
            auto& pixel = expected[size_t(y * destination.Width + x)];
            // The casts cannot lose anything, as the position was just found to be inside the
            // source.
            pixel = draw(source.GetPixel(int32_t(sx + c), int32_t(sy + r)), pixel);
        }
    return expected;
}

struct TPlacement {
    int32_t Dx, Dy, W, H, Sx, Sy;
};

// For a 5 x 4 source and a 6 x 5 destination. {2, 1, 5, 4, 3, 2} has only source columns 3 to 4
// and rows 2 to 3 left, which land on (2, 1) to (3, 2). {-2, -2, 100, 100, -1, -3} is cut on both
// sides: destination (0, 1) takes source (1, 0). In the INT_MIN and INT_MAX entries, adding a size
// to a position or subtracting two positions can leave the 32-bit range.
const TPlacement kPlacements[] = {
    {0, 0, 5, 4, 0, 0},           {3, 2, 5, 4, 0, 0},        {-2, 1, 5, 4, 0, 0},
    {1, -3, 5, 4, 0, 0},          {0, 0, 5, 4, -2, -1},      {2, 1, 5, 4, 3, 2},
    {-2, -2, 100, 100, -1, -3},   {0, 0, 100, 100, 0, 0},    {6, 0, 5, 4, 0, 0},
    {0, 0, 5, 4, 5, 0},           {0, 0, -3, 4, 0, 0},       {INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0, 0},
    {0, 0, INT_MAX, INT_MAX, INT_MIN, INT_MIN},              {INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX},
    {-1, -1, INT_MAX, INT_MAX, INT_MAX - 1, 0},              {1, 1, INT_MIN, INT_MIN, 0, 0},
    {2, 2, 3, 3, INT_MIN + 1, INT_MAX},
};

// Source and destination are numbered with different fourth bytes, so a pixel tells which image it
// came from. The key has a fourth byte of 0, which Number does not produce with these bases, so
// only the two pixels set here are keys.
class OutsidePositions : public ::testing::TestWithParam<TPlacement> {
protected:
    OutsidePositions() {
        Number(Source, 0x01000000);
        Source.SetPixel(1, 1, kKey);
        Source.SetPixel(3, 2, kKey);
        Number(Destination, 0x02000000);
    }
    static constexpr TPixel kKey = 0x00FF00FF;
    TXif Source{5, 4, false};
    TXif Destination{6, 5, false};
};

TEST_P(OutsidePositions, CopiesDrawOnlyInsideBothImages) {
    const TPlacement p = GetParam();
    const auto copy = [](TPixel s, TPixel) { return s; };
    const auto keyed = [](TPixel s, TPixel d) { return s == kKey ? d : s; };
    // 77 lies between the two ends of the range, so the plain formula applies.
    const auto blend = [](TPixel s, TPixel d) { return s == kKey ? d : ReferenceBlend(s, d, 77); };
    const struct {
        const char* Name;
        std::function<void()> Draw;
        std::function<TPixel(TPixel, TPixel)> Expect;
    } operations[] = {
        {"copy", [&] { Source.CopyRect(Destination, p.Dx, p.Dy, p.W, p.H, p.Sx, p.Sy); }, copy},
        {"keyed", [&] { Source.KeyedCopyRect(Destination, p.Dx, p.Dy, p.W, p.H, p.Sx, p.Sy, kKey); }, keyed},
        {"blend", [&] { Source.BlendRect(Destination, p.Dx, p.Dy, p.W, p.H, p.Sx, p.Sy, kKey, 77); }, blend},
    };
    for (const auto& operation : operations) {
        // The operations share one destination, so it is numbered afresh before each, and the
        // expectation is taken before drawing.
        Number(Destination, 0x02000000);
        const auto expected = ExpectedCopy(Source, Destination, p.Dx, p.Dy, p.W, p.H, p.Sx, p.Sy, operation.Expect);
        operation.Draw();
        EXPECT_EQ(PixelsOf(Destination), expected) << operation.Name;
    }
}

TEST_P(OutsidePositions, GrabTakesOnlyWhatLiesInTheSource) {
    const TPlacement p = GetParam();
    // A grab is a copy the other way round: the rectangle is the whole destination and only Sx and
    // Sy of the placement count. With -2, -1 the source's (0, 0) lands on (2, 1), and pixels
    // without a source keep their value.
    const auto expected = ExpectedCopy(Source, Destination, 0, 0, Destination.Width, Destination.Height, p.Sx, p.Sy,
                                       [](TPixel s, TPixel) { return s; });
    Destination.GrabFrom(Source, p.Sx, p.Sy);
    EXPECT_EQ(PixelsOf(Destination), expected);
}

INSTANTIATE_TEST_SUITE_P(Placements, OutsidePositions, ::testing::ValuesIn(kPlacements));

TEST(FillRect, ClipsToTheImage) {
    // Corners are inclusive, and reversed ones fill nothing. Unlike the fill of T2D, which pulls
    // corners back to the edge, a rectangle wholly outside leaves the image alone: {7, 0, 9, 4}
    // must not touch the last column.
    const struct {
        int32_t X1, Y1, X2, Y2;
    } cases[] = {{1, 1, 2, 3}, {-5, -5, 2, 1}, {4, 3, 40, 40}, {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
                 {3, 1, 2, 1}, {7, 0, 9, 4}, {0, -9, 5, -1}, {INT_MAX, INT_MAX, INT_MIN, INT_MIN}};
    for (const auto& c : cases) {
        TXif image(6, 5, false);
        image.Clear(0);
        image.FillRect(c.X1, c.Y1, c.X2, c.Y2, 3);
        for (int32_t y = 0; y < 5; ++y)
            for (int32_t x = 0; x < 6; ++x) {
                const bool inside = x >= c.X1 && x <= c.X2 && y >= c.Y1 && y <= c.Y2;
                ASSERT_EQ(image.GetPixel(x, y), inside ? 3u : 0u) << c.X1 << "," << c.Y1 << " " << x << "," << y;
            }
    }
}

TEST(Clear, SetsEveryPixel) {
    TXif image(5, 3, false);
    // The value has a fourth byte, which must be stored like the colours.
    image.Clear(0x01020304);
    EXPECT_EQ(PixelsOf(image), std::vector<TPixel>(15, 0x01020304));
}

}  // namespace
