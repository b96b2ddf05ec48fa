// The reader window: borderless and exactly as large as one page or one spread,
// it shows the rendered book, turns pages on keys and clicks, follows links and
// is dragged by the page.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "book/bookclass.h"
#include "graphics/class2d.h"
#include "graphics/surfaces.h"
#include "graphics/xif3.h"
#include "platform/platform.h"
#include "reader/StdWin.h"

class TViewItem;

struct TSliderRect {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

class TLeafkit : public TWin {
public:
    // The book comes from source; with none, from the attached book (or the
    // book file beside it). NewWindow<TLeafkit>(...) creates the window.
    explicit TLeafkit(std::unique_ptr<TFile> source = nullptr);

    void AfterCreate() override;
    void BeforeDestroy() override;
    void Paint() override;
    void MouseMove(int32_t x, int32_t y) override;
    void MouseButton(bool down, uint8_t button, int32_t x, int32_t y) override;
    void KeyEvent(bool down, uint32_t key) override;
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
    void GoBack();
    void FollowLink(const TViewItem& item);
    void Minimise();

    // Hooks of the controls, the reader services and printing; the window is
    // complete without what they add.
    void OpenBook();
    void Compose();
    void DrawPageNumbers();
    void LayoutControls() {}
    void LayoutSlider() {}
    void DrawSlider() {}
    void ResetFade() { FadeAlpha = 0; }
    void FirstLaunch() {}
    void TheEnd() { ButtonHeld = false; }
    void ShowBuildDate() {}
    void SaveLastPage() {}

    std::unique_ptr<TBook> Book;
    int32_t ViewWidth = 0;
    std::unique_ptr<TSurface> Surface;
    std::unique_ptr<TXif> Display;
    std::unique_ptr<TXif> Background;
    uint16_t HoverGroup = 0;
    bool Dragging = false;
    bool SliderDragging = false;
    int32_t DragX = 0, DragY = 0;
    int32_t FadeCount = 0;
    double FadeAlpha = 0;
    bool ButtonHeld = false;
    int32_t HoldTicks = 0;
    TSliderRect SliderRect;
    plat::TCursor HandCursor = plat::TCursor::Hand;
    TWin* InfoWindow = nullptr;  // the information window while the book loads
    uint32_t InfoShownAt = 0;
    uint32_t LastSpaceTick = 0;
    std::vector<int32_t> BackList;
    bool NeedsCompose = false;
    // The item hit map that Surface's ItemMap points at.
    std::unique_ptr<T2D> HitMap;

protected:
    ~TLeafkit() override;

private:
    void WMSysCommand(TMessage& message);
    void EndDrag(TMessage& message);

    void DrawPage(TPage* page, int32_t x);
    void DrawPageNumber(int32_t page, int32_t x, int32_t width);
    void FollowAnchor(const std::string& name);
    int32_t LinkTargetPage(int32_t page) const;
    void TurnPageBySpace();

    std::unique_ptr<TFile> BookSource;
};
