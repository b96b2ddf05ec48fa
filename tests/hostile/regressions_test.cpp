// Every input that ever made a fuzz target fail, replayed through the same
// harness: regressions/reader holds whole books, regressions/decoders one
// section's content after its selector byte (see tools/bookexercise.h),
// regressions/settings settings files. Each must run through without a fault
// (the suite also runs under the sanitizers).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <span>
#include <vector>

#include "tools/bookexercise.h"

namespace {

namespace fs = std::filesystem;

void ReplayEach(const char* target, const std::function<void(std::vector<uint8_t>)>& exercise) {
    const fs::path dir = fs::path(__FILE__).parent_path() / "regressions" / target;
    if (!fs::exists(dir)) return;
    for (const auto& entry : fs::directory_iterator(dir)) {
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        exercise({std::istreambuf_iterator<char>(in), {}});
    }
}

TEST(FuzzRegressions, EveryBookThatFailedIsReadThrough) {
    ReplayEach("reader", [](std::vector<uint8_t> book) { ExerciseReader(std::move(book)); });
}

TEST(FuzzRegressions, EverySectionThatFailedIsDecodedThrough) {
    ReplayEach("decoders", [](std::vector<uint8_t> input) {
        ExerciseDecoder(input);
        EXPECT_TRUE(ExerciseBzip2Decoder(input)) << "the bzip2 decoders disagree";
    });
}

// The harness's bzip2 check itself, on inputs of the kinds the fuzzer starts from.
TEST(FuzzRegressions, TheBzip2DecodersAgreeOnSeedLikeInputs) {
    std::vector<std::vector<uint8_t>> inputs = {{}, {0}, {'B', 'Z', 'h', '9'}, std::vector<uint8_t>(3000, 'a')};
    std::vector<uint8_t> text;
    for (int i = 0; i < 400; ++i) text.push_back(static_cast<uint8_t>("a light leaf turns "[i % 19]));
    inputs.push_back(text);
    std::vector<uint8_t> noise(2000);
    uint32_t state = 1;
    for (auto& byte : noise) byte = static_cast<uint8_t>((state = state * 1103515245u + 12345u) >> 24);
    inputs.push_back(noise);
    for (const auto& input : inputs) EXPECT_TRUE(ExerciseBzip2Decoder(input)) << input.size() << " bytes";
}

TEST(FuzzRegressions, EverySettingsFileThatFailedIsReadAsAUsableStoreOrNone) {
    ReplayEach("settings", [](std::vector<uint8_t> file) { EXPECT_TRUE(ExerciseSettingsStore(file)); });
}

}  // namespace
