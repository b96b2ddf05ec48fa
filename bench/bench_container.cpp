// The compressed-block framing against bare libbz2, and opening a large book.
#include <benchmark/benchmark.h>
#include <bzlib.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

#include "base/BZip2.h"
#include "book/anchorz.h"
#include "book/bookclass.h"
#include "book/bookstyle.h"
#include "book/loading.h"
#include "tools/bookwriter.h"

namespace {

// A page of 30 lines of 60 characters from a small vocabulary, like text.
TPageDescription TextPage(std::mt19937& random) {
    static const char* kWords[] = {"the", "book", "reader", "page", "of", "and", "line", "a", "light", "leaf"};
    TPageDescription page;
    for (int l = 0; l < 30; ++l) {
        std::string text;
        while (text.size() < 60) text += std::string(kWords[random() % 10]) + " ";
        page.Lines.push_back({400, 15, 12, 3, 0, 0, 3, TextItems(text, uint16_t(5 + random() % 3))});
    }
    return page;
}

TBookDescription LargeBook(int pages) {
    std::mt19937 random(7);
    TBookDescription book;
    book.Header.Title = "Benchmark";
    book.Header.Width = 800;
    book.Header.Height = 600;
    for (int i = 0; i < 10; ++i) {
        TImageDescription digit{8, 12, 10, 0, std::vector<uint32_t>(96)};
        for (auto& pixel : digit.Pixels) pixel = random() % 2 ? 0xFFFFFF : 0;
        book.Images.push_back(digit);
    }
    for (int a = 0; a < 200; ++a) book.Anchors.push_back({"anchor" + std::to_string(a), a * 10});
    for (int s = 0; s < 20; ++s) book.Styles.push_back({"Arial", uint8_t(s % 4), 10 + s, s * 4242, 1, ""});
    for (int p = 0; p < pages; ++p) book.Pages.push_back(TextPage(random));
    return book;
}

const TWrittenBook& BookOf2000Pages() {
    static const TWrittenBook book = WriteBookWithLayout(LargeBook(2000));
    return book;
}

// The compressed blocks (int32 n, then bzip2) of the first pages.
struct TBlocks {
    std::vector<uint8_t> Bytes;       // the blocks one after another
    std::vector<int32_t> Offsets;     // where each begins
    std::vector<int32_t> Contents;    // decompressed sizes
    int64_t ContentBytes = 0;
};

const TBlocks& PageBlocks() {
    static const TBlocks blocks = [] {
        std::mt19937 random(11);
        TBlocks b;
        for (int p = 0; p < 64; ++p) {
            std::vector<uint8_t> record = EncodePageContent(TextPage(random));
            b.Offsets.push_back(static_cast<int32_t>(b.Bytes.size()));
            b.Contents.push_back(static_cast<int32_t>(record.size()));
            b.ContentBytes += int64_t(record.size());
            std::vector<uint8_t> block = CompressedBlock(record);
            b.Bytes.insert(b.Bytes.end(), block.begin(), block.end());
        }
        return b;
    }();
    return blocks;
}

// Every block through ReadBlock, from a borrowed block into one reused stream.
void ReadAllBlocks(const TBlocks& blocks, TMemFile& target) {
    TPtrFile source(blocks.Bytes.data(), static_cast<int32_t>(blocks.Bytes.size()));
    for (size_t i = 0; i < blocks.Offsets.size(); ++i) {
        ReadBlock(source, target);
        benchmark::DoNotOptimize(target.Data.data());
    }
}

// libbz2 alone: each stream straight from the blocks into a buffer of its
// exact size (and one byte for the call that finds the end marker).
bool DecompressAllBare(const TBlocks& blocks, std::vector<char>& out) {
    bool ok = true;
    for (size_t i = 0; i < blocks.Offsets.size(); ++i) {
        const uint8_t* block = blocks.Bytes.data() + blocks.Offsets[i];
        int32_t n = 0;
        std::memcpy(&n, block, 4);
        out.resize(size_t(blocks.Contents[i]) + 1);
        bz_stream stream{};
        BZ2_bzDecompressInit(&stream, 0, 0);
        stream.next_in = const_cast<char*>(reinterpret_cast<const char*>(block + 4));
        stream.avail_in = unsigned(n);
        stream.next_out = out.data();
        stream.avail_out = unsigned(out.size());
        int status;
        do status = BZ2_bzDecompress(&stream);
        while (status == BZ_OK);
        BZ2_bzDecompressEnd(&stream);
        ok = ok && status == BZ_STREAM_END;
        benchmark::DoNotOptimize(out.data());
    }
    return ok;
}

void BM_ReadBlock(benchmark::State& state) {
    const TBlocks& blocks = PageBlocks();
    TMemFile target;
    for (auto _ : state) ReadAllBlocks(blocks, target);
    state.SetBytesProcessed(state.iterations() * blocks.ContentBytes);
}
BENCHMARK(BM_ReadBlock);

void BM_BareBzip2(benchmark::State& state) {
    const TBlocks& blocks = PageBlocks();
    std::vector<char> out;
    for (auto _ : state)
        if (!DecompressAllBare(blocks, out)) state.SkipWithError("bzip2 failed");
    state.SetBytesProcessed(state.iterations() * blocks.ContentBytes);
}
BENCHMARK(BM_BareBzip2);

// Both in turn within each iteration, so that a busy machine slows both alike;
// overhead_pct is the framing's cost on top of libbz2.
void BM_ReadBlockOverhead(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const TBlocks& blocks = PageBlocks();
    TMemFile target;
    std::vector<char> out;
    Clock::duration bare{}, framed{};
    for (auto _ : state) {
        auto t0 = Clock::now();
        DecompressAllBare(blocks, out);
        auto t1 = Clock::now();
        ReadAllBlocks(blocks, target);
        auto t2 = Clock::now();
        bare += t1 - t0;
        framed += t2 - t1;
    }
    state.counters["overhead_pct"] = 100.0 * (double(framed.count()) / double(bare.count()) - 1.0);
}
BENCHMARK(BM_ReadBlockOverhead);

// What the reader does with a book before showing a page: every section read.
void OpenAndIndex(TFile& source) {
    size_t pages = 0;
    WalkContainer(source, {
        .Anchors = [](TFile& content) { benchmark::DoNotOptimize(DecodeAnchors(content)); },
        .PageIndex = [&](const std::vector<int32_t>& offsets) { pages = offsets.size(); },
    });
    benchmark::DoNotOptimize(pages);
}

void BM_OpenAndIndex2000PagesInMemory(benchmark::State& state) {
    const TWrittenBook& book = BookOf2000Pages();
    for (auto _ : state) {
        TPtrFile source(book.Bytes.data(), static_cast<int32_t>(book.Bytes.size()));
        OpenAndIndex(source);
    }
    state.counters["book_MB"] = double(book.Bytes.size()) / 1e6;
}
BENCHMARK(BM_OpenAndIndex2000PagesInMemory)->Unit(benchmark::kMicrosecond);

void BM_OpenAndIndex2000PagesFromDisk(benchmark::State& state) {
    const TWrittenBook& book = BookOf2000Pages();
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "leafkit-bench-book.bin";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(book.Bytes.data()), std::streamsize(book.Bytes.size()));
    }
    for (auto _ : state) {
        std::unique_ptr<TFile> source = OpenBookSource({}, path.string());
        OpenAndIndex(*source);
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_OpenAndIndex2000PagesFromDisk)->Unit(benchmark::kMicrosecond);

// A book with as many distinct styles as items can name: merging each record
// into the table must take constant time, not a scan of the table.
const std::vector<uint8_t>& BookOfMostStyles() {
    static const std::vector<uint8_t> bytes = [] {
        std::mt19937 random(5);
        TBookDescription book = LargeBook(1);
        book.Styles.clear();
        for (int32_t s = 0; s < kMaxStyles - BuiltInStyles; ++s)
            book.Styles.push_back({"Arial", 0, s + 1, int32_t(random()), 1, s % 3 ? "" : "#a" + std::to_string(s)});
        return WriteBook(book);
    }();
    return bytes;
}

void BM_LoadBookOfMostStyles(benchmark::State& state) {
    const std::vector<uint8_t>& bytes = BookOfMostStyles();
    for (auto _ : state) {
        TBook book;
        auto source = std::make_unique<TMemFile>();
        source->Data = bytes;
        LoadBook(book, std::move(source));
        benchmark::DoNotOptimize(StyleTable.size());
    }
    state.counters["styles"] = double(StyleTable.size());
}
BENCHMARK(BM_LoadBookOfMostStyles)->Unit(benchmark::kMillisecond);

// A block that expands a thousandfold, read to the images block's limit's
// sixteenth: the output doubles as it grows, so the copies stay a small part.
void BM_ReadBlockExpandingAThousandfold(benchmark::State& state) {
    static const std::vector<uint8_t> block = CompressedBlock(std::vector<uint8_t>(size_t(kMaxDecompressedBytes / 16)));
    for (auto _ : state) {
        TPtrFile source(block.data(), static_cast<int32_t>(block.size()));
        benchmark::DoNotOptimize(ReadBlockContent(source).Length);
    }
    state.SetBytesProcessed(state.iterations() * kMaxDecompressedBytes / 16);
}
BENCHMARK(BM_ReadBlockExpandingAThousandfold)->Unit(benchmark::kMillisecond);

}  // namespace
