#include "tools/booksummary.h"

#include "base/BZip2.h"

TBookSummary SummariseBook(TFile& source) {
    TBookSummary summary;
    TMemFile work;
    source.Seek(0);
    ReadHeader(source, summary.Header);
    ReadBlock(source, work, "images block");
    ReadBlock(source, work, "anchors block");
    ReadAnchors(work);
    summary.Anchors = AnchorList;
    std::vector<int32_t> index = ReadPageIndex(source);
    summary.Pages = static_cast<int32_t>(index.size()) - 1;
    SkipToStyles(source, index.back());
    ReadBlock(source, work, "styles block");
    return summary;
}
