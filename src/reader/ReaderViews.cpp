// Prepared views: while the reader waits for input it draws, unseen, the
// view the next turn would show and the one the previous turn would show, and
// keeps the view a turn leaves, each packed as what differs from the clean
// page. No image beside the page surface is made for them: the view on screen
// is packed (once after it was drawn), the views to prepare are drawn
// straight into the surface and packed, and the view on screen is unpacked
// back, pixels and record as they were, before anything paints or input is
// looked for (the reader waits inside its loop). A turn shows its
// view by unpacking it into the surface and exchanging item maps; the view's
// packed pixels become the view on screen's, so that the view it leaves is
// kept without being packed again. A view on screen that was not packed when
// a turn leaves it is not kept: it is drawn when asked for. A kept view is a
// cache: the book holds its pages only once it is shown, its decoding
// refusals are reported when it is shown, and it is used only when drawing
// now would give exactly it (the same page, images, styles and glyph
// settings, and a text state it did not depend on or that is the one it
// started from), else the view is drawn as always.
#include <algorithm>
#include <exception>
#include <tuple>
#include <utility>

#include "book/bookstyle.h"
#include "platform/platform.h"
#include "reader/ReaderClass.h"

namespace {

// Draws into a cached view's item map as if it were the window's: the two are
// exchanged for the scope.
class TMappingInto {
public:
    TMappingInto(T2D& map, T2D& cachedMap) : Map(map), CachedMap(cachedMap) { Map.Swap(CachedMap); }
    ~TMappingInto() { Map.Swap(CachedMap); }
    TMappingInto(const TMappingInto&) = delete;
    TMappingInto& operator=(const TMappingInto&) = delete;

private:
    T2D& Map;
    T2D& CachedMap;
};

// While views are drawn in the page surface: however the drawing ends, the
// surface gets back the view it showed, from its packed pixels, and the record
// it had, so that the next transfer to the window sends what it would have.
class TSurfaceKept {
public:
    // shown: the surface's pixels, packed against clean.
    TSurfaceKept(TSurface& surface, const TPackedPixels& shown, const TCleanPage& clean)
        : Surface(surface), Shown(shown), Clean(clean), Record(surface.Record) {}
    ~TSurfaceKept() {
        if (Drawn)
            Shown.UnpackOver(Surface, Clean, *Drawn);
        else
            Shown.UnpackInto(Surface, Clean);
        Surface.Record = Record;
    }
    TSurfaceKept(const TSurfaceKept&) = delete;
    TSurfaceKept& operator=(const TSurfaceKept&) = delete;

    // The surface's pixels are exactly these now; none while they are drawn on.
    void Showing(const TPackedPixels* drawn) { Drawn = drawn; }

private:
    TSurface& Surface;
    const TPackedPixels& Shown;
    const TCleanPage& Clean;
    const TPixelsRecord Record;
    const TPackedPixels* Drawn = nullptr;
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
    Front.Pixels.Clear();  // the surface is drawn on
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
    Front = {page, std::move(decoded), trace, drawings, CurrentKey(), {}};  // packed once the reader waits
    FrontLeft = false;
}

// Shows a prepared view of the current page: its pages become the book's,
// its refusals are reported, its pixels (unpacked into the surface) and item
// map the window's, and the text state becomes what drawing it would leave.
// The view on screen until now takes the cache's place, ready for the turn
// back, and the shown view's packed pixels are the view on screen's.
bool TLeafkit::AdoptView(TCachedView& view) {
    const int32_t page = Book->CurrentPage();
    if (!Usable(view, page)) return false;
    for (const TViewPage& cached : view.Content)
        if (cached.Index < 0 || cached.Index > Book->LastPage() || Book->Pages[size_t(cached.Index)].Unloaded == 0)
            return false;
    if (!Surface->ContinueAfter(view.Trace)) return false;
    std::vector<TViewPage> shown;
    for (TViewPage& cached : view.Content) {
        Book->AdoptContent(cached.Index, std::move(cached.Content.Lines));
        if (cached.Refusal) Book->PageError = *cached.Refusal;
        TViewPage& noted = shown.emplace_back();
        noted.Index = cached.Index;
        noted.Refusal = cached.Refusal;
    }
    // The record tells the next transfer what the unpacking changed.
    if (FrontPacked())
        view.Pixels.UnpackOver(*Surface, Background, Front.Pixels);
    else
        view.Pixels.UnpackInto(*Surface, Background);
    HitMap->Swap(view.Map);
    TFrontView left = std::exchange(
        Front, TFrontView{page, std::move(shown), view.Trace, 1, view.Key, std::exchange(view.Pixels, {})});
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

// The view the turn left is in its packed pixels and `view`'s map now; it is
// kept with the content the turn released when that is all of the view's
// content and the view was drawn once, from that content as decoded.
void TLeafkit::KeepLeftView(TCachedView& view, TFrontView&& left) {
    view.Page = -1;
    view.Content.clear();
    view.Pixels.Clear();
    if (!Keepable(left) || !left.Pixels.Fits(Surface->Width, Surface->Height, Background)) return;
    std::vector<TViewPage> content;
    for (const TViewPage& page : left.Pages) {
        auto released = std::find_if(LeftContent.begin(), LeftContent.end(),
                                     [&](const TViewPage& c) { return c.Index == page.Index; });
        if (released == LeftContent.end()) return;
        TViewPage& kept = content.emplace_back(std::move(*released));
        kept.Refusal = page.Refusal;
    }
    view.Pixels = std::move(left.Pixels);
    view.Content = std::move(content);
    view.Trace = left.Trace;
    view.Key = left.Key;
    view.Page = left.Page;
}

bool TLeafkit::Usable(const TCachedView& view, int32_t page) const {
    if (view.Page < 0 || view.Page != page) return false;
    if (!view.Pixels.Fits(Surface->Width, Surface->Height, Background)) return false;
    if (view.Key != CurrentKey()) return false;
    return view.Trace.Independent || view.Trace.Start == Surface->TextState();
}

TLeafkit::TViewKey TLeafkit::CurrentKey() const {
    return {ImagesGeneration, StyleTableGeneration(), Surface->GlyphTransparency, Surface->GlyphKey};
}

void TLeafkit::DropCachedViews() {
    Ahead = {};
    Behind = {};
}

size_t TLeafkit::PreparedBytes() const {
    return Front.Pixels.Bytes() + Ahead.Pixels.Bytes() + Ahead.Map.CellBytes() + Behind.Pixels.Bytes() +
           Behind.Map.CellBytes();
}

bool TLeafkit::FrontPacked() const { return Front.Pixels.Fits(Surface->Width, Surface->Height, Background); }

// The surface's pixels, packed once after they were drawn.
void TLeafkit::PackFront() {
    if (!FrontPacked()) Front.Pixels.Pack(*Surface, Background);
}

// Draws the view of `page` into the cache as Render would draw it now, from
// pages decoded for the cache alone, in the surface's pixels, which the
// caller puts back; the text state is put back afterwards.
void TLeafkit::PrepareView(TCachedView& view, int32_t page) {
    view.Page = -1;
    view.Content.clear();
    view.Pixels.Clear();
    // The pictures of the views drawn before are in their pixels: only this
    // view's are held while it is drawn. The heap the decompressor freed
    // (megabytes for a picture) is given back before the view is packed.
    Book->ReleasePictures();
    DecodeViewContent(view, page);
    plat::ReturnFreeMemory();
    const int32_t width = Surface->Width, height = Surface->Height;
    if (view.Map.Width != width || view.Map.Height != height) view.Map.Create(width, height);
    const TTextState start = Surface->TextState();
    Surface->BeginTrace();
    try {
        TMappingInto into(*HitMap, view.Map);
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
    view.Pixels.Pack(*Surface, Background);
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
// make. True when the view is to be drawn.
bool TLeafkit::Missing(TCachedView& view, int32_t page) {
    if (Usable(view, page)) return false;
    view = {};
    if (page < 0 || page > Book->LastPage() || page == Book->CurrentPage()) return false;
    return WidthTargetFor(page) == 0 && Width() == ViewWidth;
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
// False when input came before both were ready. Input is looked for only
// with the surface given back: the backend may show its pixels again as it
// reads events (a window uncovered).
bool TLeafkit::PrepareMissing(int32_t next, int32_t previous) {
    const bool ahead = Missing(Ahead, next), behind = Missing(Behind, previous);
    for (auto [view, page, missing] : {std::tuple{&Ahead, next, ahead}, std::tuple{&Behind, previous, behind}}) {
        if (missing) PrepareInSurface(*view, page);
        if (plat::EventPending()) return false;
    }
    return true;
}

// The view is drawn over the view on screen, which is packed first to be put back.
void TLeafkit::PrepareInSurface(TCachedView& view, int32_t page) {
    PackFront();
    TSurfaceKept kept(*Surface, Front.Pixels, Background);
    PrepareView(view, page);
    kept.Showing(&view.Pixels);
}

// The view on screen is packed for the turn back, and the views of the next
// turns are prepared. A tool listening to the item map sees only the views it
// asks for.
void TLeafkit::Idle() {
    if (Drawing != TDrawing::Fast || !Book || Book->Pages.empty() || !Surface || !HitMap || HitMap->OnFillRect || Terminated)
        return;
    try {
        if (Keepable(Front)) PackFront();
        if (!PrepareMissing(Book->NextTarget(), std::max(Book->PreviousTarget(), 0))) return;
        if (!MemorySettled) SettleMemory();
    } catch (const std::exception&) {
        DropCachedViews();  // a cache: what could not be prepared is drawn when asked for
    }
}
