// Writer-made books for the page content, navigation and renderer tests.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/MyClasses.h"
#include "book/bookclass.h"
#include "graphics/surfaces.h"
#include "platform/headless/headless.h"
#include "support/mem_stream.h"
#include "tools/bookwriter.h"

// A page surface on the headless platform for the life of a test.
class TPageSurfaceScope {
public:
    TPageSurfaceScope(int32_t width, int32_t height) {
        plat::Start(plat::TBackendKind::Headless);
        plat::headless::Reset();
        Surface = std::make_unique<TSurface>(width, height);
        PageSurface = Surface.get();
    }
    ~TPageSurfaceScope() { PageSurface = nullptr; }

    // The pixels top-down, row by row.
    std::vector<TPixel> Pixels() const {
        std::vector<TPixel> pixels;
        for (int32_t y = 0; y < Surface->Height; ++y)
            pixels.insert(pixels.end(), Surface->Row(y), Surface->Row(y) + Surface->Width);
        return pixels;
    }

    std::unique_ptr<TSurface> Surface;
};

inline void LoadFromBytes(TBook& book, std::vector<uint8_t> bytes, const std::function<void()>& onHeaderRead = {}) {
    LoadBook(book, MemorySource(std::move(bytes)), onHeaderRead);
}

inline void LoadDescription(TBook& book, const TBookDescription& description,
                            const std::function<void()>& onHeaderRead = {}) {
    LoadFromBytes(book, WriteBook(description), onHeaderRead);
}

// A page of one left-aligned line holding one mark item.
inline TPageDescription MarkPage(uint16_t code) {
    TLineDescription line;
    line.Height = 10;
    line.Ascent = 8;
    line.Descent = 2;
    line.Items = {{code, 0}};
    return {{line}};
}

// A book of `pages` pages laid out on a display area 800 wide.
inline TBookDescription PagedBook(int pages, int32_t leftMargin, int32_t rightMargin, int32_t firstPairedPage) {
    TBookDescription book;
    book.Header.Title = "Paged";
    book.Header.Width = 800;
    book.Header.Height = 450;
    book.Header.LeftMargin = leftMargin;
    book.Header.RightMargin = rightMargin;
    book.Header.FirstPairedPage = firstPairedPage;
    for (int i = 0; i < pages; ++i) book.Pages.push_back(MarkPage(static_cast<uint16_t>(i + 1)));
    return book;
}

// The 20-page spread book: content width 340 on a display area of 800.
inline TBookDescription SpreadBook() { return PagedBook(20, 30, 430, 1); }
