// Fills pages with lines the way the reader draws them: from the top margin
// down, a line only while its bottom edge stays above the bottom band. Lines
// that must stay together (a heading and the line after it, the first and last
// two lines of a paragraph) move to the next page together; anchors take the
// page their mark lands on.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "book/anchorz.h"
#include "tools/bookwriter.h"

struct TFlowLine {
    TLineDescription Line;
    bool KeepWithNext = false;  // no page break between this line and the next
    bool Discardable = false;   // vertical space, dropped at the top of a page
    int32_t SourceLine = 0;
};

struct TPageFrame {
    int32_t TopMargin = 0;
    int32_t LineLimit = 0;  // a line's bottom edge must stay above this: height - bottom margin
    bool Spread = false;
    int32_t FirstPairedPage = 0;
};

class TPager {
public:
    // onPage, when set, gets every page once it is complete, with its index.
    using TPageDone = std::function<void(int32_t, const TPageDescription&)>;
    TPager(const TPageFrame& frame, std::vector<TAnchor>& anchors, TPageDone onPage = {});

    void Add(TFlowLine line);
    // The next line starts a new page; a page that gets nothing stays empty.
    void BreakPage();
    // The next line starts a new page unless the current one is still unused.
    void BreakPageIfUsed();
    // Lines at the top of pages that continue from the page before; on a
    // spread, left pages and right pages have their own.
    void SetRunningHeads(std::vector<TLineDescription> left, std::vector<TLineDescription> right);

    // The pages; a spread ends on a whole pair (a blank page completes it).
    std::vector<TPageDescription> Finish();

    int32_t PageCount() const { return static_cast<int32_t>(Pages.size()); }

private:
    void Flush();
    void Place(TFlowLine&& line);
    void StartPage(bool continued);
    bool OnLeftPage() const;

    TPageFrame Frame;
    std::vector<TAnchor>& Anchors;
    TPageDone OnPage;
    void PageDone();
    std::vector<TPageDescription> Pages;
    std::vector<TFlowLine> Pending;  // lines that stay together, not placed yet
    std::vector<TLineDescription> LeftHead, RightHead;
    int32_t Top = 0;
    bool Used = false;  // the current page holds a line with items, besides its running head
    bool NewPageNext = false;
};
