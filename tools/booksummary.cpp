/*
 * Gathers header, anchors and page count through callbacks during one walk of the container; five
 * index offsets mean four pages.
 */
#include "tools/booksummary.h"

TBookSummary SummariseBook(TFile& source) {
    TBookSummary summary;
    WalkContainer(source, {
        .Header = [&](const TBookHeader& header) { summary.Header = header; },
        .Anchors = [&](TFile& content) { summary.Anchors = DecodeAnchors(content); },
        .PageIndex = [&](const std::vector<int32_t>& offsets) { summary.Pages = static_cast<int32_t>(offsets.size()) - 1; },
    });
    return summary;
}
