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
    int32_t LastPage() const { return static_cast<int32_t>(Pages.size()) - 1; }
    void GoToPage(int32_t n);
    void NextPage();
    void PreviousPage();
    // The pages NextPage and PreviousPage ask GoToPage for.
    int32_t NextTarget() const;
    int32_t PreviousTarget() const;

    int32_t ContentWidth() const;
    bool IsSpread() const;
    bool CurrentIsPaired() const;
    bool IsPaired(int32_t page) const;  // shown with the page after it in a spread
    int32_t SpreadLeftPage(int32_t n) const;  // -1 is possible; GoToPage makes it 0

    // The current page with its lines decoded; none for a book without pages.
    TPage* CurrentContent();
    // The page after the current one, decoded; none on the last page.
    TPage* FacingContent();

    // Decodes a page's content into `lines` without loading the page itself;
    // false, with the reason as PageError would give it, when it is refused.
    bool DecodeDetached(int32_t index, TLines& lines, std::string& refusal);
    // Makes lines decoded by DecodeDetached the content of an unloaded page, as
    // if it had been decoded now; false (nothing changes) for a loaded page.
    bool AdoptContent(int32_t index, TLines&& lines);
    // Lets go of every decoded picture but those drawn with every page: a page
    // decoded later decodes its pictures again, and drawing a page whose
    // pictures were let go decodes them as it draws them.
    void ReleasePictures();

    TBookHeader Header;
    TPages Pages;
    std::unique_ptr<TFile> Source;
    std::function<void()> OnPageChanged;  // each called only when set
    std::function<void()> OnPastEnd;
    // Why a page was refused when it was last decoded; set on each refusal and
    // left for the caller to clear. A refused page shows empty and the rest of
    // the book stays readable.
    std::string PageError;
    // How many decodes were refused so far: tells a caller whether its decode
    // was, whatever PageError held before.
    uint32_t Refusals = 0;
    // Given the lines of each page whose content GoToPage releases, instead of
    // their being destroyed; the page is unloaded all the same.
    std::function<void(int32_t index, TLines&& lines)> OnContentReleased;

private:
    TPage* Decoded(int32_t index);
    void Release(int32_t index);

    int32_t Current = 0;
};
