// What the tool reports about a book, read the way the reader opens one:
// header, images block, anchors, page index and styles block, without decoding
// any page, and leaving the open book's lists alone. A damaged book raises
// TBookError.
#pragma once

#include <cstdint>
#include <vector>

#include "base/MyClasses.h"
#include "book/anchorz.h"
#include "book/loading.h"

struct TBookSummary {
    TBookHeader Header;
    std::vector<TAnchor> Anchors;
    int32_t Pages = 0;  // the index's entries but the last
};

TBookSummary SummariseBook(TFile& source);
