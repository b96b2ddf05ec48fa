/*
 * Distributes lines over pages. Add collects lines in Pending until one comes without
 * KeepWithNext; Flush then tests whether the run fits as a whole, and Place puts its lines on the
 * last page. Top, Used and NewPageNext describe that last page and are reset by StartPage. Finish
 * must be the final call, as it moves the pages out.
 */
#include "tools/publisher/pager.h"

#include "tools/publisher/sourceerror.h"

namespace {

constexpr uint16_t kAnchorMarkStyle = 3;

}  // namespace

TPager::TPager(const TPageFrame& frame, std::vector<TAnchor>& anchors, TPageDone onPage)
    : Frame(frame), Anchors(anchors), OnPage(std::move(onPage)) {}

void TPager::Add(TFlowLine line) {
    const bool keep = line.KeepWithNext;
    Pending.push_back(std::move(line));
    if (!keep) Flush();
}

// Two calls in a row leave an empty page: the second finds NewPageNext set and starts the page the
// first had only requested.
void TPager::BreakPage() {
    Flush();
    if (NewPageNext || Pages.empty()) StartPage(false);
    NewPageNext = true;
}

void TPager::BreakPageIfUsed() {
    Flush();
    if (!Pages.empty() && Used) NewPageNext = true;
}

void TPager::SetRunningHeads(std::vector<TLineDescription> left, std::vector<TLineDescription> right) {
    LeftHead = std::move(left);
    RightHead = std::move(right);
}

// With FirstPairedPage 1, pages 1, 3 and 5 are left pages.
bool TPager::OnLeftPage() const {
    const int32_t page = PageCount() - 1;
    return Frame.Spread && page >= Frame.FirstPairedPage && (page - Frame.FirstPairedPage) % 2 == 0;
}

// A page is complete once the next one starts: nothing goes back to it.
void TPager::PageDone() {
    if (OnPage && !Pages.empty()) OnPage(PageCount() - 1, Pages.back());
}

// PageDone must come before the new page is appended, since it reports the last one. OnLeftPage
// must come after, since it judges the last index.
void TPager::StartPage(bool continued) {
    PageDone();
    Pages.emplace_back();
    Top = Frame.TopMargin;
    Used = false;
    NewPageNext = false;
    if (continued) {
        for (const TLineDescription& line : OnLeftPage() ? LeftHead : RightHead) {
            Pages.back().Lines.push_back(line);
            Top += line.Height;
        }
    }
}

// A run of lines that stay together goes to the next page when it does not fit
// below what the current page holds; a run taller than a page breaks anyway.
void TPager::Flush() {
    if (Pending.empty()) return;
    if (!Pages.empty() && !NewPageNext && Used) {
        int64_t bottom = Top;
        for (const TFlowLine& line : Pending) bottom += line.Line.Height;
        // The limit itself is already too low: with LineLimit 100 a bottom edge at 99 fits, one at
        // 100 does not.
        if (bottom >= Frame.LineLimit) StartPage(true);
    }
    for (TFlowLine& line : Pending) Place(std::move(line));
    Pending.clear();
}

void TPager::Place(TFlowLine&& flow) {
    if (Pages.empty() || NewPageNext) StartPage(false);
    if (flow.Discardable && !Used) return;
    if (int64_t(Top) + flow.Line.Height >= Frame.LineLimit) {
        if (!Used) throw TSourceError(flow.SourceLine, "a line is taller than the page has room for");
        StartPage(true);
        if (flow.Discardable) return;
        // Checked again because the running head may have moved Top down.
        if (int64_t(Top) + flow.Line.Height >= Frame.LineLimit)
            throw TSourceError(flow.SourceLine, "a line is taller than the page has room for");
    }
    // Done only after any page change, so the anchor gets the page its line really lands on.
    for (const TItemDescription& item : flow.Line.Items)
        if (item.Style == kAnchorMarkStyle) Anchors.at(item.Code).Page = PageCount() - 1;
    Top += flow.Line.Height;
    Used = Used || !flow.Line.Items.empty();  // space alone leaves a page unused
    Pages.back().Lines.push_back(std::move(flow.Line));
}

std::vector<TPageDescription> TPager::Finish() {
    Flush();
    const int32_t pages = PageCount();
    // With FirstPairedPage 1 and 4 pages, 3 are paired, so a fifth is added.
    if (Frame.Spread && pages > Frame.FirstPairedPage && (pages - Frame.FirstPairedPage) % 2 == 1) StartPage(false);
    PageDone();
    return std::move(Pages);
}
