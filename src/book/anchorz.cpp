#include "book/anchorz.h"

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

void ReadAnchors(TMemFile& stream) {
    TRecordReader reader(stream, "anchors block");
    int32_t count = reader.Count("anchor count", kSmallestAnchorRecord);
    std::vector<TAnchor> anchors;
    anchors.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) anchors.push_back(ReadAnchor(reader));
    AnchorList = std::move(anchors);
}
