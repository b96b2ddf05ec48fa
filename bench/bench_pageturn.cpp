// Page turns as the reader performs them: GoToPage, decode the page (bzip2 and
// the record), copy the background into the page surface, clear the item map
// and draw the page's lines.
#include <benchmark/benchmark.h>
#include <bzlib.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/BZip2.h"
#include "base/MyClasses.h"
#include "base/bzip2decoder.h"
#include "book/bookclass.h"
#include "book/bookstyle.h"
#include "graphics/class2d.h"
#include "graphics/drawing.h"
#include "graphics/surfaces.h"
#include "platform/headless/headless.h"
#include "tools/bookwriter.h"

namespace {

// Width of one page. A spread's view is twice this, 1360 pixels, and Render shifts the facing
// page's text right by this amount.
constexpr int32_t kPageWidth = 680;
constexpr int32_t kPageHeight = 450;
// With the line height of 10 set in DenseLine, 40 lines take 400 of the 405 rows that the top
// margin of 10 and the bottom margin of 35 leave of 450.
constexpr int kLinesPerPage = 40;
// A threshold, not an exact length: DenseLine finishes the word that reaches it.
constexpr int kCharsPerLine = 70;
constexpr int kDistinctPages = 16;
// Style numbers the items carry. They go with the order of book.Styles in DenseBook, the upright
// entry first and the italic one second, so change them together.
constexpr uint16_t kRoman = 5;
constexpr uint16_t kItalic = 6;

// Words of a deterministic text, each in one of the two character styles.
class TWordSource {
public:
    std::string Next(uint16_t& style) {
        static const char* const words[] = {"the", "reader", "turns", "a", "page", "of", "laid", "out", "lines",
                                            "justified", "between", "margins", "with", "spaces", "widened",
                                            "pixel", "by", "and", "glyphs", "cached", "once", "for", "all"};
        // Unsigned arithmetic wraps modulo 2^32, so the sequence is the same on every platform.
        // From 7 the first state is 3429651764.
        state = state * 1103515245u + 12345u;
        // About one word in five is italic. Both choices skip the lowest bits, which repeat after
        // short periods in such a generator. For the first state, 3429651764 >> 20 is 3270,
        // divisible by 5, so the first word is italic; >> 8 gives 13397077, whose remainder by 23
        // words is 14, "widened".
        style = (state >> 20) % 5 == 0 ? kItalic : kRoman;
        return words[(state >> 8) % (sizeof(words) / sizeof(words[0]))];
    }

private:
    // The fixed start makes every new source yield the same words, so separate calls of DenseBook
    // build identical pages.
    uint32_t state = 7;
};

// Adds whole words, each with a space after it, until the line holds at least 70 items. The
// longest word has 9 letters, so the loop ends with 70 to 79 items, and 69 to 78 remain once the
// last space is gone.
TLineDescription DenseLine(TWordSource& words) {
    TLineDescription line;
    line.Height = 10;
    line.Ascent = 8;
    line.Descent = 2;
    line.Alignment = 3;
    while (line.Items.size() < kCharsPerLine) {
        uint16_t style = kRoman;
        std::string word = words.Next(style);
        for (char c : word) line.Items.push_back({static_cast<uint8_t>(c), style});
        // Spaces are upright even after an italic word, so the style can change between a word and
        // its space.
        line.Items.push_back({' ', kRoman});
    }
    // The line must not end in a space, which justification would otherwise have to reckon with at
    // the right edge. The loop has run at least once, so there is an item to remove.
    line.Items.pop_back();
    return line;
}

// Width minus both margins is 620 for either layout the benchmarks ask for: 680 - 30 - 30 for a
// single page, 1360 - 30 - 710 for a spread. The same lines thus suit both.
TBookDescription DenseBook(int pages, int32_t width, int32_t rightMargin) {
    TBookDescription book;
    book.Header.Title = "Dense";
    book.Header.Width = width;
    book.Header.Height = kPageHeight;
    book.Header.LeftMargin = 30;
    book.Header.RightMargin = rightMargin;
    book.Header.TopMargin = 10;
    book.Header.BottomMargin = 35;
    // Pairs start at page 0, so the even pages that BM_SpreadTurn visits are each the first of a
    // pair.
    book.Header.FirstPairedPage = 0;
    book.Styles = {{"Arial", 0, 9, 0, KindChar, ""}, {"Arial", TStyleFont::Italic, 9, 0x202020, KindChar, ""}};
    // One source runs on through all the distinct pages; a new one for each page would make them
    // identical.
    TWordSource words;
    std::vector<TPageDescription> distinct(kDistinctPages);
    for (TPageDescription& page : distinct)
        for (int i = 0; i < kLinesPerPage; ++i) page.Lines.push_back(DenseLine(words));
    // Longer books repeat the distinct pages in order: page 16 has the content of page 0.
    for (int i = 0; i < pages; ++i) book.Pages.push_back(distinct[size_t(i) % distinct.size()]);
    return book;
}

// The reader's page surface and item map, with the background it copies in first.
class TView {
public:
    TView(const TBook& book, int32_t width) : Surface(width, kPageHeight), Map(width, kPageHeight) {
        Background.Allocate(width, kPageHeight, false);
        Background.Clear(0xF4EEDD);
        Surface.GlyphTransparency = book.Header.GlyphTransparency;
        Surface.GlyphKey = book.Header.GlyphKeyPixel();
        Surface.ItemMap = &Map;
        // DrawPageLines takes no surface argument, so the target is set through this global. Keep
        // one TView alive at a time, and don't copy or move it: PageSurface and Surface.ItemMap
        // point into this object.
        PageSurface = &Surface;
    }
    ~TView() { PageSurface = nullptr; }

    // The order matters: the background covers the previous page's text and the map drops its
    // items before the new lines are drawn. FillRect takes inclusive corners, hence the - 1.
    void Render(TBook& book) {
        const TBookHeader& header = book.Header;
        Background.DrawOnto(Surface, 0, 0);
        Map.FillRect(0, 0, Map.Width - 1, Map.Height - 1, nullptr);
        DrawPageLines(header.LeftMargin, header.TopMargin, book.CurrentContent(), book.ContentWidth(),
                      header.BottomMargin, 0);
        if (book.IsSpread() && book.CurrentIsPaired())
            DrawPageLines(kPageWidth + header.LeftMargin, header.TopMargin, book.FacingContent(), book.ContentWidth(),
                          header.BottomMargin, 0);
    }

    TSurface Surface;
    T2D Map;
    TXif Background;
};

// Writes the book to memory and loads it back through LoadBook, so the benchmarks work on pages as
// the reader gets them, without disk access.
std::unique_ptr<TBook> LoadDense(int pages, int32_t width, int32_t rightMargin) {
    plat::Start(plat::TBackendKind::Headless);
    plat::headless::Reset();
    auto source = std::make_unique<TMemFile>();
    source->Data = WriteBook(DenseBook(pages, width, rightMargin));
    auto book = std::make_unique<TBook>();
    LoadBook(*book, std::move(source));
    return book;
}

// Turns forward by step, wrapping at the end; the first turn goes to page step, and page 0 comes
// after the wrap. With 32 pages and a step of 2 the page number stays even.
void TurnPages(benchmark::State& state, TBook& book, int32_t viewWidth, int32_t step) {
    TView view(book, viewWidth);
    const auto pages = static_cast<int32_t>(book.Pages.size());
    int32_t next = 0;
    for (auto _ : state) {
        next = (next + step) % pages;
        book.GoToPage(next);
        view.Render(book);
    }
    benchmark::DoNotOptimize(view.Surface.Pixels[0]);
}

void BM_SinglePageTurn(benchmark::State& state) {
    // Static because the library calls this function several times, to settle the iteration count
    // and for the repetitions; the book is built and loaded once.
    static std::unique_ptr<TBook> book = LoadDense(kDistinctPages * 2, kPageWidth, 30);
    TurnPages(state, *book, kPageWidth, 1);
}
BENCHMARK(BM_SinglePageTurn)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_SpreadTurn(benchmark::State& state) {
    static std::unique_ptr<TBook> book = LoadDense(kDistinctPages * 2, 2 * kPageWidth, kPageWidth + 30);
    TurnPages(state, *book, 2 * kPageWidth, 2);
}
BENCHMARK(BM_SpreadTurn)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The parts of a single-page turn, to see what dominates it.
void BM_PartDecodePage(benchmark::State& state) {
    static std::unique_ptr<TBook> book = LoadDense(kDistinctPages * 2, kPageWidth, 30);
    TView view(*book, kPageWidth);
    int32_t next = 0;
    for (auto _ : state) {
        next = (next + 1) % static_cast<int32_t>(book->Pages.size());
        book->GoToPage(next);
        benchmark::DoNotOptimize(book->CurrentContent());
    }
}
BENCHMARK(BM_PartDecodePage)->Unit(benchmark::kMillisecond);

// The bzip2 streams of the dense pages' records, as the book holds them.
const std::vector<std::vector<uint8_t>>& DensePageStreams() {
    static const std::vector<std::vector<uint8_t>> streams = [] {
        std::vector<std::vector<uint8_t>> all;
        // The loop keeps the temporary book alive because it binds directly to its member Pages; a
        // reference returned by a function would not do so.
        for (const TPageDescription& page : DenseBook(kDistinctPages, kPageWidth, 30).Pages)
            all.push_back(CompressBytes(EncodePageContent(page)));
        return all;
    }();
    return streams;
}

// What the library allocates to decode one stream (its working memory).
int64_t LibraryWorkingBytes(const std::vector<uint8_t>& stream) {
    struct TCount {
        int64_t Bytes = 0;
    } count;
    // The allocator fields must be set before BZ2_bzDecompressInit, which already allocates
    // through them.
    bz_stream bz{};
    bz.opaque = &count;
    bz.bzalloc = [](void* opaque, int n, int m) -> void* {
        // Adds up every allocation and subtracts nothing when memory is freed.
        static_cast<TCount*>(opaque)->Bytes += int64_t(n) * m;
        return std::malloc(size_t(n) * size_t(m));
    };
    bz.bzfree = [](void*, void* p) { std::free(p); };
    BZ2_bzDecompressInit(&bz, 0, 0);
    std::vector<char> out(1 << 20);
    bz.next_in = const_cast<char*>(reinterpret_cast<const char*>(stream.data()));
    bz.avail_in = unsigned(stream.size());
    bz.next_out = out.data();
    bz.avail_out = unsigned(out.size());
    // Needed for the count: the library allocates its large block table when it reads the stream's
    // header, not at initialisation.
    BZ2_bzDecompress(&bz);
    BZ2_bzDecompressEnd(&bz);
    return count.Bytes;
}

// One iteration decodes all 16 streams, so the reported time is for 16 pages. The streams are
// built before the timing starts, while releasing each result falls within it.
template <class TDecode>
void DecodeDenseStreams(benchmark::State& state, TDecode decode) {
    const auto& streams = DensePageStreams();
    int64_t compressed = 0, content = 0;
    for (const auto& stream : streams) compressed += int64_t(stream.size());
    for (auto _ : state)
        for (const auto& stream : streams) {
            const TDecompressed bytes = decode(stream);
            // Summed over all iterations, as SetBytesProcessed expects a total.
            content += bytes.Length;
            benchmark::DoNotOptimize(bytes.Data.get());
        }
    state.SetBytesProcessed(content);
    state.counters["compressed_bytes_per_page"] = double(compressed) / double(streams.size());
}

// The project's decoder (the path every page takes) against the library alone.
void BM_PartBzip2OwnDecoder(benchmark::State& state) {
    DecodeDenseStreams(state, [](const std::vector<uint8_t>& stream) {
        return DecompressBuffer(stream.data(), int32_t(stream.size()), 0);
    });
    state.counters["working_bytes"] = double(Bzip2LastWorkingBytes());
}
BENCHMARK(BM_PartBzip2OwnDecoder)->Unit(benchmark::kMicrosecond);

void BM_PartBzip2Library(benchmark::State& state) {
    DecodeDenseStreams(state, [](const std::vector<uint8_t>& stream) {
        return DecompressBufferByLibrary(stream.data(), int32_t(stream.size()), 0);
    });
    state.counters["working_bytes"] = double(LibraryWorkingBytes(DensePageStreams().front()));
}
BENCHMARK(BM_PartBzip2Library)->Unit(benchmark::kMicrosecond);

// The steps of Render that come before the text; keep the two alike so that the parts still add up
// to a turn.
void BM_PartFrame(benchmark::State& state) {
    static std::unique_ptr<TBook> book = LoadDense(1, kPageWidth, 30);
    TView view(*book, kPageWidth);
    for (auto _ : state) {
        view.Background.DrawOnto(view.Surface, 0, 0);
        view.Map.FillRect(0, 0, view.Map.Width - 1, view.Map.Height - 1, nullptr);
        benchmark::DoNotOptimize(view.Surface.Pixels[0]);
    }
}
BENCHMARK(BM_PartFrame)->Unit(benchmark::kMillisecond);

// Drawing a decoded page again: measured widths, justified spaces already widened.
void BM_PartDrawLines(benchmark::State& state) {
    static std::unique_ptr<TBook> book = LoadDense(1, kPageWidth, 30);
    // The view looks unused by the drawing call, but its constructor sets the surface that
    // DrawPageLines draws on.
    TView view(*book, kPageWidth);
    TPage* page = book->CurrentContent();
    const TBookHeader& header = book->Header;
    for (auto _ : state) {
        DrawPageLines(header.LeftMargin, header.TopMargin, page, book->ContentWidth(), header.BottomMargin, 0);
        benchmark::DoNotOptimize(view.Surface.Pixels[0]);
    }
}
BENCHMARK(BM_PartDrawLines)->Unit(benchmark::kMillisecond);

// One iteration renders the whole book, so divide the reported time by 2000 for a page.
void BM_RenderEveryPageOf2000(benchmark::State& state) {
    static std::unique_ptr<TBook> book = LoadDense(2000, kPageWidth, 30);
    TView view(*book, kPageWidth);
    for (auto _ : state) {
        for (int32_t page = 0; page < static_cast<int32_t>(book->Pages.size()); ++page) {
            book->GoToPage(page);
            view.Render(*book);
        }
    }
}
BENCHMARK(BM_RenderEveryPageOf2000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
