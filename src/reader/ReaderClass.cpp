#include "reader/ReaderClass.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>

#include "base/BookError.h"
#include "base/BookLimits.h"
#include "book/anchorz.h"
#include "book/bookstyle.h"
#include "book/imageclass.h"
#include "book/loading.h"
#include "graphics/drawing.h"
#include "graphics/embed.h"

namespace {

constexpr uint32_t ReaderTimerId = 1;
constexpr uint32_t ReaderTimerMs = 50;
constexpr int32_t FadeIdle = TFadeState::FadeIdle;
constexpr int32_t FadeInStart = TFadeState::FadeInStart;
constexpr int32_t ShownTicks = 80;
constexpr int32_t FadeOutEnd = 120;
constexpr int32_t FadeOutTicks = FadeOutEnd - ShownTicks;
constexpr int32_t LinkBrightness = 1;
constexpr int32_t HoldTicksBeforeRepeat = 20;
constexpr int32_t InitialHoldTicks = 1000;

// Control groups and ids.
constexpr uint16_t GroupButtons = 1, GroupNextPage = 2, GroupPreviousPage = 3, GroupWindow = 4, GroupSlider = 5;
constexpr uint8_t IdAbout = 1, IdPrint = 2, IdBack = 4;
constexpr uint8_t IdClose = 1, IdMinimise = 2;
constexpr uint8_t IdFirst = 1;

// The page corners' hot areas reach this far up and in from the bottom corners.
constexpr int32_t CornerReach = 150;
constexpr int32_t SliderWidth = 20;
constexpr int32_t SliderBottomGap = 20;
constexpr TPixel SliderTrack = 0xDDDDDD;
constexpr TPixel SliderFrame = 1;  // nearly black: 0 would be see-through
// The thumb keeps clear of the track's frame and is at least this tall.
constexpr int32_t ThumbMinHeight = 3;
constexpr int32_t ThumbFirstRow = 3;
constexpr uint32_t SpaceRepeatMs = 10000;
constexpr uint16_t DigitStyle = 2;
constexpr TPixel White = 0xFFFFFF;
constexpr TPixel Black = 0;

// The page images are allocated at the book's size: a damaged header must not
// ask for images the machine cannot hold, nor for a spread without a half.
void CheckViewGeometry(const TBookHeader& header) {
    if (header.Width < 2 || header.Width > kMaxPageSide)
        throw TBookError("header", TBookHeader::kWidthAt, "page width " + std::to_string(header.Width) + " out of range");
    if (header.Height < 1 || header.Height > kMaxPageSide)
        throw TBookError("header", TBookHeader::kHeightAt,
                         "page height " + std::to_string(header.Height) + " out of range");
}

const TXif* BackgroundTile(const TBookHeader& header) {
    const int32_t index = header.BackgroundImage;
    if (index < 0 || index >= static_cast<int32_t>(ImageList.size())) return nullptr;
    const TImageItem& tile = *ImageList[size_t(index)];
    return tile.Width() > 0 && tile.Height() > 0 ? &tile.Picture() : nullptr;
}

// The sides of the rectangle x1, y1 to x2, y2, as far as they lie within `part`.
void OutlineWithin(tview& image, const TPixelRect& part, int32_t x1, int32_t y1, int32_t x2, int32_t y2, TPixel value) {
    auto fill = [&](int32_t left, int32_t top, int32_t right, int32_t bottom) {
        image.FillRect(std::max(left, part.Left), std::max(top, part.Top), std::min(right, part.Right),
                       std::min(bottom, part.Bottom), value);
    };
    fill(x1, y1, x1, y2);
    fill(x2, y1, x2, y2);
    fill(x1, y1, x2, y1);
    fill(x1, y2, x2, y2);
}

TPixelRect Moved(const TPixelRect& r, int32_t dx, int32_t dy) {
    if (r.Empty()) return r;
    return {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
}

bool Within(const TPixelRect& inner, const TPixelRect& outer) {
    return inner.Left >= outer.Left && inner.Top >= outer.Top && inner.Right <= outer.Right &&
           inner.Bottom <= outer.Bottom;
}

// While it lives, a smaller image and the rectangle of its size at (left, top)
// on a page hold each other's pixels; both records stay as they were, as the
// exchange lasts only for a copy to the window.
class TExchangedRect {
public:
    TExchangedRect(tview& page, tview& part, int32_t left, int32_t top) : Page(page), Part(part), Left(left), Top(top) {
        Exchange();
    }
    ~TExchangedRect() { Exchange(); }
    TExchangedRect(const TExchangedRect&) = delete;
    TExchangedRect& operator=(const TExchangedRect&) = delete;

private:
    void Exchange() {
        for (int32_t y = 0; y < Part.Height; ++y)
            std::swap_ranges(Part.Row(y), Part.Row(y) + Part.Width, Page.Row(Top + y) + Left);
    }

    tview& Page;
    tview& Part;
    int32_t Left, Top;
};

}  // namespace

const int32_t GroupBrightness[ControlGroups] = {80, 80, 50, 50, 80, 50};
int32_t Brightness = 80;

TLeafkit::TLeafkit(std::unique_ptr<TFile> source, TReaderMode mode, TDrawing drawing, int32_t openingPage)
    : Drawing(drawing), BookSource(std::move(source)), Mode(mode), OpeningPage(openingPage) {}

TLeafkit::~TLeafkit() {
    if (PageSurface == Surface.get()) PageSurface = nullptr;
}

const TMessageTable* TLeafkit::Messages() const {
    static const TMessageTable table = MakeMessageTable<TLeafkit>(TWin::Messages(), {
        {WM_SYSCOMMAND, &TLeafkit::WMSysCommand},
        {WM_ACTIVATE, &TLeafkit::EndDrag},
        {WM_CAPTURECHANGED, &TLeafkit::EndDrag},
    });
    return &table;
}

// ---- Start-up and shutdown

void TLeafkit::AfterCreate() {
    if (Mode != TReaderMode::PageImages && !ControlImagesLoaded())
        throw std::logic_error("the reader window needs the built-in pictures: LoadControlImages first");
    Hold.HoldTicks = InitialHoldTicks;
    Hold.ButtonHeld = false;
    Fade.FadeCount = FadeIdle;
    plat::StartTimer(Handle, ReaderTimerId, ReaderTimerMs);
    Drag.Dragging = false;
    SetStyle(WS_SYSMENU);
    OpenBook();
    Book->OnPageChanged = [this] { PageChanged(); };
    Book->OnPastEnd = [this] { TheEnd(); };
    Book->OnContentReleased = [this](int32_t index, TLines&& lines) {
        TViewPage& left = LeftContent.emplace_back();
        left.Index = index;
        left.Content.Lines = std::move(lines);
    };
    ViewWidth = Book->Header.Width;
    CreateSurfaces();
    SizeAndCentre();
    LayoutWindowControls();
    BuildBackground();
    CreateHitMap();
    AdjustWidth();
    Render();
    FirstLaunch();
    LastSpaceTick = 0;
    BackList.clear();
}

void TLeafkit::LoadCheckedBook(const std::function<void()>& onHeaderRead) {
    Book = std::make_unique<TBook>();
    if (BookSource)
        LoadBook(*Book, std::move(BookSource), onHeaderRead);
    else
        LoadBook(*Book, onHeaderRead);
    CheckViewGeometry(Book->Header);
}

void TLeafkit::BeforeDestroy() {
    SaveLastPage();
    PageSurface = nullptr;
}

// ---- Page images

// The images of the old width go before those of the new width are made, so
// that both are never held at once.
void TLeafkit::CreateSurfaces() {
    const TBookHeader& header = Book->Header;
    DropCachedViews();
    PageSurface = nullptr;
    Surface.reset();
    Display.reset();
    Surface = std::make_unique<TSurface>(ViewWidth, header.Height);
    PageSurface = Surface.get();
    Surface->GlyphTransparency = header.GlyphTransparency;
    Surface->GlyphKey = (Surface->GlyphKey & 0xFF000000u) | header.GlyphKeyPixel();
    DisplayAt = {};
    Shown = {};
    ShownDisplay.reset();
    ++ImagesGeneration;
    Front = {};
}

void TLeafkit::SizeAndCentre() {
    const plat::TPoint screen = plat::ScreenSize();
    SetSize(ViewWidth, Book->Header.Height);
    MoveTo(screen.X / 2 - Width() / 2, screen.Y / 2 - Height() / 2);
}

void TLeafkit::BuildBackground() {
    const TBookHeader& header = Book->Header;
    Background.Build(BackgroundTile(header), ViewWidth, header.Height, Book->IsSpread() && ViewWidth == header.Width);
    ++ImagesGeneration;
}

void TLeafkit::CreateHitMap() {
    HitMap = std::make_unique<T2D>(ViewWidth, Book->Header.Height);
    PageSurface->ItemMap = HitMap.get();
    HandCursor = plat::TCursor::Hand;
    ++ImagesGeneration;
}

int32_t TLeafkit::WidthTargetFor(int32_t page) const {
    if (!Book->IsSpread()) return 0;
    const int32_t full = Book->Header.Width;
    const bool paired = Book->IsPaired(page);
    if (!paired && Width() != full / 2) return full / 2;
    if (paired && Width() != full) return full;
    return 0;
}

void TLeafkit::AdjustWidth() {
    const int32_t target = WidthTargetFor(Book->CurrentPage());
    if (target == 0) return;
    ViewWidth = target;
    ResetFade();
    Slider.SliderDragging = false;
    SetSize(target, Height());
    CreateSurfaces();
    LayoutWindowControls();
    BuildBackground();
    CreateHitMap();
}

// ---- Rendering and painting

void TLeafkit::PageChanged() {
    FrontLeft = true;
    AdjustWidth();
    if (Mode != TReaderMode::PageImages) DrawSlider();
    Render();
}

// A turn shows the view prepared for it when that is the view drawing would
// give now; anything else draws the current page or spread.
void TLeafkit::Render() {
    const TTurn turn = std::exchange(Turning, TTurn::None);
    TCachedView* prepared = turn == TTurn::Next ? &Ahead : turn == TTurn::Previous ? &Behind : nullptr;
    if (!prepared || !AdoptView(*prepared)) DrawCurrentView();
    LeftContent.clear();
    MemorySettled = false;
    NeedsCompose = true;
    Paint();
}

// Background, an empty item map, the page (and its facing page on a spread)
// from `content`, and the page numbers.
void TLeafkit::DrawView(int32_t page, const std::function<TPage*(int32_t index)>& content) {
    DrawBackgroundFor(Book->IsPaired(page));
    HitMap->FillRect(0, 0, HitMap->Width - 1, HitMap->Height - 1, nullptr);
    DrawPage(content(page), Book->Header.LeftMargin);
    if (ShowsFacing(page))
        if (TPage* facing = content(page + 1))
            DrawPage(facing, SaturateToInt32(int64_t(Book->Header.Width) - Book->ContentWidth() - Book->Header.LeftMargin));
    DrawPageNumbersOf(page);
}

bool TLeafkit::ShowsFacing(int32_t page) const {
    return Book->IsSpread() && Book->IsPaired(page) && page < Book->LastPage();
}

void TLeafkit::DrawPage(TPage* page, int32_t x) {
    const TBookHeader& header = Book->Header;
    DrawPageLines(x, header.TopMargin, page, Book->ContentWidth(), header.BottomMargin, 0);
}

void TLeafkit::DrawBackground() { DrawBackgroundFor(Book->CurrentIsPaired()); }

// The clean page (background, fold line, frame) is drawn again only where the
// surface's pixels may differ from it: where the last drawing on the same
// clean page changed them, or everywhere.
void TLeafkit::DrawBackgroundFor(bool paired) {
    const TBookHeader& header = Book->Header;
    const bool fold = Book->IsSpread() && header.FoldLine != 0 && paired;
    const uint64_t clean = CleanPage(fold);
    const bool known = Drawing == TDrawing::Fast && clean != 0 && Surface->Record.Base == clean;
    const TPixelRect part = known ? Surface->Record.Changed : Surface->Whole();
    if (!part.Empty()) {
        Background.PaintTo(*Surface, part);
        const int32_t w = Surface->Width - 1;
        const int32_t h = Surface->Height - 1;
        if (fold) OutlineWithin(*Surface, part, w >> 1, 0, (w >> 1) + 1, h, TPixel(header.FoldLineColour));
        OutlineWithin(*Surface, part, 0, 0, w, h, Black);
    }
    Surface->SetBase(clean);
}

// Names the clean page: the background as built and the fold line's colour
// when it is drawn.
uint64_t TLeafkit::CleanPage(bool fold) const {
    const uint64_t foldColour = fold ? uint64_t(1) << 32 | uint32_t(Book->Header.FoldLineColour) : 0;
    return Background.Id() << 33 | foldColour;
}

void TLeafkit::DrawPageNumbers() { DrawPageNumbersOf(Book->CurrentPage()); }

void TLeafkit::DrawPageNumbersOf(int32_t page) {
    if (page < 2) return;
    const TBookHeader& header = Book->Header;
    if (Book->IsSpread()) {
        const int32_t half = header.Width / 2;
        DrawPageNumber(page, 0, half);
        DrawPageNumber(page + 1, half, half);
    } else {
        DrawPageNumber(page, 0, ViewWidth);
    }
}

// The page index in the book's digit images, centred in the column, its top at
// the middle of the bottom margin.
void TLeafkit::DrawPageNumber(int32_t page, int32_t x, int32_t width) {
    const TBookHeader& header = Book->Header;
    TLine line(TLine::AlignCentre);
    for (char digit : std::to_string(page)) {
        TViewItem item;
        item.SetCode(header.DigitCode(uint32_t(digit - '0')));
        item.SetStyle(DigitStyle);
        line.AddItem(item);
    }
    int32_t top = SaturateToInt32(int64_t(header.Height) - header.BottomMargin / 2);
    DrawLine(x, line, top, width);
}

// ---- Controls

// The corners at the bottom, the button column at the top left, close and
// minimise at the top right; the slider follows in LayoutSlider.
void TLeafkit::LayoutControls() {
    const int32_t w = ViewWidth, h = Book->Header.Height;
    ClearClickRects();
    Fade.HoverGroup = 0;
    CreateClickMap(w, h);
    AddClickTriangle(1, h - CornerReach, 1, CornerReach, h - 1, GroupPreviousPage, IdFirst);
    AddClickTriangle(w - 1, h - CornerReach, w - CornerReach, w - 1, h - 1, GroupNextPage, IdFirst);
    // The next-page corner's highlight starts below the slider.
    FindClickRect(GroupNextPage)->Top = SliderBottom() + 1;
    const int32_t c = CloseImage.Width;
    AddClickBox(w - c, 0, w, c, GroupWindow, IdClose);
    AddClickBox(w - 2 * c - 2, 0, w - c - 1, c, GroupWindow, IdMinimise);  // one free column between

    ControlOverlay.Clear();
    ControlOverlay.Draw(NextCornerImage, w - NextCornerImage.Width - 1, h - NextCornerImage.Height - 1);
    ControlOverlay.Draw(PrevCornerImage, 1, h - PrevCornerImage.Height - 1);
    int32_t y = 1;
    PlaceButton(AboutImage, 1, y, GroupButtons, IdAbout);
    y += AboutImage.Height;
    if (Book->Header.PrintEnabled != 0) {
        PlaceButton(PrintImage, 1, y, GroupButtons, IdPrint);
        y += PrintImage.Height;
    }
    PlaceButton(BackImage, 1, y, GroupButtons, IdBack);
    ControlOverlay.Draw(CloseImage, w - c, 0);
    ControlOverlay.Draw(MinimiseImage, w - 2 * c - 2, 0);
}

void TLeafkit::LayoutWindowControls() {
    if (Mode == TReaderMode::PageImages) return;
    LayoutControls();
    LayoutSlider();
}

void TLeafkit::PlaceButton(const TXif& picture, int32_t x, int32_t y, uint16_t group, uint8_t id) {
    AddClickBox(x, y, x + picture.Width, y + picture.Height, group, id);
    ControlOverlay.Draw(picture, x, y);
}

int32_t TLeafkit::SliderBottom() const { return Height() - Book->Header.BottomMargin - SliderBottomGap; }

void TLeafkit::LayoutSlider() {
    Slider.SliderRect = {ViewWidth - SliderWidth, CloseImage.Height + 1, ViewWidth, SliderBottom()};
    if (!Slider.Shown()) return;
    const TSliderRect& r = Slider.SliderRect;
    AddClickBox(r.Left, r.Top, r.Right, r.Bottom, GroupSlider, IdFirst);
    DrawSlider();
}

void TLeafkit::DrawSlider() {
    if (!Slider.Shown()) return;
    const TSliderRect& r = Slider.SliderRect;
    ControlOverlay.FillRect(r.Left + 1, r.Top + 1, r.Right - 2, r.Bottom, SliderTrack);
    ControlOverlay.FillRect(r.Left, r.Top + 1, r.Left, r.Bottom, SliderFrame);
    ControlOverlay.FillRect(r.Right - 1, r.Top + 1, r.Right - 1, r.Bottom, SliderFrame);
    ControlOverlay.FillRect(r.Left, r.Top + 1, r.Right - 1, r.Top + 1, SliderFrame);
    ControlOverlay.FillRect(r.Left, r.Bottom, r.Right - 1, r.Bottom, SliderFrame);
    DrawThumb(Book->CurrentPage(), SliderFrame);
}

int32_t TLeafkit::PageCount() const { return SaturateToInt32(int64_t(Book->Pages.size())); }

// The page's share of the track, kept at least three rows tall and clear of
// the track's frame at both ends.
void TLeafkit::DrawThumb(int32_t page, TPixel colour) {
    const int32_t pages = PageCount();
    if (!Slider.Shown() || pages < 1) return;
    const TSliderRect& r = Slider.SliderRect;
    const int32_t h = r.Bottom - r.Top;
    const double share = double(h) / pages;
    auto a = int32_t(std::nearbyint(page * share));
    auto b = int32_t(std::nearbyint(a + share));
    while (b - a < ThumbMinHeight) --a, ++b;
    while (a < ThumbFirstRow) ++a, ++b;
    while (b >= h - 1) {
        --b;
        if (a > ThumbFirstRow) --a;
    }
    ControlOverlay.Outline(r.Left + 2, r.Top + a, r.Right - 3, r.Top + b, colour);
    ControlOverlay.FillRect(r.Left + 3, r.Top + a + 1, r.Right - 4, r.Top + b - 1, White);
}

// The page whose share of the track holds row y: (y - top) / (h / pages) in
// exact arithmetic, truncated toward zero, so that a track shorter than the
// page count still divides by its true share.
void TLeafkit::SliderSeek(int32_t, int32_t y) {
    const int32_t pages = PageCount();
    if (!Slider.Shown() || pages < 1) return;
    const TSliderRect& r = Slider.SliderRect;
    const int64_t page = (int64_t(y) - r.Top) * pages / (int64_t(r.Bottom) - r.Top);
    Book->GoToPage(SaturateToInt32(page));
}

// The columns from the hovered group's left edge up to its right edge and the
// rows from its top to its bottom, within the page; empty with none hovered.
TPixelRect TLeafkit::HoveredRect() const {
    const TClickRect* r = Fade.HoverGroup == 0 ? nullptr : FindClickRect(Fade.HoverGroup);
    if (!r) return {};
    return {std::max(r->Left, 0), std::max(r->Top, 0), std::min(r->Right - 1, Surface->Width - 1),
            std::min(r->Bottom, Surface->Height - 1)};
}

// The page's pixels in the hovered group's rectangle, the controls blended
// over them. Another rectangle takes new storage, which the window is then
// sent whole.
void TLeafkit::Compose() {
    const TPixelRect at = HoveredRect();
    if (at.Empty()) {
        ReleaseDisplay();
        return;
    }
    const int32_t w = at.Right - at.Left + 1, h = at.Bottom - at.Top + 1;
    if (!Display || at != DisplayAt) {
        ReleaseDisplay();
        Display = std::make_unique<TXif>(w, h, false);
        DisplayAt = at;
    }
    Surface->CopyRect(*Display, 0, 0, w, h, at.Left, at.Top);
    const double transparency = std::trunc((100 - Fade.FadeAlpha) * 2.5);
    ControlOverlay.BlendRect(*Display, 0, 0, w, h, at.Left, at.Top, uint8_t(std::clamp(transparency, 0.0, 255.0)));
}

void TLeafkit::ReleaseDisplay() {
    Display.reset();
    DisplayAt = {};
}

void TLeafkit::DrawWindowPicture(tview& image) const {
    Surface->DrawOnto(image, 0, 0);
    if (Display) Display->DrawOnto(image, DisplayAt.Left, DisplayAt.Top);
}

void TLeafkit::RepaintIfFading() {
    if (Fade.FadeCount != FadeIdle) Paint();
}

// The edges count as inside.
bool TLeafkit::PointerInside(plat::TPoint cursor) const {
    return Left() <= cursor.X && cursor.X <= Left() + Width() && Top() <= cursor.Y && cursor.Y <= Top() + Height();
}

plat::TPoint TLeafkit::CursorPagePos() const {
    const plat::TPoint cursor = plat::CursorPos();
    if (!PointerInside(cursor)) return {-1, -1};
    plat::TPoint page{cursor.X - Left(), cursor.Y - Top()};
    MapPoint(page.X, page.Y);
    return page;
}

// Leaving the window while the controls are shown ends their fade at once.
void TLeafkit::CheckPointerLeft() {
    if (PointerInside(plat::CursorPos())) return;
    if (Fade.FadeCount > 0 && Fade.FadeCount < ShownTicks) Fade.FadeCount = FadeOutEnd - 1;
}

// A corner held for more than a second turns a page on every tick.
void TLeafkit::HoverAutoPage() {
    if (Hold.ButtonHeld && CursorPagePos().X > -1)
        ++Hold.HoldTicks;
    else
        Hold.HoldTicks = 0;
    if (Hold.HoldTicks <= HoldTicksBeforeRepeat) return;
    if (Fade.HoverGroup == GroupNextPage)
        NextPage();
    else if (Fade.HoverGroup == GroupPreviousPage)
        PreviousPage();
}

// The fade clock, every 50 ms; it also carries the deferred write of the page
// being read.
void TLeafkit::Timer(uint32_t) {
    KeepPosition();
    if (Fade.FadeCount == FadeIdle) return;
    HoverAutoPage();
    CheckPointerLeft();
    const int32_t n = ++Fade.FadeCount;
    const double previous = Fade.FadeAlpha;
    const double full = Brightness;
    if (n < 0) Fade.FadeAlpha = full * (-FadeInStart + n) / -FadeInStart;
    if (n >= 1 && n <= ShownTicks) Fade.FadeAlpha = full;
    if (n > ShownTicks) Fade.FadeAlpha = full * (FadeOutEnd - n) / FadeOutTicks;
    if (n > FadeOutEnd) Fade.FadeCount = FadeIdle;
    if (Fade.FadeCount == FadeIdle) Fade.FadeAlpha = 0;
    // The display is built anew for the repaint, so that it shows this opacity.
    NeedsCompose = true;
    if (Fade.FadeAlpha != previous) RepaintIfFading();
    NeedsCompose = true;
}

void TLeafkit::Paint() {
    // A tool takes the page image itself; no one looks at its window.
    if (Mode == TReaderMode::PageImages) return;
    const bool asked = plat::NeedsPaint(Handle);
    if (!NeedsCompose && !asked) return;
    if (Fade.HoverGroup == 0)
        ReleaseDisplay();
    else if (NeedsCompose)
        Compose();
    Present(asked);
    plat::ValidateWindow(Handle);
    NeedsCompose = false;
}

// Copies to the window, in one transfer, only the rows and columns that may
// differ from what it shows: the page, with the display over it while there
// is one. A paint the window asked for, or nothing known, copies everything.
void TLeafkit::Present(bool whole) {
    whole = whole || Drawing == TDrawing::Plain;
    TPixelRect part = PagePart(whole).Union(DisplayPart(whole));
    if (part.Empty()) part = Surface->Whole();  // a paint always transfers
    Transfer(part);
    Shown = Surface->Record;
    Surface->Record.Unpresented = {};
    ShownDisplay.reset();
    if (!Display) return;
    ShownDisplay = TShownDisplay{DisplayAt, Display->Record.Id};
    Display->Record.Unpresented = {};
}

// What changed in the page since it was last copied, or, for other pixels on
// the same clean page, what either changed on it; and where the window shows
// a display other than the current one.
TPixelRect TLeafkit::PagePart(bool whole) const {
    const TPixelsRecord& page = Surface->Record;
    TPixelRect part = Surface->Whole();
    if (!whole && Shown.Id == page.Id)
        part = page.Unpresented;
    else if (!whole && Shown.Base != 0 && Shown.Base == page.Base)
        part = Shown.Changed.Union(page.Changed);
    if (ShownDisplay && !(Display && ShownDisplay->Id == Display->Record.Id)) part = part.Union(ShownDisplay->At);
    return part;
}

// In page pixels: what changed in the display since the window was sent it,
// or all of it when the window shows another or none.
TPixelRect TLeafkit::DisplayPart(bool whole) const {
    if (!Display) return {};
    TPixelRect part = Display->Whole();
    if (!whole && ShownDisplay && ShownDisplay->Id == Display->Record.Id) part = Display->Record.Unpresented;
    return Moved(part, DisplayAt.Left, DisplayAt.Top);
}

// A part within the display is copied from it. Any other is copied from the
// page with the display exchanged into its rectangle for the copy, so that the
// window is never sent the page there without the controls.
void TLeafkit::Transfer(const TPixelRect& part) {
    if (!Display) {
        Surface->DrawPartToDC(DC, 0, 0, part);
    } else if (Within(part, DisplayAt)) {
        Display->DrawPartToDC(DC, DisplayAt.Left, DisplayAt.Top, Moved(part, -DisplayAt.Left, -DisplayAt.Top));
    } else {
        const TExchangedRect exchanged(*Surface, *Display, DisplayAt.Left, DisplayAt.Top);
        Surface->DrawPartToDC(DC, 0, 0, part);
    }
}

// ---- Mouse

void TLeafkit::MapPoint(int32_t& x, int32_t& y) const {
    if (x >= Width()) x = 0;
    if (y >= Height()) y = 0;
}

// A position that arrived as two unsigned 16-bit halves (left of or above the
// window as 32768 and more), brought to the nearest point of the window.
plat::TPoint TLeafkit::ClampToWindow(int32_t x, int32_t y) const {
    return {std::clamp<int32_t>(int16_t(uint16_t(x)), 0, std::max(Width() - 1, 0)),
            std::clamp<int32_t>(int16_t(uint16_t(y)), 0, std::max(Height() - 1, 0))};
}

void TLeafkit::MouseMove(int32_t x, int32_t y) {
    const plat::TPoint clamped = ClampToWindow(x, y);
    MapPoint(x, y);
    if (Drag.Dragging) {
        const plat::TPoint cursor = plat::CursorPos();
        MoveTo(cursor.X - Drag.DragX, cursor.Y - Drag.DragY);
    }
    // Past the window's edges the slider follows the pointer's nearest point
    // on the window, not the mapped one.
    if (Slider.SliderDragging) SliderSeek(clamped.X, clamped.Y);
    HoverControls(x, y);
    if (x < Surface->Width && y < Surface->Height && HitMap->ItemAt(x, y)) {
        plat::SetCursor(HandCursor);
        Brightness = LinkBrightness;
    }
}

// Moving onto a control from idle fades its group in; moving within it keeps
// it shown; moving to another group fades that one in afresh.
void TLeafkit::HoverControls(int32_t x, int32_t y) {
    const uint16_t group = ClickGroupAt(x, y);
    if (group < ControlGroups) Brightness = GroupBrightness[group];
    if (group == 0) Fade.FadeCount = FadeIdle;
    if (Fade.FadeCount == FadeIdle) Fade.FadeCount = FadeInStart;
    if (Fade.FadeCount > 0) Fade.FadeCount = 0;
    if (Fade.HoverGroup != group) {
        // The old group's display goes; the window keeps showing it until the next paint.
        ReleaseDisplay();
        Fade.HoverGroup = group;
        Fade.FadeCount = FadeInStart;
    }
}

void TLeafkit::MouseButton(bool down, uint8_t, int32_t x, int32_t y) {
    const int32_t rawX = x, rawY = y;
    MapPoint(x, y);
    Hold.ButtonHeld = down;
    // A hold counts from its press, whatever ticks went by before it.
    if (down) Hold.HoldTicks = 0;
    // A release ends both drags whatever lies under the pointer by then: the
    // page may have changed beneath the held button and put a link there. The
    // close control still refuses a release that ends a drag.
    const bool dragging = Drag.Dragging || Slider.SliderDragging;
    if (!down) EndDrags();
    const uint16_t group = ClickGroupAt(x, y);
    const uint8_t id = ClickIdAt(x, y);
    if (const TViewItem* item = HitMap->ItemAt(x, y)) {
        if (!down) FollowLink(*item);
        return;
    }
    if (group == 0 && down) {
        Drag.Dragging = true;
        plat::SetCapture(Handle);
        Drag.DragX = rawX;
        Drag.DragY = rawY;
    }
    ControlCommand(down, group, id, x, y, dragging);
}

// Page turns act on the press; buttons, close and minimise on the release.
void TLeafkit::ControlCommand(bool down, uint16_t group, uint8_t id, int32_t x, int32_t y, bool dragging) {
    if (down && group == GroupNextPage) NextPage();
    if (down && group == GroupPreviousPage) PreviousPage();
    if (!down && group == GroupButtons) {
        if (id == IdAbout) About();
        if (id == IdPrint) Print();
        if (id == IdBack) GoBack();
    }
    if (!down && group == GroupWindow) {
        if (id == IdClose && !dragging) {
            ResetFade();
            Terminate();
            return;
        }
        if (id == IdMinimise) Minimise();
    }
    if (down && group == GroupSlider) {
        // Held, so that the pointer keeps seeking when it leaves the window.
        Slider.SliderDragging = true;
        plat::SetCapture(Handle);
        SliderSeek(x, y);
    }
}

void TLeafkit::EndDrags() {
    Drag.Dragging = false;
    Slider.SliderDragging = false;
    if (plat::CaptureWindow() == Handle) plat::ReleaseCapture();
}

// ---- Links and the back list

void TLeafkit::FollowLink(const TViewItem& item) {
    std::string text = StyleOf(item.Style).Link;
    if (item.Style == StyleAnchorReference) {
        if (item.Code >= AnchorList.size()) return;
        text = "#" + AnchorList[item.Code].Name;
    }
    if (text.empty()) return;
    if (text.front() == '#')
        FollowAnchor(text.substr(1));
    else
        plat::OpenExternal(text);
}

void TLeafkit::FollowAnchor(const std::string& name) {
    for (const TAnchor& anchor : AnchorList) {
        if (anchor.Name != name) continue;
        BackList.push_back(Book->CurrentPage());
        Book->GoToPage(LinkTargetPage(anchor.Page));
        return;
    }
}

// The right page of a spread is reached through the spread's left page; a page
// shown alone, in a book without spreads or before the first pair, is its own.
int32_t TLeafkit::LinkTargetPage(int32_t page) const {
    if (!Book->IsSpread() || page < Book->Header.FirstPairedPage) return page;
    return Book->SpreadLeftPage(page);
}

void TLeafkit::GoBack() {
    if (BackList.empty()) return;
    Book->GoToPage(BackList.back());
    BackList.pop_back();
}

// ---- Keys and window messages

void TLeafkit::KeyEvent(bool down, uint32_t key) {
    if (!down) return;
    switch (key) {
    case plat::KeyBackspace: GoBack(); break;
    case plat::KeyEnter: NextPage(); break;
    case plat::KeyEscape: Minimise(); break;
    case plat::KeySpace: TurnPageBySpace(); break;
    case plat::KeyUp: PreviousPage(); break;
    case plat::KeyDown: NextPage(); break;
    case plat::KeyV: ShowBuildDate(); break;
    case plat::KeyF4: Terminate(); break;
    default: break;
    }
}

// At most one page per ten seconds. Elapsed time is taken modulo 2^32 so the
// rule keeps working when the tick count wraps.
void TLeafkit::TurnPageBySpace() {
    const uint32_t now = plat::TickCount();
    if (now - LastSpaceTick < SpaceRepeatMs) return;
    LastSpaceTick = now;
    NextPage();
}

void TLeafkit::WMSysCommand(TMessage& message) {
    if (message.WParam == SC_CLOSE) Terminate();
}

void TLeafkit::EndDrag(TMessage& message) {
    Drag.Dragging = false;
    // The slider drag holds the capture too: without it the release goes elsewhere.
    if (message.Msg == WM_CAPTURECHANGED) Slider.SliderDragging = false;
}

void TLeafkit::Minimise() {
    Fade.FadeCount = FadeIdle;
    Fade.FadeAlpha = 0;
    plat::MinimiseWindow(Handle);
}
