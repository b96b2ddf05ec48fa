// Publishing: a Markdown source with its front matter and pictures becomes a
// complete book, laid out through the reader's own text layer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tools/bookwriter.h"

struct TPublishOptions {
    // Gets every page once it is complete, with its index: for progress, and
    // to compress pages while the rest are laid out (TPageBlocks).
    std::function<void(int32_t index, const TPageDescription& page)> OnPage;
    std::string HyphenationDictionary;          // empty: the English one
};

// Lays out the source file into a book. Needs a started platform. Every
// failure raises std::runtime_error whose text begins "SOURCE:LINE: " when it
// belongs to a line of the source, "SOURCE: " otherwise.
TBookDescription PublishBook(const std::filesystem::path& source, const TPublishOptions& options = {});
// The same for source text given directly (tests); pictures are found in folder.
TBookDescription PublishText(const std::string& text, const std::filesystem::path& folder,
                             const std::string& sourceName, const TPublishOptions& options = {});
