/*
 * Checks the decoded interface pictures and the program icon pixel by pixel, then the decoder
 * itself on small blocks compressed on the spot. The picture tests read shared global images that
 * are loaded once for the suite, so a test that draws into one has to put the pixel back. The icon
 * test loads its own two images. The decoder tests use local images and cover byte order, opacity
 * and refused input.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "base/BookError.h"
#include "graphics/embed.h"
#include "graphics/image_streams.h"

namespace {

// These pictures have an empty fourth byte, so see-through is the whole value 0 and not an
// opacity; a pure black pixel would count as see-through too.
constexpr TPixel kSeeThrough = 0;

struct TExpected {
    const char* Name;
    const TXif* Image;
    int32_t Width, Height;
};

const TExpected kImages[] = {
    {"PrevCornerImage", &PrevCornerImage, 47, 47}, {"NextCornerImage", &NextCornerImage, 47, 47},
    {"CloseImage", &CloseImage, 54, 54},           {"MinimiseImage", &MinimiseImage, 54, 54},
    {"AboutImage", &AboutImage, 104, 53},          {"PrintImage", &PrintImage, 23, 23},
    {"BackImage", &BackImage, 23, 23},             {"BoxImage", &BoxImage, 390, 158},
};

bool Contains(const TXif& image, TPixel value) {
    for (int32_t y = 0; y < image.Height; ++y)
        for (int32_t x = 0; x < image.Width; ++x)
            if (image.GetPixel(x, y) == value) return true;
    return false;
}

class InterfaceImages : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, not before each one, so changes to a picture
    // carry over from test to test.
    static void SetUpTestSuite() { LoadInterfaceImages(); }
};

TEST_F(InterfaceImages, HaveTheirSizesAndAnEmptyFourthByte) {
    EXPECT_TRUE(InterfaceImagesLoaded());
    for (const TExpected& e : kImages) {
        SCOPED_TRACE(e.Name);
        EXPECT_EQ(e.Image->Width, e.Width);
        EXPECT_EQ(e.Image->Height, e.Height);
        EXPECT_EQ(e.Image->HasDC(), e.Image == &BoxImage) << "only the box background is drawn into";
        for (int32_t y = 0; y < e.Height; ++y)
            for (int32_t x = 0; x < e.Width; ++x) ASSERT_EQ(e.Image->GetPixel(x, y) >> 24, 0u) << x << ", " << y;
    }
}

TEST_F(InterfaceImages, OnlyTheCornersLetThePageShowThrough) {
    for (const TExpected& e : kImages) {
        SCOPED_TRACE(e.Name);
        const bool corner = e.Image == &PrevCornerImage || e.Image == &NextCornerImage;
        EXPECT_EQ(Contains(*e.Image, kSeeThrough), corner);
    }
    // The page shows through above the turned-up corner, never at the corner itself.
    EXPECT_EQ(PrevCornerImage.GetPixel(0, 0), kSeeThrough);
    EXPECT_EQ(PrevCornerImage.GetPixel(46, 0), kSeeThrough);
    EXPECT_NE(PrevCornerImage.GetPixel(0, 46), kSeeThrough);
    EXPECT_NE(PrevCornerImage.GetPixel(10, 30), kSeeThrough);
    // The next corner is the previous one mirrored left to right: column 0 must equal column 46,
    // column 1 column 45, and so on.
    for (int32_t y = 0; y < 47; ++y)
        for (int32_t x = 0; x < 47; ++x)
            ASSERT_EQ(NextCornerImage.GetPixel(x, y), PrevCornerImage.GetPixel(46 - x, y)) << x << ", " << y;
}

TEST_F(InterfaceImages, TheBoxBackgroundHasItsFrameColourOnTheUpperRule) {
    // Message boxes read the colour of their button faces from this very pixel, so a changed
    // picture would recolour the buttons.
    EXPECT_EQ(BoxImage.GetPixel(12, 12), 0x00BABABAu);
    for (int32_t y : {11, 12, 13, 144, 145, 146}) {
        EXPECT_EQ(BoxImage.GetPixel(10, y), 0xBABABAu) << y;
        EXPECT_EQ(BoxImage.GetPixel(378, y), 0xBABABAu) << y;
    }
    EXPECT_EQ(BoxImage.GetPixel(0, 0), 0x191919u);
    EXPECT_EQ(BoxImage.GetPixel(389, 157), 0x191919u);
    EXPECT_EQ(BoxImage.GetPixel(200, 90), 0xFFFFFFu) << "the text panel is white";
}

TEST_F(InterfaceImages, LoadingAgainKeepsWhatTheBoxesDrew) {
    // The odd colour stands in for something drawn by a box. Decoding again would bring back
    // white, so its survival shows that a second load leaves the picture alone.
    BoxImage.SetPixel(200, 90, 0x123456);
    LoadInterfaceImages();
    EXPECT_EQ(BoxImage.GetPixel(200, 90), 0x123456u);
    BoxImage.SetPixel(200, 90, 0xFFFFFF);
}

// ---- The program icon

TEST(ProgramIcon, TwoSizesOfABookAndALeafOnAClearGround) {
    LoadProgramIcon();
    for (const TXif* icon : {&ProgramIcon16Image, &ProgramIcon32Image}) {
        const int32_t side = icon->Width;
        SCOPED_TRACE(side);
        EXPECT_EQ(icon->Height, side);
        EXPECT_EQ(icon->GetPixel(0, 0) >> 24, 0u) << "the corners are clear";
        EXPECT_EQ(icon->GetPixel(side - 1, 0) >> 24, 0u);
        int32_t opaque = 0, green = 0, paper = 0;
        for (int32_t y = 0; y < side; ++y)
            for (int32_t x = 0; x < side; ++x) {
                const TPixel p = icon->GetPixel(x, y);
                // Partly transparent pixels are left out, so the counts rest on solid colour and
                // not on blended edges.
                if (p >> 24 != 255) continue;
                ++opaque;
                const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
                if (g > r + 40 && g > b + 40) ++green;
                if (r > 220 && g > 220 && b > 200) ++paper;
            }
        // The limits grow with the area: more than 85 opaque pixels and 12 each of green and paper
        // at side 16, more than 341 and 51 at side 32.
        EXPECT_GT(opaque, side * side / 3) << "the drawing fills the icon";
        EXPECT_GT(green, side * side / 20) << "the leaf";
        EXPECT_GT(paper, side * side / 20) << "the pages";
    }
    EXPECT_EQ(ProgramIcon16Image.Width, 16);
    EXPECT_EQ(ProgramIcon32Image.Width, 32);
}

// ---- Decoding one block

TEmbeddedBlock BlockOf(const std::vector<uint8_t>& compressed) {
    // The block merely points into the vector, so the vector has to outlive it; callers keep
    // theirs in a named variable.
    return {compressed.data(), int32_t(compressed.size())};
}

TEST(InterfaceImageDecoding, StoredBytesBecomePixelsInTheirOrderFromTheTopRow) {
    // Two rows of two: the bytes 0, 0, 255 first, then a pixel of three
    // different bytes, then two on the second row.
    const std::vector<uint8_t> compressed = Bzip2({0x00, 0x00, 0xFF, 0x11, 0x22, 0x33, 1, 2, 3, 4, 5, 6});
    struct TCase {
        TByteOrder Order;
        TPixel First, Second, BelowFirst;
    };
    // The first three bytes 0, 0, 255 give red when blue is stored first and blue when red is. The
    // second row starts at the seventh byte, straight after the six of the first, so rows carry no
    // padding.
    const TCase cases[] = {{TByteOrder::BlueGreenRed, 0x00FF0000, 0x00332211, 0x00030201},
                           {TByteOrder::RedGreenBlue, 0x000000FF, 0x00112233, 0x00010203}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(int(c.Order));
        TXif image;
        DecodeInterfaceImage(image, "test", BlockOf(compressed), 2, 2, c.Order, false);
        EXPECT_EQ(image.GetPixel(0, 0), c.First);
        EXPECT_EQ(image.GetPixel(1, 0), c.Second);
        EXPECT_EQ(image.GetPixel(0, 1), c.BelowFirst);
        EXPECT_FALSE(image.HasDC());
    }
}

TEST(InterfaceImageDecoding, FourBytesCarryTheOpacityInTheFourthByte) {
    const std::vector<uint8_t> compressed = Bzip2({0x11, 0x22, 0x33, 0x80, 0, 0, 0, 0});
    TXif image;
    DecodeInterfaceImage(image, "test", BlockOf(compressed), 2, 1, TByteOrder::BlueGreenRedAlpha, false);
    // The fourth byte 0x80 lands in the top byte and the colours stay as stored, not scaled by the
    // opacity.
    EXPECT_EQ(image.GetPixel(0, 0), 0x80332211u);
    EXPECT_EQ(image.GetPixel(1, 0), 0u);
}

TEST(InterfaceImageDecoding, ABlockOfTheWrongSizeOrNotBzip2IsRefusedByName) {
    // 2 x 2 pixels of three bytes need 12, so this block is valid bzip2 but one byte short. The
    // error must carry the picture's name to show which one failed.
    const std::vector<uint8_t> shortBlock = Bzip2(std::vector<uint8_t>(11));
    TXif image;
    try {
        DecodeInterfaceImage(image, "ShortImage", BlockOf(shortBlock), 2, 2, TByteOrder::BlueGreenRed, false);
        FAIL() << "a block of 11 bytes for 2 x 2 pixels was taken";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("ShortImage"), std::string::npos) << error.what();
    }
    const std::vector<uint8_t> notBzip2(40, 7);
    EXPECT_THROW(DecodeInterfaceImage(image, "Garbage", BlockOf(notBzip2), 2, 2, TByteOrder::BlueGreenRed, false),
                 TBookError);
}

}  // namespace
