/*
 * Runs a reader window without a screen and takes pictures and item rectangles from it.
 * Construction opens the window on the wanted page and then confirms that the page could be read.
 * After that, callers read the rendered surface, compose a picture with a control group hovered,
 * or redraw while recording fills. The rectangles can then be written as JSON.
 */
#include "tools/pagesession.h"

#include <stdexcept>

#include "base/MyClasses.h"
#include "book/paraclasses.h"
#include "graphics/class2d.h"
#include "graphics/embed.h"
#include "graphics/xif3.h"
#include "platform/headless/headless.h"
#include "reader/ReaderClass.h"
#include "reader/StdWin.h"
#include "tools/json.h"

TPageSession::TPageSession(std::unique_ptr<TFile> source, int32_t page, TSessionParts parts) : Parts(parts) {
    plat::headless::Reset();
    InitStdWin();
    const bool controls = parts == TSessionParts::WithControls;
    if (controls) LoadControlImages();
    // Opened on the page itself: turning there from the first page would lay
    // out and draw the first page for nothing, and on a spread build the
    // surfaces twice.
    Reader = NewWindow<TLeafkit>(std::move(source), controls ? TReaderMode::PagesOnly : TReaderMode::PageImages,
                                 TDrawing::Fast, page);
    // The destructor does not run when a constructor throws, so the window has to be closed here
    // before the error goes on.
    try {
        TurnTo(page);
    } catch (...) {
        Close();
        throw;
    }
}

TPageSession::~TPageSession() {
    if (Reader) Close();
}

void TPageSession::TurnTo(int32_t page) {
    TBook& book = *Reader->Book;
    const int32_t pages = int32_t(book.Pages.size());
    // Pages count from 0: with 10 pages, 9 is accepted, while 10 and -1 throw before the book is
    // touched.
    if (page < 0 || page >= pages)
        throw std::runtime_error("page " + std::to_string(page) + " is out of range: the book has " +
                                 std::to_string(pages) + " pages (0 to " + std::to_string(pages - 1) + ")");
    // A refusal while the window opened on another page is not this view's.
    if (page != book.CurrentPage()) book.PageError.clear();
    book.GoToPage(page);
    // Refusals are reported through PageError, so it is turned into an exception here.
    if (!book.PageError.empty()) throw std::runtime_error("the page cannot be read: " + book.PageError);
}

void TPageSession::Close() {
    Reader->Terminate();
    Reader->Destroy();
    // Cleared so that the destructor's check skips a window already closed.
    Reader = nullptr;
}

plat::TPixelView TPageSession::PageImage() const { return Reader->Surface->View(); }

plat::TPixelView TPageSession::DisplayImage(uint16_t group, double opacity) {
    if (Parts != TSessionParts::WithControls) throw std::logic_error("a page-only session shows no controls");
    Reader->Fade.HoverGroup = group;
    Reader->Fade.FadeAlpha = opacity;
    Reader->Compose();
    const TXif& page = *Reader->Surface;
    // Replaces the previous picture, so a view from an earlier call must not be used after this
    // one.
    Picture = std::make_unique<TXif>(page.Width, page.Height, false);
    Reader->DrawWindowPicture(*Picture);
    return Picture->View();
}

std::vector<TRegisteredRect> TPageSession::RegisteredRects() {
    std::vector<TRegisteredRect> rects;
    T2D& map = *Reader->HitMap;
    map.OnFillRect = [&rects](int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TViewItem* item) {
        // Fills that carry no item are left out.
        if (item) rects.push_back({x1, y1, x2, y2, item->Style, item->Code});
    };
    Reader->Render();
    // The callback refers to the local rects, so it must be gone before this returns.
    map.OnFillRect = nullptr;
    return rects;
}

std::string RectsAsJson(const std::vector<TRegisteredRect>& rects) {
    TJsonWriter json;
    json.BeginArray();
    for (const TRegisteredRect& r : rects) {
        json.BeginObject();
        json.Field("x1", r.X1);
        json.Field("y1", r.Y1);
        json.Field("x2", r.X2);
        json.Field("y2", r.Y2);
        json.Field("style", r.Style);
        json.Field("code", r.Code);
        json.EndObject();
    }
    json.EndArray();
    return json.Text();
}
