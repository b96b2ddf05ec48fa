// Named anchors of the open book: targets of internal links.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/MyClasses.h"

struct TAnchor {
    std::string Name;
    int32_t Page = 0;  // page index, first page 0
};

// The anchors of the one open book, in block order.
extern std::vector<TAnchor> AnchorList;

// Reads an anchors block's content (count, then the records) from the stream's
// position. A damaged block, or one of more than kMaxAnchors anchors, raises
// TBookError.
std::vector<TAnchor> DecodeAnchors(TFile& stream);
// The same, replacing AnchorList; a damaged block leaves AnchorList as it was.
void ReadAnchors(TFile& stream);
