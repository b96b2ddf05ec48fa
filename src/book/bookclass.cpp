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
    if (n > LastPage()) {
        if (OnPastEnd) OnPastEnd();
        return;
    }
    if (Current > LastPage()) Current = 0;
    if (n == Current) return;
    Pages[size_t(Current)].ReleaseContent();
    if (Current < LastPage()) Pages[size_t(Current) + 1].ReleaseContent();
    Current = n;
    if (OnPageChanged) OnPageChanged();
}

void TBook::NextPage() {
    int32_t step = IsSpread() && CurrentIsPaired() ? 2 : 1;
    GoToPage(SaturateToInt32(int64_t(Current) + step));
}

void TBook::PreviousPage() {
    int32_t step = IsSpread() && Current > Header.FirstPairedPage ? 2 : 1;
    GoToPage(SaturateToInt32(int64_t(Current) - step));
}

int32_t TBook::ContentWidth() const {
    return SaturateToInt32(int64_t(Header.Width) - (int64_t(Header.LeftMargin) + Header.RightMargin));
}

bool TBook::IsSpread() const { return 2 * int64_t(ContentWidth()) < Header.Width; }

bool TBook::CurrentIsPaired() const { return Current >= Header.FirstPairedPage; }

int32_t TBook::SpreadLeftPage(int32_t n) const {
    bool odd = (int64_t(n) - Header.FirstPairedPage) % 2 != 0;
    return odd ? SaturateToInt32(int64_t(n) - 1) : n;
}

TPage* TBook::CurrentContent() { return Decoded(Current); }

TPage* TBook::FacingContent() { return Current < LastPage() ? Decoded(Current + 1) : nullptr; }

TPage* TBook::Decoded(int32_t index) {
    if (index < 0 || index > LastPage()) return nullptr;
    TPage& page = Pages[size_t(index)];
    if (page.Unloaded == 0) return &page;
    const std::string name = "page " + std::to_string(index) + ": ";
    try {
        LoadPageContent(page, *Source);
    } catch (const TBookError& error) {
        PageError = name + error.what();
    } catch (const std::bad_alloc& error) {
        PageError = name + (dynamic_cast<const TOutOfMemory*>(&error) ? error.what() : "out of memory");
    }
    return &page;
}
