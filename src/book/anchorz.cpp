/*
 * Decodes a count and then, for each anchor, a name length, the name and a page number.
 * DecodeAnchors builds a list of its own, and ReadAnchors assigns it to AnchorList only after the
 * whole block has decoded.
 */
#include "book/anchorz.h"

#include "base/BookLimits.h"
#include "base/Records.h"

std::vector<TAnchor> AnchorList;

namespace {

constexpr int32_t kSmallestAnchorRecord = 8;  // name length and page, empty name

TAnchor ReadAnchor(TRecordReader& reader) {
    TAnchor anchor;
    int32_t nameLength = reader.Length("anchor name length");
    anchor.Name = reader.Text(nameLength, "anchor name");
    anchor.Page = reader.Int32("anchor page");
    return anchor;
}

}  // namespace

std::vector<TAnchor> DecodeAnchors(TFile& stream) {
    TRecordReader reader(stream, "anchors block");
    // Kept so that an excessive count is reported at the count field, not after it.
    const int64_t start = reader.Position();
    int32_t count = reader.Count("anchor count", kSmallestAnchorRecord);
    // Tested before reserve, which bounds the memory asked for even when the block is long enough
    // for more records.
    if (count > kMaxAnchors)
        reader.FailAt(start, std::to_string(count) + " anchors, more than the limit of " + std::to_string(kMaxAnchors));
    std::vector<TAnchor> anchors;
    anchors.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) anchors.push_back(ReadAnchor(reader));
    return anchors;
}

void ReadAnchors(TFile& stream) { AnchorList = DecodeAnchors(stream); }
