#include "dialogs/help.h"

#include <string_view>
#include <utility>

#include "base/TextHelpers.h"
#include "graphics/embed.h"

int32_t BoxOpen = 0;

namespace {

// The layout in box coordinates; every range includes both ends.
constexpr int32_t PanelLeft = 20, PanelTop = 65, PanelRight = 378, PanelBottom = 124;
constexpr int32_t BandLeft = 10, BandTop = 124, BandRight = 378, BandBottom = 143;
constexpr int32_t RuleLeft = 10, RuleTop = 144, RuleRight = 378, RuleBottom = 146;
constexpr int32_t FrameSampleX = 12, FrameSampleY = 12;
constexpr int32_t FirstButtonRight = 378;
constexpr int32_t ButtonWidth = 80;
constexpr int32_t ButtonGap = 6;
constexpr int32_t ButtonTop = 124, ButtonBottom = 146;
constexpr int32_t RaiseAboveMiddle = 60;

constexpr TPixel White = 0xFFFFFF;
constexpr TPixel HotFace = 0xE0E0E0;
constexpr uint32_t BlackText = 0;
constexpr const char* BoxFace = "Arial";
constexpr int32_t BoxPoints = 10;

constexpr size_t CaptionKeyLength = 255;

// The captions a key chooses, each followed by a colon.
std::string_view KeyWords(uint32_t key) {
    switch (key) {
    case plat::KeyEnter: return "OK:CONTINUE:YES:";
    case plat::KeyEscape: return "CLOSE:CANCEL:NO:";
    case plat::KeyN: return "NO:";
    case plat::KeyY: return "YES:";
    default: return "";
    }
}

// The caption as the key lists hold it: letters a to z in capitals, at most
// 255 characters, then a colon.
std::string CaptionKey(const std::string& caption) {
    return UpperCase(std::string_view(caption).substr(0, CaptionKeyLength)) + ':';
}

// Keeps BoxOpen set while a modal box runs and clears it however the box ends.
class TModalGuard {
public:
    TModalGuard() { BoxOpen = 1; }
    ~TModalGuard() { BoxOpen = 0; }
    TModalGuard(const TModalGuard&) = delete;
    TModalGuard& operator=(const TModalGuard&) = delete;
};

void CloseBox(THelpWin* box) {
    box->Terminate();
    box->Destroy();
}

}  // namespace

THelpWin::THelpWin(std::string message, std::string caption, std::vector<std::string> captions)
    : Text(std::move(message)), Caption(std::move(caption)) {
    LayOutButtons(captions);
}

// The first caption is the rightmost button, the others follow to its left;
// captions beyond the fourth fall partly or wholly outside the box.
void THelpWin::LayOutButtons(const std::vector<std::string>& captions) {
    int32_t right = FirstButtonRight;
    for (const std::string& caption : captions) {
        const int32_t left = right - ButtonWidth;
        Buttons.push_back({left, ButtonTop, right, ButtonBottom, caption});
        right = left - ButtonGap;
    }
}

void THelpWin::Create() {
    LoadInterfaceImages();
    TWin::Create();
    Hot = -1;
    plat::SetTextColour(*BoxImage.DC, BlackText);
    SelectPlainFont(*BoxImage.DC, SavedFont, BoxFace, BoxPoints);
    SetCaption(Caption);
    SetStyle(0);
    SetExStyle(WS_EX_TOOLWINDOW);
    SetSize(BoxImage.Width, BoxImage.Height);
    const plat::TPoint screen = plat::ScreenSize();
    MoveTo(screen.X / 2 - Width() / 2, screen.Y / 2 - RaiseAboveMiddle);
    Show();
    Draw();
    Paint();
}

const TMessageTable* THelpWin::Messages() const {
    static const TMessageTable table = MakeMessageTable<THelpWin>(TWin::Messages(), {
        {WM_ACTIVATE, &THelpWin::WMActivate},
        {WM_SYSCOMMAND, &THelpWin::WMSysCommand},
    });
    return &table;
}

void THelpWin::Draw() {
    const TPixel frame = BoxImage.GetPixel(FrameSampleX, FrameSampleY);
    BoxImage.FillRect(PanelLeft, PanelTop, PanelRight, PanelBottom, White);
    BoxImage.FillRect(BandLeft, BandTop, BandRight, BandBottom, White);
    BoxImage.FillRect(RuleLeft, RuleTop, RuleRight, RuleBottom, frame);
    BoxImage.PutTextLines(Text, PanelLeft, PanelTop);
    for (size_t i = 0; i < Buttons.size(); ++i) {
        const TBoxButton& b = Buttons[i];
        BoxImage.FillRect(b.Left, b.Top, b.Right, b.Bottom, int32_t(i) == Hot ? HotFace : frame);
        const TTextExtent extent = BoxImage.MeasureText(b.Caption);
        BoxImage.PutText(b.Caption, b.Left + (b.Right - b.Left - extent.Width) / 2,
                         b.Top + (b.Bottom - b.Top - extent.Height) / 2);
    }
}

void THelpWin::Paint() { BoxImage.DrawToDC(DC, 0, 0); }

void THelpWin::MouseMove(int32_t x, int32_t y) {
    Hot = -1;
    for (size_t i = 0; i < Buttons.size(); ++i)
        if (Buttons[i].Contains(x, y)) Hot = int32_t(i);
    Draw();
    Paint();
}

// Only a release chooses, of either mouse button.
void THelpWin::MouseButton(bool down, uint8_t, int32_t x, int32_t y) {
    if (down) return;
    for (size_t i = 0; i < Buttons.size(); ++i) {
        if (!Buttons[i].Contains(x, y)) continue;
        Choice = int32_t(i);
        Terminate();
    }
}

// A caption matches a key when it occurs, with its colon, anywhere in the
// key's list: a piece of text, not a whole word, so "S" matches Enter and Y.
void THelpWin::KeyEvent(bool down, uint32_t key) {
    if (!down) return;
    Choice = -1;
    const std::string_view words = KeyWords(key);
    for (size_t i = 0; i < Buttons.size(); ++i)
        if (words.find(CaptionKey(Buttons[i].Caption)) != std::string_view::npos) Choice = int32_t(i);
    if (Choice >= 0 || key == plat::KeyEnter || key == plat::KeyEscape) Terminate();
}

void THelpWin::WMActivate(TMessage& message) {
    if ((message.WParam & 0xFFFF) == WA_INACTIVE && plat::WindowExists(Handle)) Terminate();
}

// The desktop's close command ends the box as Escape does, instead of
// destroying the window under the loop that waits for it.
void THelpWin::WMSysCommand(TMessage& message) {
    if ((message.WParam & 0xFFF0) != SC_CLOSE) return;
    Choice = -1;
    Terminate();
}

void THelpWin::BeforeDestroy() { SelectPlainFont(*BoxImage.DC, SavedFont, BoxFace, 0); }

bool RunModalBox(const std::function<THelpWin*()>& open, const std::function<void(THelpWin&)>& done) {
    const plat::TWindowId previous = plat::ActiveWindow();
    if (BoxOpen > 0) return false;
    {
        TModalGuard modal;
        THelpWin* box = open();
        try {
            box->Run();
            done(*box);
        } catch (...) {
            CloseBox(box);
            throw;
        }
        CloseBox(box);
    }
    if (plat::WindowExists(previous)) plat::ActivateWindow(previous);
    return true;
}

int32_t ShowMessageBox(const std::string& message, const std::string& caption, const std::vector<std::string>& buttons) {
    int32_t result = RefusedBox;
    RunModalBox([&] { return NewWindow<THelpWin>(message, caption, buttons); }, [&](THelpWin& box) { result = box.Choice; });
    return result;
}

THelpWin* ShowInfoWindow(const std::string& message, const std::string& caption) {
    THelpWin* box = NewWindow<THelpWin>(message, caption, std::vector<std::string>{});
    box->ProcessMessage();
    return box;
}
