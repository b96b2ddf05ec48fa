// Control of the headless backend: a virtual screen, a virtual clock, a script
// of input that runs whenever the program waits for an event, and a record of
// what every window showed last. Tests and leafkit-tool drive sessions with it.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace plat {

class TPrintService;

// Thrown by WaitEvent when the queue and the script are both empty.
class TStall : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace plat

namespace plat::headless {

// For a process that draws a few images and ends (leafkit-tool): memory that a
// dropped buffer held is kept by the allocator for the next one, not returned
// to the system and touched afresh, page by page. Does nothing where the C
// library has no such setting.
void KeepFreedMemory();

// Starts (or restarts) the headless backend with an empty world: no windows,
// no script, the clock at startTicks, the cursor at (0, 0).
void Reset(int32_t screenWidth = 1024, int32_t screenHeight = 768, uint32_t startTicks = 100000);

// ---- Virtual clock
uint32_t Now();
// Moves the clock forward, queueing the timer ticks that fall due.
void Advance(uint32_t ms);

// ---- Script: steps run in order, one whenever the program waits on an empty queue.
void MoveMouse(int32_t screenX, int32_t screenY);            // to a screen position
void MoveMouseTo(TWindowId window, int32_t clientX, int32_t clientY);  // to a client position
void Press(uint8_t button = 0);
void Release(uint8_t button = 0);
void Click(uint8_t button = 0);        // press and release
void DoubleClick(uint8_t button = 0);  // press, release, double click, release
void KeyDown(uint32_t key);
void KeyUp(uint32_t key);
void Key(uint32_t key);                // down, its character if it has one, up
void ActivateOther();                  // another application takes activation
void Wait(uint32_t ms);                // the clock moves on by ms
void Call(std::function<void()> step); // runs test code at this point of the script
void CloseRequest(TWindowId window);   // the user asks the window to close
size_t ScriptLength();
void ClearScript();

// ---- What the world looks like
struct TShownImage {
    int32_t Width = 0, Height = 0;
    std::vector<uint32_t> Pixels;  // top-down, row by row: Pixels[y * Width + x]
    uint32_t At(int32_t x, int32_t y) const { return Pixels[size_t(y) * size_t(Width) + size_t(x)]; }
};

struct TWindowState {
    bool Exists = false, Visible = false, Minimised = false, Borderless = false;
    TRect Rect;
    std::string Caption;
    uint32_t Presents = 0;  // how many transfers reached the window
    std::vector<TPoint> IconSizes;  // width and height of each icon image given
};

std::vector<TWindowId> Windows();          // existing windows, oldest first
TWindowState State(TWindowId window);
const TShownImage& Shown(TWindowId window);  // the window's client area as last shown
TCursor CurrentCursor();
std::vector<std::string> OpenedLinks();      // links handed to OpenExternal
size_t PendingEvents();

// The next window creation fails, as a desktop may refuse one, for this reason.
void RefuseNextWindow(const std::string& why);

// ---- Pixel buffers
// How the coming device-backed buffers lay out their rows, as desktops may:
// bytes of padding after each row (a multiple of 4), and rows top-down in
// memory with a negative stride (the shared images an X server reads).
// Reset goes back to bottom-up rows without padding.
struct TBufferLayout {
    bool TopDown = false;
    int32_t RowPadding = 0;
};
void UseBufferLayout(TBufferLayout layout);

// ---- Settings: in memory, empty at every Reset, unless pointed at a folder,
// where the store is a file of the system's own kind; "" goes back to an empty
// store in memory.
void UseSettingsFolder(const std::string& folder);

// ---- Printing
// The printer of the world: after Reset one of 300 x 300 dots per inch.
void SetPrinter(int32_t dpiX, int32_t dpiY);
void RemovePrinter();  // no printer set up: choices answer NoPrinter
// How the coming printer choices are answered, in order; once these are used
// up a choice is confirmed with the range it starts with.
void ConfirmPrint(TPageRange range);
void CancelPrint();
// The choice goes through the program's own print dialog (SetPrintDialog),
// offering printers of these names, as on a desktop without a dialog of its
// own; the scripted answers wait. Empty: back to the scripted answers.
void OfferPrinters(std::vector<std::string> names);
// The coming jobs are refused by the print system for this reason ("" takes
// them again).
void RefusePrintJobs(const std::string& why);
// Printing goes to this service instead of the recording printer (nullptr:
// back to it), e.g. the system's own; it must outlive its use.
void UsePrintService(TPrintService* service);

struct TPrintedImage {
    int32_t X = 0, Y = 0;  // where it was copied on the page
    TShownImage Image;
};
struct TPrintedPage {
    std::vector<TPrintedImage> Images;
};
struct TPrintJob {
    std::string Name;
    std::string Printer;  // the name chosen in the program's dialog; "" for a scripted choice
    TPoint Resolution;  // dots per inch of the printer at the time
    std::vector<TPrintedPage> Pages;
    bool Ended = false;
};
std::vector<TPrintRequest> PrintRequests();  // what each choice was asked, in order
std::vector<TPrintJob> PrintJobs();

}  // namespace plat::headless
