// The program's own message boxes: a borderless window showing the built-in box
// picture with a white text panel, the message in black Arial and a row of flat
// buttons labelled by the caller. A modal box runs its own loop, which keeps
// dispatching every window's events, so the reader goes on painting behind it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "reader/StdWin.h"

// One button of a box; all four bounds are inclusive.
struct TBoxButton {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
    std::string Caption;

    bool Contains(int32_t x, int32_t y) const { return x >= Left && x <= Right && y >= Top && y <= Bottom; }
};

class THelpWin : public TWin {
public:
    // NewWindow<THelpWin>(message, caption, captions) creates, lays out, shows
    // and paints the box. Lines of the message end at carriage returns.
    THelpWin(std::string message, std::string caption, std::vector<std::string> captions);

    void Create() override;
    void BeforeDestroy() override;
    void Paint() override;
    void MouseMove(int32_t x, int32_t y) override;
    void MouseButton(bool down, uint8_t button, int32_t x, int32_t y) override;
    void KeyEvent(bool down, uint32_t key) override;
    const TMessageTable* Messages() const override;

    // Repaints the text panel and the buttons into BoxImage; the window is not touched.
    void Draw();

    std::string Text;
    std::vector<TBoxButton> Buttons;  // the caller's order; the index is the choice
    int32_t Hot = -1;                 // the button under the mouse
    int32_t Choice = 0;               // the chosen button; -1 none
    plat::TFontId SavedFont = 0;      // what the box font replaced in BoxImage

private:
    void LayOutButtons(const std::vector<std::string>& captions);
    void WMActivate(TMessage& message);
    void WMSysCommand(TMessage& message);

    std::string Caption;
};

// 1 while a modal box is open.
extern int32_t BoxOpen;

// What ShowMessageBox returns when it refuses a box because another is open.
constexpr int32_t RefusedBox = -1;

// Runs a modal box: `open` creates it while BoxOpen is set, its loop runs
// until it ends, `done` reads it before it is destroyed, and the window that
// was active before gets activation back. False, and nothing shown, while
// another modal box is open.
bool RunModalBox(const std::function<THelpWin*()>& open, const std::function<void(THelpWin&)>& done);

// Shows a modal box and returns the chosen button's index: -1 when Enter,
// Escape or the close command ended it without a match, 0 when it lost
// activation before any key, -1 when after one. While another modal box is
// open nothing is shown and RefusedBox comes back at once.
int32_t ShowMessageBox(const std::string& message, const std::string& caption, const std::vector<std::string>& buttons);

// Shows a box without buttons and returns it open; the caller terminates and
// then destroys it, and may pump it with ProcessMessage meanwhile.
THelpWin* ShowInfoWindow(const std::string& message, const std::string& caption);
