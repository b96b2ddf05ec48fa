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
    ReplayEach("decoders", [](std::vector<uint8_t> input) { ExerciseDecoder(input); });
}

TEST(FuzzRegressions, EverySettingsFileThatFailedIsReadAsAUsableStoreOrNone) {
    ReplayEach("settings", [](std::vector<uint8_t> file) { EXPECT_TRUE(ExerciseSettingsStore(file)); });
}

}  // namespace
