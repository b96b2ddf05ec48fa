// The reader window: borderless and exactly as large as one page or one spread,
// it shows the rendered book, turns pages on keys and clicks, follows links, is
// dragged by the page, and fades its hidden controls in over the page while the
// pointer is over them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "book/bookclass.h"
#include "dialogs/help.h"
#include "graphics/class2d.h"
#include "graphics/surfaces.h"
#include "graphics/xif3.h"
#include "platform/platform.h"
#include "reader/StdWin.h"
#include "reader/cleanpage.h"
#include "reader/packedview.h"
#include "reader/clicks.h"

class TViewItem;

// Reading: the whole reader with its services (information window, remembered
// page, welcome, About, "THE END", build date). PagesOnly: the book's pages and
// nothing else, for tools: no settings read or written and no box shown.
// PageImages: PagesOnly without the controls, for tools that take the page
// image alone: nothing laid out or drawn for them, their pictures not needed.
enum class TReaderMode { Reading, PagesOnly, PageImages };

// What the reader may skip when it draws. Fast: views prepared while it waits,
// and only what may have changed drawn again and copied to the window. Plain:
// every view drawn whole and copied whole, the picture Fast must equal.
enum class TDrawing { Fast, Plain };

// The build date the V key shows.
inline constexpr const char* BuildDate = "10/02/2001, 01:23:15 PM";

// Makes the program icon the class icon of the windows created from now on.
void LoadAppIcon();

// Why the book could not be opened, in a few plain words that fit a message box.
std::string OpenFailureText(const std::exception& error);
// The one box a reader that cannot open its book shows before it ends.
void ShowOpenFailure(const std::exception& error);

struct TSliderRect {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// Moving the window by the page.
struct TDragState {
    bool Dragging = false;
    int32_t DragX = 0, DragY = 0;  // the client position grabbed when the drag began
};

// The controls fading in over the page while the pointer is over their area.
struct TFadeState {
    static constexpr int32_t FadeIdle = 0xFFFF;
    static constexpr int32_t FadeInStart = -10;

    uint16_t HoverGroup = 0;  // control group under the pointer, 0 for none
    // FadeIdle; -10..-1 fading in over 10 ticks; 0 keeps the opacity; 1..80
    // shown; 81..120 fading out over 40 ticks; then idle again.
    int32_t FadeCount = FadeIdle;
    double FadeAlpha = 0;  // opacity of the hovered group in percent
};

// Page turns repeating while the button is held on a corner.
struct THoldState {
    bool ButtonHeld = false;  // the down flag of the last button event
    int32_t HoldTicks = 0;    // timer ticks the button has been held over the window
};

// The page slider at the right edge.
struct TSliderState {
    bool SliderDragging = false;
    TSliderRect SliderRect;
    // A window too short for a track of one pixel has no slider.
    bool Shown() const { return SliderRect.Bottom - SliderRect.Top >= 1; }
};

// Full opacity in percent of each control group while hovered, and the
// opacity the fade currently aims at.
constexpr uint16_t ControlGroups = 6;  // 0 (no control) to 5
extern const int32_t GroupBrightness[ControlGroups];
extern int32_t Brightness;

class TLeafkit : public TWin {
public:
    // The book comes from source; with none, from the attached book (or the
    // book file beside it). NewWindow<TLeafkit>(...) creates the window. A
    // PagesOnly window opens on openingPage (a page outside the book: on the
    // first), the way a reading window opens on the page it remembers.
    explicit TLeafkit(std::unique_ptr<TFile> source = nullptr, TReaderMode mode = TReaderMode::Reading,
                      TDrawing drawing = TDrawing::Fast, int32_t openingPage = 0);

    void AfterCreate() override;
    void BeforeDestroy() override;
    void Paint() override;
    void MouseMove(int32_t x, int32_t y) override;
    void MouseButton(bool down, uint8_t button, int32_t x, int32_t y) override;
    void KeyEvent(bool down, uint32_t key) override;
    void Timer(uint32_t id) override;
    // Prepares the views a page turn would show next (ReaderViews.cpp).
    void Idle() override;
    const TMessageTable* Messages() const override;

    // Renders the current page or spread into Surface and repaints.
    void Render();
    // Installed as the book's OnPageChanged.
    void PageChanged();

    void AdjustWidth();
    void SizeAndCentre();
    void CreateSurfaces();
    void BuildBackground();
    void CreateHitMap();
    void DrawBackground();
    void MapPoint(int32_t& x, int32_t& y) const;
    // A turn to the next or the previous page: it shows a view prepared for
    // it when there is one, as the book's NextPage and PreviousPage would draw it.
    void NextPage();
    void PreviousPage();
    void GoBack();
    void FollowLink(const TViewItem& item);
    void Minimise();

    // The controls: their layout, the page slider, the fade and the page numbers.
    void LayoutControls();
    // The controls and the slider, in every mode but PageImages.
    void LayoutWindowControls();
    void PlaceButton(const TXif& picture, int32_t x, int32_t y, uint16_t group, uint8_t id);
    void LayoutSlider();
    int32_t SliderBottom() const;
    void DrawSlider();
    void DrawThumb(int32_t page, TPixel colour);
    void SliderSeek(int32_t x, int32_t y);
    // Builds the display for the hovered group at the fade's opacity.
    void Compose();
    void ReleaseDisplay();
    // The page with the display over its rectangle: what the window shows.
    void DrawWindowPicture(tview& image) const;
    void ResetFade() { Fade.FadeAlpha = 0; }
    void RepaintIfFading();
    plat::TPoint CursorPagePos() const;
    void CheckPointerLeft();
    void HoverAutoPage();
    void DrawPageNumbers();

    // The reader services (ReaderServices.cpp).
    void OpenBook();
    void ShowInformation();
    void FirstLaunch();
    void About();
    void TheEnd();
    void ShowBuildDate();
    void SaveLastPage();
    // Writes the page being read when it differs from the stored one, at most
    // once a second, so that a crash loses no more than the last second.
    void KeepPosition();
    std::string BookSection() const;
    std::string BookInfoText() const;

    // Printing (ReaderPrint.cpp): the pages of a range the user chooses, each
    // as the window shows it, one print job per page.
    void Print();

    std::unique_ptr<TBook> Book;
    int32_t ViewWidth = 0;
    std::unique_ptr<TSurface> Surface;
    // While a group is hovered: its rectangle of the page with the controls
    // blended over it, as large as that rectangle; none otherwise.
    std::unique_ptr<TXif> Display;
    TCleanPage Background;
    TDragState Drag;
    TFadeState Fade;
    THoldState Hold;
    TSliderState Slider;
    plat::TCursor HandCursor = plat::TCursor::Hand;
    THelpWin* InfoWindow = nullptr;  // the information window while the book loads
    uint32_t InfoShownAt = 0;
    uint32_t LastSpaceTick = 0;
    std::vector<int32_t> BackList;
    bool NeedsCompose = false;
    // The item hit map that Surface's ItemMap points at.
    std::unique_ptr<T2D> HitMap;
    TDrawing Drawing = TDrawing::Fast;
    // Turns shown from a prepared or kept view.
    uint32_t PreparedTurns = 0;
    // Bytes the prepared and kept views hold beside the window's own images:
    // packed pixels and item maps (ReaderViews.cpp).
    size_t PreparedBytes() const;

protected:
    ~TLeafkit() override;

private:
    // Where the window shows a display instead of the page: the display's
    // rectangle on the page and its storage.
    struct TShownDisplay {
        TPixelRect At;
        uint64_t Id = 0;
    };

    void WMSysCommand(TMessage& message);
    void EndDrag(TMessage& message);

    void DrawPage(TPage* page, int32_t x);
    void DrawBackgroundFor(bool paired);
    uint64_t CleanPage(bool fold) const;
    TPixelRect HoveredRect() const;
    void Present(bool whole);
    TPixelRect PagePart(bool whole) const;
    TPixelRect DisplayPart(bool whole) const;
    void Transfer(const TPixelRect& part);
    void DrawPageNumbersOf(int32_t page);
    // One job of the page as the window shows it; a failure goes to stderr.
    void PrintPage(plat::TPrinterId printer, int32_t page);
    // The page image enlarged onto the printer's page; why not, if it was not.
    std::string SendPageImage(plat::TPrinterId printer);
    void DrawPageNumber(int32_t page, int32_t x, int32_t width);
    // The width AdjustWidth gives the window for a page; 0 when it keeps it.
    int32_t WidthTargetFor(int32_t page) const;
    void FollowAnchor(const std::string& name);
    int32_t LinkTargetPage(int32_t page) const;
    void TurnPageBySpace();

    bool PointerInside(plat::TPoint cursor) const;
    plat::TPoint ClampToWindow(int32_t x, int32_t y) const;
    void HoverControls(int32_t x, int32_t y);
    void ControlCommand(bool down, uint16_t group, uint8_t id, int32_t x, int32_t y, bool dragging);
    void EndDrags();
    int32_t PageCount() const;

    // Where Display lies on the page; empty while there is none.
    TPixelRect DisplayAt;
    // What the window shows: the record of the page last copied to it, and
    // the display it shows over the page, if any.
    TPixelsRecord Shown;
    std::optional<TShownDisplay> ShownDisplay;

    // ---- Prepared views (ReaderViews.cpp)

    enum class TTurn { None, Next, Previous };

    // A page as a view's drawing decoded it, and why it was refused if it was.
    struct TViewPage {
        int32_t Index = 0;
        TPage Content;
        std::optional<std::string> Refusal;
    };

    // What makes a view drawn earlier the one drawing it now would give,
    // beside the page and the text state it started from.
    struct TViewKey {
        uint64_t Images = 0;  // generation of the page images and the background
        uint32_t Styles = 0;
        uint8_t GlyphTransparency = 0;
        TPixel GlyphKey = 0;
        bool operator==(const TViewKey&) const = default;
    };

    // A view drawn off screen before it is asked for, or kept after it was
    // left: its pixels (packed against the clean page) and item map, the
    // content its items belong to (the book holds it only once the view is
    // shown) and how its drawing went.
    struct TCachedView {
        int32_t Page = -1;  // -1: none
        TPackedPixels Pixels;
        T2D Map;
        std::vector<TViewPage> Content;
        TTextTrace Trace;
        TViewKey Key;
    };

    // The view on screen: the pages its drawing decoded, how that drawing went
    // and how many times it was drawn since its pages were loaded, and the
    // surface's pixels packed, once the reader waited or when the view was
    // shown from its packed pixels; empty since the surface was drawn on.
    struct TFrontView {
        int32_t Page = -1;
        std::vector<TViewPage> Pages;  // without content: the book holds it
        TTextTrace Trace;
        int32_t Drawings = 0;
        TViewKey Key;
        TPackedPixels Pixels;
    };

    void DrawView(int32_t page, const std::function<TPage*(int32_t index)>& content);
    // Whether a view of the page shows the page after it beside it.
    bool ShowsFacing(int32_t page) const;
    void DecodeViewContent(TCachedView& view, int32_t page);
    void DrawCurrentView();
    bool AdoptView(TCachedView& view);
    void KeepLeftView(TCachedView& view, TFrontView&& left);
    bool Keepable(const TFrontView& view) const;
    bool FrontPacked() const;
    void PackFront();
    void PrepareView(TCachedView& view, int32_t page);
    bool Missing(TCachedView& view, int32_t page);
    bool PrepareMissing(int32_t next, int32_t previous);
    void PrepareInSurface(TCachedView& view, int32_t page);
    bool Usable(const TCachedView& view, int32_t page) const;
    TViewKey CurrentKey() const;
    void DropCachedViews();
    void SettleMemory();

    TCachedView Ahead, Behind;  // the views of the next and the previous turn
    TFrontView Front;
    bool FrontLeft = false;  // the page changed since Front was drawn
    // The content the last page change released, until the view it belonged to is kept or dropped.
    std::vector<TViewPage> LeftContent;
    TTurn Turning = TTurn::None;
    uint64_t ImagesGeneration = 0;
    // What the last drawing left was let go once every view was prepared.
    bool MemorySettled = false;

    // Loads the book from BookSource or the attached book; a damaged book, or
    // one whose pages the window cannot hold, raises TBookError.
    void LoadCheckedBook(const std::function<void()>& onHeaderRead);
    void RestoreLastPage();
    void CloseInfoWindow();
    int32_t PageToRemember() const;
    void StorePage(int32_t page);

    std::unique_ptr<TFile> BookSource;
    TReaderMode Mode;
    int32_t OpeningPage = 0;
    // The page text the store holds for this book, as last read or written.
    std::string StoredPage;
    uint32_t LastPageWrite = 0;
    bool PageWrittenOnce = false;
    // While About shows the cover: the page to go back to, -1 otherwise.
    int32_t AboutReturnPage = -1;
};
