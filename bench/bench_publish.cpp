// Publishing speed: a plain 1000-page book in two styles (body text with
// italic words), from Markdown to the written container. The goal is under
// two seconds for the whole book.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "tools/bookwriter.h"
#include "tools/publisher/publisher.h"

namespace {

constexpr int32_t kPages = 1000;
constexpr size_t kWords = 292000;  // a little more than 1000 pages of the default page

// Prose-like words in a fixed pseudo-random order, the short common ones far
// more often than the long ones, as in English prose; every eleventh word
// italic, paragraphs of 60 to 180 words.
std::string PlainBook() {
    static const std::vector<std::string> vocabulary = {
        "the", "of", "and", "a", "to", "in", "was", "she", "it", "that", "her", "as", "said", "with", "all",
        "at", "for", "had", "you", "on", "but", "not", "little", "Alice", "very", "down", "this", "out", "what",
        "herself", "thought", "about", "could", "would", "again", "curious", "garden", "moment", "rabbit",
        "wonder", "telescope", "remarkable", "disappointment", "conversation", "underneath", "waistcoat",
        "marmalade", "considering", "opportunity", "knowledge", "particular", "beautifully", "somewhere",
        "afterwards", "certainly", "everything", "impossible", "fountains", "flowers", "passage", "curtain"};
    std::string text = "---\ntitle: Plain book\nhyphenate: yes\n---\n\n";
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    size_t inParagraph = 0, paragraphLength = 100;
    for (size_t w = 0; w < kWords; ++w) {
        const double u = (next() % 10000) / 10000.0;
        const std::string& word = vocabulary[size_t(u * u * u * double(vocabulary.size()))];
        text += w % 11 == 5 ? "*" + word + "*" : word;
        if (++inParagraph == paragraphLength) {
            text += ".\n\n";
            inParagraph = 0;
            paragraphLength = 60 + next() % 121;
        } else {
            text += next() % 9 == 0 ? ", " : " ";
        }
    }
    return text;
}

void BM_PublishThousandPages(benchmark::State& state) {
    plat::Start(plat::TBackendKind::Headless);
    const std::string source = PlainBook();
    size_t pages = 0, bytes = 0;
    for (auto _ : state) {
        TPageBlocks blocks;  // as leafkit-tool publish writes: pages compressed while the rest are laid out
        TPublishOptions options;
        options.OnPage = [&](int32_t, const TPageDescription& page) { blocks.Add(page); };
        TBookDescription book = PublishText(source, ".", "plain.md", options);
        std::vector<uint8_t> written = WriteBookWithLayout(book, blocks.Take()).Bytes;
        pages = book.Pages.size();
        bytes = written.size();
        benchmark::DoNotOptimize(written.data());
    }
    if (pages < size_t(kPages)) state.SkipWithError(("the book has only " + std::to_string(pages) + " pages").c_str());
    state.counters["pages"] = double(pages);
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_PublishThousandPages)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
