// Reading the settings file: time proportional to the store's size however
// many sections and values it holds (a search of every section before each
// new one took minutes for a store of a few megabytes).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <span>
#include <string>

#include "platform/settingstree.h"

namespace {

// A section per book, as the reader keeps them, each with its page.
std::string StoreOfBooks(int64_t books) {
    std::string text = "# Leafkit settings 1\n";
    for (int64_t i = 0; i < books; ++i)
        text += "[Software\\Leafkit\\Books\\Book " + std::to_string(i) + "\\1]\nLastViewedPage=" + std::to_string(i % 300) + "\n";
    return text;
}

// One section of many values.
std::string StoreOfValues(int64_t values) {
    std::string text = "# Leafkit settings 1\n[Software\\Leafkit\\Notes]\n";
    for (int64_t i = 0; i < values; ++i) text += "Note " + std::to_string(i) + "=" + std::to_string(i) + "\n";
    return text;
}

void Parse(benchmark::State& state, const std::string& text) {
    const std::span bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    for (auto _ : state) {
        auto tree = plat::settings::Parse(bytes);
        benchmark::DoNotOptimize(tree);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.SetComplexityN(state.range(0));
}

void BM_ParseStoreOfManySections(benchmark::State& state) { Parse(state, StoreOfBooks(state.range(0))); }
void BM_ParseStoreOfManyValues(benchmark::State& state) { Parse(state, StoreOfValues(state.range(0))); }

}  // namespace

BENCHMARK(BM_ParseStoreOfManySections)->RangeMultiplier(8)->Range(1 << 9, 1 << 18)->Complexity(benchmark::oN);
BENCHMARK(BM_ParseStoreOfManyValues)->RangeMultiplier(8)->Range(1 << 9, 1 << 18)->Complexity(benchmark::oN);
