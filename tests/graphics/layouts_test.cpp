// Device-backed images whose rows are padded or run top-down in memory (a
// negative stride, as the shared images an X server reads): every operation
// gives the picture it gives on our own bottom-up storage, and reads or
// writes nothing outside the rows.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/BZip2.h"
#include "graphics/ViewAsm.h"
#include "graphics/image_streams.h"
#include "graphics/xif3.h"
#include "platform/headless/headless.h"
#include "platform/pixelrows.h"
#include "support/pixels.h"

namespace {

namespace hl = plat::headless;

// Width and height differ and are both odd, so swapped axes or a middle row or column handled
// wrongly change the result; an unpadded row takes 23 * 4 = 92 bytes.
constexpr int32_t W = 23, H = 11;
constexpr TPixel kKey = 0x00FF00FF;

struct TLayoutCase {
    const char* Name;
    // Holds whether the top row comes first in memory, then how many bytes follow the pixels of
    // each row.
    hl::TBufferLayout Layout;
};

// With W = 23 the four strides are 92, 104, -92 and -112 bytes. Only the first layout has its rows
// back to back with the bottom one first.
const TLayoutCase kLayouts[] = {
    {"BottomUp", {false, 0}},
    {"BottomUpPadded", {false, 12}},
    {"TopDown", {true, 0}},
    {"TopDownPadded", {true, 20}},
};

// Every pixel a different value, some of them the key.
void Pattern(TXif& image, TPixel base) {
    // Offsets from base reach at most 10 * 1000 + 22 * 3 = 10066, far less than the distance
    // between the bases the tests use, so a source pixel is never mistaken for a destination one.
    // Pixel (0, 0) is a key pixel, as is every fifth one along a row.
    for (int32_t y = 0; y < image.Height; ++y)
        for (int32_t x = 0; x < image.Width; ++x)
            image.SetPixel(x, y, (x + y) % 5 == 0 ? kKey : base + TPixel(y) * 1000 + TPixel(x) * 3);
}

std::vector<uint8_t> PatternBytes(int32_t width, int32_t height) {
    std::vector<uint8_t> bytes(size_t(width) * size_t(height) * 4);
    // The factor 13 is odd, so the bytes repeat only after 256 of them; rows 92 bytes apart
    // therefore differ, and one stored in the wrong place shows up.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 13 + 5);
    return bytes;
}

// One operation on a destination image, with a patterned source beside it.
struct TOperation {
    const char* Name;
    // Operations that need no source ignore the second argument. The same function runs once on
    // the reference and once on the laid-out image, so it must not depend on anything left by an
    // earlier run.
    std::function<void(TXif& destination, const TXif& source)> Run;
};

std::vector<TOperation> Operations() {
    return {
        {"fill inside", [](TXif& d, const TXif&) { d.FillRect(3, 2, 17, 8, 0x123456); }},
        {"fill whole rows", [](TXif& d, const TXif&) { d.FillRect(-4, 3, W + 9, 6, 0x654321); }},
        {"clear", [](TXif& d, const TXif&) { d.Clear(0xABCDEF); }},
        {"copy of a part", [](TXif& d, const TXif& s) { s.CopyRect(d, 4, 1, 9, 7, 2, 3); }},
        {"copy of whole rows", [](TXif& d, const TXif& s) { s.CopyRect(d, 0, 2, W, 6, 0, 4); }},
        {"copy over the edges", [](TXif& d, const TXif& s) { s.CopyRect(d, -5, -3, W + 10, H + 6, 0, 0); }},
        {"keyed copy", [](TXif& d, const TXif& s) { s.KeyedCopyRect(d, 1, 1, 20, 9, 0, 0, kKey); }},
        {"blend", [](TXif& d, const TXif& s) { s.BlendRect(d, 2, 0, 19, H, 1, 0, kKey, 100); }},
        {"grab", [](TXif& d, const TXif& s) { d.GrabFrom(s, 3, -2); }},
        {"pixels set", [](TXif& d, const TXif&) {
             // Walks a diagonal that leaves the image on all sides: i = -1 gives (-1, -2), i = 0
             // gives (0, -1), i = 12 gives (12, 11), just below the last row, and i = 23 gives
             // (23, 9), just right of the last column.
             for (int32_t i = -1; i <= W; ++i) d.SetPixel(i, i % (H + 2) - 1, 0x010203 * TPixel(i + 2));
         }},
        {"mirror", [](TXif& d, const TXif&) { d.Mirror(); }},
        {"triangle", [](TXif& d, const TXif&) { FillTriangle(d, 11, 0, 2, 20, 10, 0x0F0F0F); }},
        {"outline", [](TXif& d, const TXif&) { d.Outline(1, 1, W - 2, H - 2, 0x777777); }},
        {"walk with the cursor", [](TXif& d, const TXif&) {
             // Writes straight through Cursor, 28 bytes or 7 pixels a row from column 5, so only
             // the step made by NextRow keeps the rows apart when they are padded or run
             // backwards.
             d.SetCursor(5, 2);
             for (int32_t row = 0; row < 6; ++row, d.NextRow()) std::memset(d.Cursor, 0x5A, 4 * 7);
         }},
        {"pixels decoded", [](TXif& d, const TXif&) {
             const std::vector<uint8_t> packed = Bzip2(PatternBytes(W, H));
             d.DecodePixels(packed.data(), int32_t(packed.size()));
         }},
        {"stream loaded", [](TXif& d, const TXif&) {
             TMemFile file = StreamOf(ImageStream(W, H, PatternBytes(W, H)));
             d.LoadFromStream(file);
         }},
        {"part drawn through the context", [](TXif& d, const TXif& s) { s.DrawPartToDC(*d.DC, -2, 3, {4, 2, 15, 9}); }},
    };
}

class DeviceLayouts : public ::testing::TestWithParam<TLayoutCase> {
protected:
    // The buffer layout and the recorded print jobs belong to the headless platform, not to an
    // image, so each test starts and ends with a reset.
    void SetUp() override { hl::Reset(); }
    void TearDown() override { hl::Reset(); }

    // A device-backed image in the layout of the case, or in the default one.
    static std::unique_ptr<TXif> DeviceImage(const hl::TBufferLayout& layout, int32_t width = W, int32_t height = H) {
        // The constructor is given no layout, so it has to be set first. It stays in force for
        // device images made later, until the next call changes it.
        hl::UseBufferLayout(layout);
        return std::make_unique<TXif>(width, height, true);
    }
    std::unique_ptr<TXif> LaidOut(int32_t width = W, int32_t height = H) const {
        return DeviceImage(GetParam().Layout, width, height);
    }
};

TEST_P(DeviceLayouts, TheBuffersAreLaidOutAsAsked) {
    const std::unique_ptr<TXif> image = LaidOut();
    const hl::TBufferLayout layout = GetParam().Layout;
    const int32_t rowBytes = W * 4 + layout.RowPadding;
    EXPECT_EQ(image->Stride, layout.TopDown ? -rowBytes : rowBytes);
    EXPECT_EQ(image->Contiguous(), !layout.TopDown && layout.RowPadding == 0);
    image->Clear(0);
    image->SetPixel(0, 0, 0x11223344);
    // Pixels addresses the bottom row in either direction, so the top row lies H - 1 = 10 rows
    // away: above it in memory for bottom-up storage, below it for top-down. With 20 bytes of
    // padding that is 10 * 112 = 1120 bytes.
    const ptrdiff_t toTop = ptrdiff_t(H - 1) * rowBytes;
    const uint8_t* top = layout.TopDown ? image->Pixels - toTop : image->Pixels + toTop;
    // The lowest byte of a pixel value is stored first, so 0x11223344 begins with 0x44.
    EXPECT_EQ(top[0], 0x44) << "pixel (0, 0) starts the top row";
    EXPECT_EQ(plat::BottomUpPixel(image->View(), 0, 0), top);
    // The size of a row counts its padding and stays positive even where the stride is negative.
    EXPECT_EQ(plat::RowBytes(image->View()), size_t(rowBytes));
}

TEST_P(DeviceLayouts, EveryOperationGivesThePictureOfOurOwnStorage) {
    for (const TOperation& operation : Operations()) {
        SCOPED_TRACE(operation.Name);
        // The reference: our own storage as the source, the default layout
        // (reallocations included) as the destination.
        TXif plainSource(W, H, false);
        Pattern(plainSource, 0x00100000);
        // The reference must be made and its operation run before LaidOut is called below, which
        // switches the platform to the layout of the case; an operation that allocates a new
        // buffer would otherwise get that layout here too.
        const std::unique_ptr<TXif> reference = DeviceImage({});
        ASSERT_TRUE(reference->Contiguous());
        Pattern(*reference, 0x00200000);
        operation.Run(*reference, plainSource);

        const std::unique_ptr<TXif> source = LaidOut(), destination = LaidOut();
        Pattern(*source, 0x00100000);
        Pattern(*destination, 0x00200000);
        operation.Run(*destination, *source);
        EXPECT_EQ(PixelsOf(*destination), PixelsOf(*reference));
        // The image's own record of what changed has to agree as well, not just its pixels.
        EXPECT_EQ(destination->Record.Changed, reference->Record.Changed);
        EXPECT_EQ(PixelsOf(*source), PixelsOf(plainSource)) << "the source is untouched";
    }
}

// Text goes into the buffer's own rows, clipped at every edge.
TEST_P(DeviceLayouts, TextIsDrawnAsIntoOurOwnStorage) {
    const plat::TFontId font = plat::CreateFont({"Arial", -14, 700});
    // The four positions cut the text at the top, left, right and bottom edge in turn.
    for (const plat::TPoint at : {plat::TPoint{2, -3}, plat::TPoint{-4, 1}, plat::TPoint{14, 2}, plat::TPoint{3, H - 6}}) {
        SCOPED_TRACE(testing::Message() << at.X << ", " << at.Y);
        const std::unique_ptr<TXif> reference = DeviceImage({}), image = LaidOut();
        // Both images start from the same pattern, so pixels the text leaves alone or mixes with
        // its colour can be compared too.
        for (TXif* i : {image.get(), reference.get()}) {
            Pattern(*i, 0x00303030);
            plat::SelectFont(*i->DC, font);
            plat::SetTextColour(*i->DC, 0x2060C0);
        }
        const plat::TRect changed = plat::DrawText(*image->DC, at.X, at.Y, "Wg");
        const plat::TRect expected = plat::DrawText(*reference->DC, at.X, at.Y, "Wg");
        EXPECT_EQ(PixelsOf(*image), PixelsOf(*reference));
        EXPECT_EQ(changed.Left, expected.Left);
        EXPECT_EQ(changed.Top, expected.Top);
        EXPECT_EQ(changed.Right, expected.Right);
        EXPECT_EQ(changed.Bottom, expected.Bottom);
    }
    plat::DeleteFont(font);
}

// What leaves an image — onto a window, onto a printed page, into another
// buffer — is its picture, whatever its rows' layout.
TEST_P(DeviceLayouts, WindowsPagesAndBuffersReceiveThePicture) {
    const std::unique_ptr<TXif> image = LaidOut();
    TXif plain(W, H, false);
    Pattern(*image, 0x00405060);
    Pattern(plain, 0x00405060);
    const plat::TWindowId window = plat::CreateWindow(0, 0, W + 4, H + 2);
    // The position 2, 1 is where picture pixel (0, 0) would land, and the part is given in picture
    // coordinates with its last row and column included. Columns -3 to 30 are cut to 0 to 22, and
    // rows 1 to 9 arrive at window rows 2 to 10.
    image->DrawPartToDC(plat::WindowContext(window), 2, 1, {-3, 1, 30, H - 2});
    const hl::TShownImage& shown = hl::Shown(window);
    for (int32_t y = 0; y < H + 2; ++y)
        for (int32_t x = 0; x < W + 4; ++x) {
            // Window pixel (5, 4) shows picture pixel (3, 3); everything outside the drawn part
            // keeps the window's initial 0.
            const bool inside = x >= 2 && x < W + 2 && y >= 2 && y < H;
            ASSERT_EQ(shown.At(x, y), inside ? plain.GetPixel(x - 2, y - 1) : 0u) << x << ", " << y;
        }
    plat::DestroyWindow(window);

    const plat::TPrintAnswer answer = plat::ChoosePrinter({.Owner = 0, .Start = {0, 0}, .MinPage = 0, .MaxPage = 0});
    ASSERT_EQ(answer.Choice, plat::TPrintChoice::Confirmed);
    ASSERT_TRUE(plat::StartPrintJob(answer.Printer, "layout"));
    ASSERT_TRUE(plat::StartPrintPage(answer.Printer));
    image->DrawToDC(plat::PrinterContext(answer.Printer), 5, 6);
    plat::EndPrintPage(answer.Printer);
    plat::EndPrintJob(answer.Printer);
    plat::ReleasePrinter(answer.Printer);
    // The jobs are read once the page and the job have ended; the page must hold one image, with
    // the pixels in picture order and no trace of padding or direction.
    const std::vector<hl::TPrintJob> jobs = hl::PrintJobs();
    ASSERT_EQ(jobs.size(), 1u);
    ASSERT_EQ(jobs[0].Pages.size(), 1u);
    ASSERT_EQ(jobs[0].Pages[0].Images.size(), 1u);
    EXPECT_EQ(jobs[0].Pages[0].Images[0].Image.Pixels, PixelsOf(plain));

    // The copy is 20 pixels wide, so its rows differ in length from those of the source, and a
    // step taken with the wrong image's stride would shift the picture.
    const std::unique_ptr<TXif> copy = LaidOut(W - 3, H);
    copy->Clear(0);
    image->DrawToDC(*copy->DC, -3, 0);
    TXif plainCopy(W - 3, H, false);
    // Drawing at -3 and grabbing from 3 describe the same shift: column 0 of the copy holds column
    // 3 of the picture.
    plainCopy.GrabFrom(plain, 3, 0);
    EXPECT_EQ(PixelsOf(*copy), PixelsOf(plainCopy));
}

// GoogleTest accepts only letters, digits and underscores in these names and needs them unique,
// which a new entry in kLayouts must respect.
std::string LayoutName(const ::testing::TestParamInfo<TLayoutCase>& layout) { return layout.param.Name; }

INSTANTIATE_TEST_SUITE_P(Layouts, DeviceLayouts, ::testing::ValuesIn(kLayouts), LayoutName);

}  // namespace
