// The Windows backend on the system's own services, run under Wine
// (scripts/test-windows.sh): GDI fonts and DIB sections, the registry store,
// the windows of the class and the links handed to the shell.
#include <gtest/gtest.h>

#include <string>

#include "base/regstuff.h"
#include "platform/pixelrows.h"
#include "platform/platform.h"
#include "platform/win32/system/winapi.h"
#include "platform/win32/system/system.h"

namespace {

class Win32Backend : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(plat::Start(plat::TBackendKind::Desktop)) << plat::LastError(); }
};

// "Arial" is Liberation Sans in the test prefix: the figures of the Linux text layer.
TEST_F(Win32Backend, ArialMetricsAndAdvances) {
    const plat::TFontId font = plat::CreateFont(plat::TFontSpec{.Face = "Arial", .Height = -13});
    ASSERT_NE(font, 0u);
    const plat::TFontMetrics metrics = plat::FontMetrics(font);
    EXPECT_EQ(metrics.Ascent, 12);
    EXPECT_EQ(metrics.Descent, 3);
    EXPECT_EQ(metrics.Height, 15);
    EXPECT_EQ(plat::TextWidth(font, "Hello"), 29);
    EXPECT_EQ(plat::TextWidth(font, "Hello"), plat::TextWidth(font, "He") + plat::TextWidth(font, "llo"));
    plat::DeleteFont(font);
}

// Rows bottom-up without padding, each pixel blue, green, red, fourth byte:
// red text drawn at the top lands in the last rows of memory, in the third byte.
TEST_F(Win32Backend, PixelBuffersAreBottomUpDibSections) {
    constexpr int32_t width = 40, height = 30;
    const plat::TPixelBuffer buffer = plat::CreatePixelBuffer(width, height);
    ASSERT_NE(buffer.View.Pixels, nullptr);
    EXPECT_EQ(buffer.View.Stride, width * 4);
    const plat::TFontId font = plat::CreateFont(plat::TFontSpec{.Face = "Arial", .Height = -20, .Weight = 700});
    plat::SelectFont(buffer.Context, font);
    plat::SetTextColour(buffer.Context, 0x0000FF);
    plat::DrawText(buffer.Context, 2, 0, "I");
    const int32_t cell = plat::FontMetrics(font).Height;
    int32_t inked = 0;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* pixel = plat::BottomUpPixel(buffer.View, x, y);
            if (pixel[2] == 0) continue;
            ++inked;
            EXPECT_LT(y, cell) << "ink below the text cell at " << x << "," << y;
            EXPECT_EQ(pixel[0], 0) << "blue in red text";
        }
    EXPECT_GT(inked, 20);
    // The same top rows, found from the end of the memory.
    const uint8_t* lastRow = buffer.View.Pixels + size_t(height - 1) * size_t(width) * 4;
    EXPECT_EQ(lastRow, plat::BottomUpRow(buffer.View, 0));
    plat::DeleteFont(font);
    plat::DeletePixelBuffer(buffer);
}

TEST_F(Win32Backend, RegistryRoundTrip) {
    WriteSetting("Setup", "FirstLaunch", "True");
    EXPECT_EQ(ReadSetting("Setup", "FirstLaunch"), "True");
    EXPECT_EQ(ReadSetting("SETUP", "firstlaunch"), "True") << "key and value names ignore case";

    WriteSetting("Books\\Vol. 2 - Part A\\First", "LastViewedPage", "12");
    EXPECT_EQ(ReadSetting("Books\\Vol. 2 Part A\\First", "LastViewedPage"), "12");
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Leafkit\\Books\\Vol. 2 Part A\\First", 0, KEY_QUERY_VALUE, &key),
              ERROR_SUCCESS)
        << "the section is nested keys under HKEY_CURRENT_USER\\Software\\Leafkit";
    char value[16] = {};
    DWORD size = sizeof value, type = 0;
    EXPECT_EQ(RegQueryValueExA(key, "LastViewedPage", nullptr, &type, reinterpret_cast<BYTE*>(value), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, DWORD(REG_SZ));
    EXPECT_EQ(size, 3u) << "the text and one terminating zero";
    RegCloseKey(key);

    const std::string longest(16383, 'x'), tooLong(16384, 'x');
    WriteSetting("Setup", "Long", longest);
    EXPECT_EQ(ReadSetting("Setup", "Long"), longest);
    WriteSetting("Setup", "Long", tooLong);
    EXPECT_EQ(ReadSetting("Setup", "Long"), "");

    EXPECT_EQ(ReadSetting("Never\\Written", "Value"), "");
    EXPECT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Leafkit\\Never", 0, KEY_QUERY_VALUE, &key), ERROR_SUCCESS)
        << "a read creates nothing";
}

// A window of the class keeps its position when resized, and its rectangle
// is its client area once borderless.
TEST_F(Win32Backend, WindowsOfTheClass) {
    const plat::TWindowId window = plat::CreateWindow(100, 120, 200, 170);
    ASSERT_NE(window, 0u) << plat::LastError();
    EXPECT_NE(FindWindowA("WCLeafkit", "LeafkitWin"), nullptr);
    plat::SetBorderless(window, true);
    plat::ResizeWindow(window, 64, 48);
    const plat::TRect rect = plat::WindowRect(window);
    EXPECT_EQ(rect.Left, 100);
    EXPECT_EQ(rect.Top, 120);
    EXPECT_EQ(rect.Right - rect.Left, 64);
    EXPECT_EQ(rect.Bottom - rect.Top, 48);
    plat::MoveWindow(window, 10, 20);
    EXPECT_EQ(plat::WindowRect(window).Left, 10);
    EXPECT_EQ(plat::WindowRect(window).Right, 74);
    plat::DestroyWindow(window);
    EXPECT_EQ(FindWindowA("WCLeafkit", "LeafkitWin"), nullptr);
}

TEST(Win32Links, OnlyWebAndMailLinksGoToTheShell) {
    for (const char* link : {"http://example.org/", "HTTPS://example.org/a?b", "mailto:someone@example.org"})
        EXPECT_TRUE(plat::win32::IsWebLink(link)) << link;
    for (const char* link : {"c:\\windows\\system32\\calc.exe", "file:///c:/x.exe", "\\\\server\\share\\x.exe", "calc",
                             "javascript:alert(1)", "http:", ""})
        EXPECT_FALSE(plat::win32::IsWebLink(link)) << link;
}

// The test prefix has no printer: the dialog says so rather than cancelling.
TEST_F(Win32Backend, WithoutPrintersThePrintDialogOffersNone) {
    const plat::TPrintAnswer answer = plat::ChoosePrinter(plat::TPrintRequest{.Owner = 0, .Start = {2, 2}, .MinPage = 0, .MaxPage = 9});
    EXPECT_EQ(answer.Choice, plat::TPrintChoice::NoPrinter) << plat::LastError();
    EXPECT_EQ(answer.Printer, 0u);
}

}  // namespace
