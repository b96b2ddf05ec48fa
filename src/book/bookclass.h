// The one open book: its header, its pages, the current page, and the rules
// for turning one page at a time, or two when the book is laid out in spreads.
// It tells the reader window about page changes through two callbacks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/MyClasses.h"
#include "book/loading.h"
#include "book/paraclasses.h"

using TPages = std::vector<TPage>;

class TBook {
public:
    // Resets the style table to its built-in styles and releases every image.
    // The pages are untouched.
    void Clear();

    int32_t CurrentPage() const { return Current; }
    void GoToPage(int32_t n);
    void NextPage();
    void PreviousPage();

    int32_t ContentWidth() const;
    bool IsSpread() const;
    bool CurrentIsPaired() const;
    int32_t SpreadLeftPage(int32_t n) const;  // -1 is possible; GoToPage makes it 0

    // The current page with its lines decoded; none for a book without pages.
    TPage* CurrentContent();
    // The page after the current one, decoded; none on the last page.
    TPage* FacingContent();

    TBookHeader Header;
    TPages Pages;
    std::unique_ptr<TFile> Source;
    std::function<void()> OnPageChanged;  // each called only when set
    std::function<void()> OnPastEnd;
    // Why a page was refused when it was last decoded; set on each refusal and
    // left for the caller to clear. A refused page shows empty and the rest of
    // the book stays readable.
    std::string PageError;

private:
    TPage* Decoded(int32_t index);
    int32_t LastPage() const { return static_cast<int32_t>(Pages.size()) - 1; }

    int32_t Current = 0;
};
