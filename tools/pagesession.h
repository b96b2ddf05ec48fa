// The real reader window on the headless platform, opened on a book file at
// one page the way a reader opens at the page it remembers: the book's
// GoToPage before the window is laid out, so a spread book narrows or widens
// as it would on screen.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

class TFile;
class TLeafkit;
class TXif;

// A rectangle the renderer entered into the item map, corners as it passed them.
struct TRegisteredRect {
    int32_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    uint16_t Style = 0;
    uint16_t Code = 0;
};

// What a session draws: the window with its controls, or the page alone
// (nothing laid out for the controls: no DisplayImage).
enum class TSessionParts { WithControls, PageOnly };

class TPageSession {
public:
    // Restarts the headless platform and opens the book read from source. A
    // damaged book raises TBookError; a page outside it, or a page (or its
    // facing page) whose content the reader refuses, std::runtime_error.
    TPageSession(std::unique_ptr<TFile> source, int32_t page, TSessionParts parts = TSessionParts::WithControls);
    ~TPageSession();
    TPageSession(const TPageSession&) = delete;
    TPageSession& operator=(const TPageSession&) = delete;

    // The page image the window rendered (its Surface).
    plat::TPixelView PageImage() const;
    // What the window shows with that control group hovered at that opacity
    // in percent (the page with its display over it); group 0 shows the page
    // alone. A PageOnly session raises std::logic_error.
    plat::TPixelView DisplayImage(uint16_t group, double opacity);
    // Draws the view once more and returns every item rectangle entered into
    // the item map, in drawing order. Drawing again changes nothing: widened
    // spaces stay in the items' width caches.
    std::vector<TRegisteredRect> RegisteredRects();

private:
    void TurnTo(int32_t page);
    void Close();

    TLeafkit* Reader = nullptr;
    TSessionParts Parts;
    std::unique_ptr<TXif> Picture;  // the last DisplayImage
};

// The rectangles as a JSON array of {"x1","y1","x2","y2","style","code"}.
std::string RectsAsJson(const std::vector<TRegisteredRect>& rects);
