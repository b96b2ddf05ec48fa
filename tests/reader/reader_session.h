// Reader windows on the headless platform, opened on books built in memory.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/MyClasses.h"
#include "graphics/embed.h"
#include "platform/headless/headless.h"
#include "reader/ReaderClass.h"
#include "reader/StdWin.h"
#include "support/mem_stream.h"
#include "tools/bookwriter.h"

namespace reader_test {

namespace hl = plat::headless;

constexpr uint16_t FirstBookStyle = 5;

inline TLineDescription TextLine(const std::string& text, uint16_t style) {
    TLineDescription line;
    line.Height = 20;
    line.Ascent = 15;
    line.Descent = 5;
    line.Alignment = 0;
    line.Items = TextItems(text, style);
    return line;
}

inline TPageDescription TextPage(const std::string& text, uint16_t style) { return {{TextLine(text, style)}}; }

inline TStyleDescription TextStyle(const std::string& link = "") { return {"Arial", 0, 12, 0, 1, link}; }

// A book of `pages` pages of plain text, one page wide: 300 x 200 with margins of 20.
inline TBookDescription SinglePageBook(int pages) {
    TBookDescription book;
    book.Header.Title = "Single";
    book.Header.Width = 300;
    book.Header.Height = 200;
    book.Header.LeftMargin = 20;
    book.Header.RightMargin = 20;
    book.Header.TopMargin = 20;
    book.Header.BottomMargin = 30;
    book.Header.BackgroundImage = -1;
    book.Styles = {TextStyle()};
    for (int i = 0; i < pages; ++i) book.Pages.push_back(TextPage("Page " + std::to_string(i), FirstBookStyle));
    return book;
}

// The same pages laid out as a spread of two 300-pixel pages from page 1 on.
inline TBookDescription SpreadBook(int pages) {
    TBookDescription book = SinglePageBook(pages);
    book.Header.Title = "Spread";
    book.Header.Width = 600;
    book.Header.RightMargin = 320;
    book.Header.FirstPairedPage = 1;
    return book;
}

// The headless world and the reader window of one test.
class ReaderSession : public ::testing::Test {
protected:
    void SetUp() override { Restart(); }

    void TearDown() override { Close(); }

    void Restart(uint32_t startTicks = 100000) {
        Close();
        ASSERT_TRUE(plat::Start(plat::TBackendKind::Headless));
        hl::Reset(1024, 768, startTicks);
        InitStdWin();
        LoadInterfaceImages();
    }

    // The window alone, without the reader's services (no information window,
    // settings or boxes), unless the mode asks for them.
    TLeafkit& Open(const TBookDescription& book, TReaderMode mode = TReaderMode::PagesOnly) {
        Reader = NewWindow<TLeafkit>(MemorySource(WriteBook(book)), mode);
        Reader->Show();
        return *Reader;
    }

    void Close() {
        if (!Reader) return;
        Reader->Terminate();
        Reader->Destroy();
        Reader = nullptr;
    }

    // Runs the reader's loop until the script is used up; false if it ended by
    // being terminated instead.
    bool RunScript() {
        try {
            Reader->Run();
        } catch (const plat::TStall&) {
            return true;
        }
        return false;
    }

    // The first cell of the hit map that names a linked item, in page coordinates.
    std::optional<plat::TPoint> FirstLinkCell() const {
        const T2D& map = *Reader->HitMap;
        for (int32_t y = 0; y < map.Height; ++y)
            for (int32_t x = 0; x < map.Width; ++x)
                if (map.ItemAt(x, y)) return plat::TPoint{x, y};
        return std::nullopt;
    }

    plat::TRect Rect() const { return hl::State(Reader->Handle).Rect; }

    TLeafkit* Reader = nullptr;
};

}  // namespace reader_test
