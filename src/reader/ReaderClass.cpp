#include "reader/ReaderClass.h"

#include <string>
#include <utility>

#include "base/BookError.h"
#include "book/anchorz.h"
#include "book/bookstyle.h"
#include "book/imageclass.h"
#include "book/loading.h"
#include "graphics/drawing.h"
#include "reader/clicks.h"

namespace {

constexpr uint32_t ReaderTimerId = 1;
constexpr uint32_t ReaderTimerMs = 50;
constexpr int32_t FadeIdle = 0xFFFF;
constexpr uint32_t SpaceRepeatMs = 10000;
constexpr uint32_t KeyV = 86;
constexpr uint16_t DigitStyle = 2;
constexpr TPixel White = 0xFFFFFF;
constexpr TPixel Black = 0;

// The page images are allocated at the book's size: a damaged header must not
// ask for images the machine cannot hold, nor for a spread without a half.
constexpr int32_t MaxPageSide = 4096;

void CheckViewGeometry(const TBookHeader& header) {
    if (header.Width < 2 || header.Width > MaxPageSide)
        throw TBookError("header", TBookHeader::kWidthAt, "page width " + std::to_string(header.Width) + " out of range");
    if (header.Height < 1 || header.Height > MaxPageSide)
        throw TBookError("header", TBookHeader::kHeightAt,
                         "page height " + std::to_string(header.Height) + " out of range");
}

const TXif* BackgroundTile(const TBookHeader& header) {
    const int32_t index = header.BackgroundImage;
    if (index < 0 || index >= static_cast<int32_t>(ImageList.size())) return nullptr;
    const TXif* tile = ImageList[size_t(index)]->Image.get();
    return tile && tile->Width > 0 && tile->Height > 0 ? tile : nullptr;
}

void Tile(const TXif& tile, tview& target) {
    for (int32_t y = 0; y < target.Height; y += tile.Height)
        for (int32_t x = 0; x < target.Width; x += tile.Width) tile.DrawOnto(target, x, y);
}

}  // namespace

TLeafkit::TLeafkit(std::unique_ptr<TFile> source) : BookSource(std::move(source)) {}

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
    HoldTicks = 1000;
    ButtonHeld = false;
    FadeCount = FadeIdle;
    plat::StartTimer(Handle, ReaderTimerId, ReaderTimerMs);
    Dragging = false;
    SetStyle(WS_SYSMENU);
    OpenBook();
    Book->OnPageChanged = [this] { PageChanged(); };
    Book->OnPastEnd = [this] { TheEnd(); };
    ViewWidth = Book->Header.Width;
    CreateSurfaces();
    SizeAndCentre();
    LayoutControls();
    LayoutSlider();
    BuildBackground();
    CreateHitMap();
    AdjustWidth();
    Render();
    FirstLaunch();
    LastSpaceTick = 0;
    BackList.clear();
}

void TLeafkit::OpenBook() {
    InfoWindow = nullptr;
    Book = std::make_unique<TBook>();
    if (BookSource)
        LoadBook(*Book, std::move(BookSource));
    else
        LoadBook(*Book);
    CheckViewGeometry(Book->Header);
    SetCaption(Book->Header.Title + " - leafKit");
}

void TLeafkit::BeforeDestroy() {
    SaveLastPage();
    PageSurface = nullptr;
}

// ---- Page images

void TLeafkit::CreateSurfaces() {
    const TBookHeader& header = Book->Header;
    Surface = std::make_unique<TSurface>(ViewWidth, header.Height);
    PageSurface = Surface.get();
    Surface->GlyphTransparency = header.GlyphTransparency;
    Surface->GlyphKey = (Surface->GlyphKey & 0xFF000000u) | header.GlyphKeyPixel();
    Display = std::make_unique<TXif>(ViewWidth, header.Height, false);
}

void TLeafkit::SizeAndCentre() {
    const plat::TPoint screen = plat::ScreenSize();
    SetSize(ViewWidth, Book->Header.Height);
    MoveTo(screen.X / 2 - Width() / 2, screen.Y / 2 - Height() / 2);
}

void TLeafkit::BuildBackground() {
    const TBookHeader& header = Book->Header;
    Background = std::make_unique<TXif>(ViewWidth, header.Height, false);
    if (const TXif* tile = BackgroundTile(header))
        Tile(*tile, *Background);
    else
        Background->Clear(White);
    if (Book->IsSpread() && ViewWidth == header.Width) {
        const int32_t half = header.Width >> 1;
        TXif left(half, header.Height, false);
        left.GrabFrom(*Background, 0, 0);
        left.Mirror();
        left.DrawOnto(*Background, half, 0);
    }
}

void TLeafkit::CreateHitMap() {
    HitMap = std::make_unique<T2D>(ViewWidth, Book->Header.Height);
    PageSurface->ItemMap = HitMap.get();
    HandCursor = plat::TCursor::Hand;
}

void TLeafkit::AdjustWidth() {
    if (!Book->IsSpread()) return;
    const int32_t full = Book->Header.Width;
    int32_t target = 0;
    if (!Book->CurrentIsPaired() && Width() != full / 2) target = full / 2;
    if (Book->CurrentIsPaired() && Width() != full) target = full;
    if (target == 0) return;
    ViewWidth = target;
    ResetFade();
    SliderDragging = false;
    SetSize(target, Height());
    CreateSurfaces();
    LayoutControls();
    LayoutSlider();
    BuildBackground();
    CreateHitMap();
}

// ---- Rendering and painting

void TLeafkit::PageChanged() {
    AdjustWidth();
    DrawSlider();
    Render();
}

void TLeafkit::Render() {
    DrawBackground();
    HitMap->FillRect(0, 0, HitMap->Width - 1, HitMap->Height - 1, nullptr);
    DrawPage(Book->CurrentContent(), Book->Header.LeftMargin);
    if (Book->IsSpread() && Book->CurrentIsPaired())
        if (TPage* facing = Book->FacingContent())
            DrawPage(facing, SaturateToInt32(int64_t(Book->Header.Width) - Book->ContentWidth() - Book->Header.LeftMargin));
    DrawPageNumbers();
    NeedsCompose = true;
    Paint();
}

void TLeafkit::DrawPage(TPage* page, int32_t x) {
    const TBookHeader& header = Book->Header;
    DrawPageLines(x, header.TopMargin, page, Book->ContentWidth(), header.BottomMargin, 0);
}

void TLeafkit::DrawBackground() {
    Background->DrawOnto(*Surface, 0, 0);
    const int32_t w = Surface->Width - 1;
    const int32_t h = Surface->Height - 1;
    const TBookHeader& header = Book->Header;
    if (Book->IsSpread() && header.FoldLine != 0 && Book->CurrentIsPaired())
        Surface->Outline(w >> 1, 0, (w >> 1) + 1, h, TPixel(header.FoldLineColour));
    Surface->Outline(0, 0, w, h, Black);
}

void TLeafkit::DrawPageNumbers() {
    const int32_t page = Book->CurrentPage();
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
        item.SetCode(uint16_t(uint32_t(header.DigitImageBase) + uint32_t(digit - '0')));
        item.SetStyle(DigitStyle);
        line.AddItem(item);
    }
    int32_t top = SaturateToInt32(int64_t(header.Height) - header.BottomMargin / 2);
    DrawLine(x, line, top, width);
}

void TLeafkit::Compose() { Surface->DrawOnto(*Display, 0, 0); }

void TLeafkit::Paint() {
    if (!NeedsCompose && !plat::NeedsPaint(Handle)) return;
    if (NeedsCompose) Compose();
    Display->DrawToDC(DC, 0, 0);
    plat::ValidateWindow(Handle);
    NeedsCompose = false;
}

// ---- Mouse

void TLeafkit::MapPoint(int32_t& x, int32_t& y) const {
    if (x >= Width()) x = 0;
    if (y >= Height()) y = 0;
}

void TLeafkit::MouseMove(int32_t x, int32_t y) {
    MapPoint(x, y);
    if (Dragging) {
        const plat::TPoint cursor = plat::CursorPos();
        MoveTo(cursor.X - DragX, cursor.Y - DragY);
    }
    if (x < Surface->Width && y < Surface->Height && HitMap->ItemAt(x, y)) plat::SetCursor(HandCursor);
}

void TLeafkit::MouseButton(bool down, uint8_t, int32_t x, int32_t y) {
    const int32_t rawX = x, rawY = y;
    MapPoint(x, y);
    ButtonHeld = down;
    // A release ends a drag whatever lies under the pointer by then: the page
    // may have changed beneath the held button and put a link there.
    if (!down && Dragging) {
        Dragging = false;
        plat::ReleaseCapture();
    }
    const uint16_t group = ClickGroupAt(x, y);
    if (const TViewItem* item = HitMap->ItemAt(x, y)) {
        if (!down) FollowLink(*item);
        return;
    }
    if (group == 0) {
        Dragging = down;
        if (down) {
            plat::SetCapture(Handle);
            DragX = rawX;
            DragY = rawY;
        } else {
            plat::ReleaseCapture();
        }
    }
    if (!down) SliderDragging = false;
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
    case plat::KeyEnter: Book->NextPage(); break;
    case plat::KeyEscape: Minimise(); break;
    case plat::KeySpace: TurnPageBySpace(); break;
    case plat::KeyUp: Book->PreviousPage(); break;
    case plat::KeyDown: Book->NextPage(); break;
    case KeyV: ShowBuildDate(); break;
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
    Book->NextPage();
}

void TLeafkit::WMSysCommand(TMessage& message) {
    if (message.WParam == SC_CLOSE) Terminate();
}

void TLeafkit::EndDrag(TMessage&) { Dragging = false; }

void TLeafkit::Minimise() {
    FadeCount = FadeIdle;
    FadeAlpha = 0;
    plat::MinimiseWindow(Handle);
}
