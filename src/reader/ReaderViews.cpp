// Prepared views: while the reader waits for input it draws, off screen, the
// view the next turn would show and the one the previous turn would show, and
// keeps the view a turn leaves, each packed as what differs from the clean
// page. A turn shows its view by unpacking it into the spare image and
// exchanging pixels and item maps; the view it leaves stays whole in the
// spare until the reader waits again, when it is packed and the spare
// dropped. A kept view is a cache: the book holds its pages only
// once it is shown, its decoding refusals are reported when it is shown, and
// it is used only when drawing now would give exactly it (the same page,
// images, styles and glyph settings, and a text state it did not depend on or
// that is the one it started from), else the view is drawn as always.
#include <algorithm>
#include <exception>
#include <new>
#include <utility>

#include "book/bookstyle.h"
#include "platform/platform.h"
#include "reader/ReaderClass.h"

namespace {

// Draws into a cached view's pixels and item map as if they were the window's:
// they are exchanged with the page surface's and the hit map's for the scope.
class TDrawingInto {
public:
    TDrawingInto(TSurface& surface, T2D& map, TXif& pixels, T2D& cachedMap)
        : Surface(surface), Map(map), Pixels(pixels), CachedMap(cachedMap) {
        Surface.SwapPixels(Pixels);
        Map.Swap(CachedMap);
    }
    ~TDrawingInto() {
        Surface.SwapPixels(Pixels);
        Map.Swap(CachedMap);
    }
    TDrawingInto(const TDrawingInto&) = delete;
    TDrawingInto& operator=(const TDrawingInto&) = delete;

private:
    TSurface& Surface;
    T2D& Map;
    TXif& Pixels;
    T2D& CachedMap;
};

}  // namespace

void TLeafkit::NextPage() {
    Turning = TTurn::Next;
    Book->NextPage();
    Turning = TTurn::None;
}

void TLeafkit::PreviousPage() {
    Turning = TTurn::Previous;
    Book->PreviousPage();
    Turning = TTurn::None;
}

// The view of the current page, drawn as always; the pages it decodes and
// how its drawing used the text state are noted, so that the view can be kept
// when a turn leaves it.
void TLeafkit::DrawCurrentView() {
    const int32_t page = Book->CurrentPage();
    std::vector<TViewPage> decoded;
    Surface->BeginTrace();
    DrawView(page, [&](int32_t index) {
        const uint32_t refusals = Book->Refusals;
        TPage* content = index == page ? Book->CurrentContent() : Book->FacingContent();
        TViewPage& noted = decoded.emplace_back();
        noted.Index = index;
        if (Book->Refusals != refusals) noted.Refusal = Book->PageError;
        return content;
    });
    const TTextTrace trace = Surface->EndTrace();
    const int32_t drawings = FrontLeft || Front.Page != page ? 1 : Front.Drawings + 1;
    Front = {page, std::move(decoded), trace, drawings, CurrentKey()};
    FrontLeft = false;
}

// Shows a prepared view of the current page: its pages become the book's,
// its refusals are reported, its pixels and item map the window's, and the
// text state becomes what drawing it would leave. The view on screen until
// now takes the cache's place, ready for the turn back.
bool TLeafkit::AdoptView(TCachedView& view) {
    const int32_t page = Book->CurrentPage();
    if (!Usable(view, page)) return false;
    for (const TViewPage& cached : view.Content)
        if (cached.Index < 0 || cached.Index > Book->LastPage() || Book->Pages[size_t(cached.Index)].Unloaded == 0)
            return false;
    if (!view.InSpare) {
        PackSpareView();
        try {
            EnsureSpare();
        } catch (const std::bad_alloc&) {
            return false;  // drawn as always instead
        }
        view.Pixels.UnpackInto(*Spare, Background);
    }
    if (!Surface->ContinueAfter(view.Trace)) return false;
    std::vector<TViewPage> shown;
    for (TViewPage& cached : view.Content) {
        Book->AdoptContent(cached.Index, std::move(cached.Content.Lines));
        if (cached.Refusal) Book->PageError = *cached.Refusal;
        TViewPage& noted = shown.emplace_back();
        noted.Index = cached.Index;
        noted.Refusal = cached.Refusal;
    }
    Surface->SwapPixels(*Spare);
    HitMap->Swap(view.Map);
    TFrontView left = std::exchange(Front, TFrontView{page, std::move(shown), view.Trace, 1, view.Key});
    FrontLeft = false;
    KeepLeftView(view, std::move(left));
    // What was ahead is behind now, and the other way round.
    std::swap(Ahead, Behind);
    ++PreparedTurns;
    return true;
}

// A view on screen can be kept when it was drawn once, as drawing it now would.
bool TLeafkit::Keepable(const TFrontView& view) const {
    return view.Page >= 0 && view.Drawings == 1 && view.Key == CurrentKey();
}

// The view the turn left is in the spare image and `view`'s map now; it is
// kept with the content the turn released when that is all of the view's
// content and the view was drawn once, from that content as decoded.
void TLeafkit::KeepLeftView(TCachedView& view, TFrontView&& left) {
    view.Page = -1;
    view.Content.clear();
    view.Pixels.Clear();
    view.InSpare = false;
    if (!Keepable(left)) return;
    std::vector<TViewPage> content;
    for (const TViewPage& page : left.Pages) {
        auto released = std::find_if(LeftContent.begin(), LeftContent.end(),
                                     [&](const TViewPage& c) { return c.Index == page.Index; });
        if (released == LeftContent.end()) return;
        TViewPage& kept = content.emplace_back(std::move(*released));
        kept.Refusal = page.Refusal;
    }
    view.InSpare = true;
    view.Content = std::move(content);
    view.Trace = left.Trace;
    view.Key = left.Key;
    view.Page = left.Page;
}

bool TLeafkit::Usable(const TCachedView& view, int32_t page) const {
    if (view.Page < 0 || view.Page != page) return false;
    const bool whole = view.InSpare && Spare && Spare->Width == Surface->Width && Spare->Height == Surface->Height;
    if (!whole && !view.Pixels.Fits(Surface->Width, Surface->Height, Background)) return false;
    if (view.Key != CurrentKey()) return false;
    return view.Trace.Independent || view.Trace.Start == Surface->TextState();
}

TLeafkit::TViewKey TLeafkit::CurrentKey() const {
    return {ImagesGeneration, StyleTableGeneration(), Surface->GlyphTransparency, Surface->GlyphKey};
}

void TLeafkit::DropCachedViews() {
    Ahead = {};
    Behind = {};
    Spare.reset();
}

void TLeafkit::EnsureSpare() {
    const int32_t width = Surface->Width, height = Surface->Height;
    if (!Spare || Spare->Width != width || Spare->Height != height) Spare = std::make_unique<TXif>(width, height, true);
}

// The view whose pixels are the spare image's is packed, so that the spare
// can be drawn into, unpacked into or dropped; one that cannot be packed is
// dropped, as a cache may be.
void TLeafkit::PackSpareView() {
    for (TCachedView* view : {&Ahead, &Behind}) {
        if (!view->InSpare) continue;
        view->InSpare = false;
        try {
            view->Pixels.Pack(*Spare, Background);
        } catch (const std::bad_alloc&) {
            view->Page = -1;
            view->Content.clear();
        }
    }
}

// Draws the view of `page` into the cache as Render would draw it now, from
// pages decoded for the cache alone; the text state is put back afterwards.
void TLeafkit::PrepareView(TCachedView& view, int32_t page) {
    PackSpareView();
    view.Page = -1;
    view.Content.clear();
    view.Pixels.Clear();
    // The pages are decoded while no spare image is held, and the heap the
    // decompressor freed is given back before the spare is made, so that its
    // working memory (megabytes for a picture) and a page-sized image are
    // never resident at once; the pictures of the views drawn before are in
    // their pixels, and only this view's are held while it is drawn.
    Spare.reset();
    Book->ReleasePictures();
    DecodeViewContent(view, page);
    plat::ReturnFreeMemory();
    EnsureSpare();
    const int32_t width = Surface->Width, height = Surface->Height;
    if (view.Map.Width != width || view.Map.Height != height) view.Map.Create(width, height);
    const TTextState start = Surface->TextState();
    Surface->BeginTrace();
    try {
        TDrawingInto into(*Surface, *HitMap, *Spare, view.Map);
        DrawView(page, [&](int32_t index) -> TPage* {
            for (TViewPage& cached : view.Content)
                if (cached.Index == index) return &cached.Content;
            return nullptr;
        });
    } catch (...) {
        Surface->EndTrace();
        Surface->SetTextState(start);
        view.Content.clear();
        throw;
    }
    view.Trace = Surface->EndTrace();
    Surface->SetTextState(start);
    view.Pixels.Pack(*Spare, Background);
    view.Key = CurrentKey();
    view.Page = page;
}

// The pages the view of `page` shows, decoded for the cache alone.
void TLeafkit::DecodeViewContent(TCachedView& view, int32_t page) {
    auto decode = [&](int32_t index) {
        TViewPage& cached = view.Content.emplace_back();
        cached.Index = index;
        cached.Content.Unloaded = 0;
        std::string refusal;
        if (!Book->DecodeDetached(index, cached.Content.Lines, refusal)) cached.Refusal = refusal;
    };
    decode(page);
    if (ShowsFacing(page)) decode(page + 1);
}

// A view is prepared only for a turn that keeps the window's width: a width
// change draws anew anyway. A view the turn cannot show (one left at the end
// of the book, or before a width change) is not kept for later: the memory
// of a page's pixels, content and pictures for a turn the reader may never
// make.
void TLeafkit::PrepareMissing(TCachedView& view, int32_t page) {
    if (Usable(view, page)) return;
    view = {};
    if (page < 0 || page > Book->LastPage() || page == Book->CurrentPage()) return;
    if (WidthTargetFor(page) != 0 || Width() != ViewWidth) return;
    PrepareView(view, page);
}

// Once a drawing's views are all prepared, their pictures are let go (their
// pixels are in the views; drawing one again decodes it again), and so is
// the heap the drawing and the turn freed.
void TLeafkit::SettleMemory() {
    Book->ReleasePictures();
    plat::ReturnFreeMemory();
    MemorySettled = true;
}

// The next turn's view first; the previous turn's only while nothing waits.
// A tool listening to the item map sees only the views it asks for.
void TLeafkit::Idle() {
    if (Drawing != TDrawing::Fast || !Book || Book->Pages.empty() || !Surface || !HitMap || HitMap->OnFillRect || Terminated)
        return;
    try {
        PrepareMissing(Ahead, Book->NextTarget());
        if (plat::EventPending()) return;
        PrepareMissing(Behind, std::max(Book->PreviousTarget(), 0));
        if (plat::EventPending()) return;
        // Every view packed, the image they were drawn in is not kept.
        PackSpareView();
        Spare.reset();
        if (!MemorySettled) SettleMemory();
    } catch (const std::exception&) {
        DropCachedViews();  // a cache: what could not be prepared is drawn when asked for
    }
}
