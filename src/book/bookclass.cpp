#include "book/bookclass.h"

#include <new>

#include "base/BookError.h"
#include "book/bookstyle.h"
#include "book/imageclass.h"

void TBook::Clear() {
    ResetStyles();
    ImageList.clear();
}

void TBook::GoToPage(int32_t n) {
    if (Pages.empty()) return;
    if (n < 0) n = 0;
    // Unlike a negative target, which becomes page 0, a target past the end is not clamped: the
    // current page stays and only OnPastEnd hears of it.
    if (n > LastPage()) {
        if (OnPastEnd) OnPastEnd();
        return;
    }
    // Pages can be replaced from outside by a shorter list; Release below would then index past
    // its end.
    if (Current > LastPage()) Current = 0;
    if (n == Current) return;
    Release(Current);
    // FacingContent may have decoded the following page too.
    if (Current < LastPage()) Release(Current + 1);
    Current = n;
    if (OnPageChanged) OnPageChanged();
}

void TBook::Release(int32_t index) {
    TPage& page = Pages[size_t(index)];
    if (OnContentReleased && page.Offset != 0 && page.Unloaded == 0) OnContentReleased(index, std::move(page.Lines));
    page.ReleaseContent();
}

void TBook::NextPage() { GoToPage(NextTarget()); }

void TBook::PreviousPage() { GoToPage(PreviousTarget()); }

int32_t TBook::NextTarget() const {
    int32_t step = IsSpread() && CurrentIsPaired() ? 2 : 1;
    return SaturateToInt32(int64_t(Current) + step);
}

// The comparison is strict: with FirstPairedPage 2 in a spread, page 4 goes back to 2, but page 2
// goes back one to the unpaired page 1.
int32_t TBook::PreviousTarget() const {
    int32_t step = IsSpread() && Current > Header.FirstPairedPage ? 2 : 1;
    return SaturateToInt32(int64_t(Current) - step);
}

int32_t TBook::ContentWidth() const {
    return SaturateToInt32(int64_t(Header.Width) - (int64_t(Header.LeftMargin) + Header.RightMargin));
}

// Width 1000 with margins of 300 each leaves 400, and 800 < 1000 makes a spread; margins of 200
// leave 600, and 1200 does not.
bool TBook::IsSpread() const { return 2 * int64_t(ContentWidth()) < Header.Width; }

bool TBook::CurrentIsPaired() const { return IsPaired(Current); }

bool TBook::IsPaired(int32_t page) const { return page >= Header.FirstPairedPage; }

int32_t TBook::SpreadLeftPage(int32_t n) const {
    // Compared with 0 rather than 1 because the remainder is -1 for an odd distance below
    // FirstPairedPage. With FirstPairedPage 1, page 4 gives 3 and page 0 gives -1.
    bool odd = (int64_t(n) - Header.FirstPairedPage) % 2 != 0;
    return odd ? SaturateToInt32(int64_t(n) - 1) : n;
}

TPage* TBook::CurrentContent() { return Decoded(Current); }

TPage* TBook::FacingContent() { return Current < LastPage() ? Decoded(Current + 1) : nullptr; }

TPage* TBook::Decoded(int32_t index) {
    if (index < 0 || index > LastPage()) return nullptr;
    TPage& page = Pages[size_t(index)];
    if (page.Unloaded == 0) return &page;
    // Marked as loaded before decoding, so a refused page stays empty instead of being decoded
    // again at each request.
    page.Unloaded = 0;
    std::string refusal;
    if (!DecodeDetached(index, page.Lines, refusal)) PageError = refusal;
    return &page;
}

namespace {

// Put before a refusal; made only when a page is refused.
std::string PageName(int32_t index) { return "page " + std::to_string(index) + ": "; }

}  // namespace

bool TBook::DecodeDetached(int32_t index, TLines& lines, std::string& refusal) {
    lines.clear();
    // An index outside the book is no refusal: it gives no lines and leaves Refusals alone.
    if (index < 0 || index > LastPage()) return true;
    // Decoding fills this temporary page, so lines decoded before an exception are dropped with
    // it.
    TPage detached;
    detached.Offset = Pages[size_t(index)].Offset;
    try {
        LoadPageContent(detached, *Source);
        lines = std::move(detached.Lines);
        return true;
    } catch (const TBookError& error) {
        refusal = PageName(index) + error.what();
    } catch (const std::bad_alloc& error) {
        refusal = PageName(index) + (dynamic_cast<const TOutOfMemory*>(&error) ? error.what() : "out of memory");
    }
    ++Refusals;
    return false;
}

bool TBook::AdoptContent(int32_t index, TLines&& lines) {
    if (index < 0 || index > LastPage()) return false;
    TPage& page = Pages[size_t(index)];
    if (page.Unloaded == 0) return false;
    page.Unloaded = 0;
    page.Lines = std::move(lines);
    return true;
}

void TBook::ReleasePictures() {
    std::vector<bool> everyPage(ImageList.size(), false);
    for (const int64_t index : Header.PicturesOfEveryPage())
        if (index >= 0 && index < int64_t(everyPage.size())) everyPage[size_t(index)] = true;
    for (size_t i = 0; i < ImageList.size(); ++i)
        if (!everyPage[i]) ImageList[i]->ReleasePicture();
}
