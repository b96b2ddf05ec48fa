/*
 * Runs a modal box in which a printer and a page range are chosen. TPrintFields holds the choice
 * and its editing rules and draws nothing; TPrintDialogWin turns keys and mouse presses into calls
 * on it, then redraws. The fields go into the shared BoxImage, over the white panel that the base
 * class's Draw leaves, and from there to the window. ShowPrintDialog opens the box through
 * RunModalBox and takes the answer before the box is destroyed.
 */
#include "dialogs/printdialog.h"

#include <algorithm>
#include <utility>

#include "base/TextHelpers.h"
#include "graphics/embed.h"

namespace {

// The rows of the fields inside the box's text panel; every range includes
// both ends.
constexpr int32_t FirstRowTop = 67, RowPitch = 19, FieldHeight = 17;
constexpr int32_t LabelLeft = 24;
constexpr int32_t FieldLeft = 112, FieldRight = 372;
constexpr int32_t ArrowWidth = 17;  // the two step arrows at a field's right end
constexpr int32_t ValueInset = 4;
constexpr int32_t FrameSampleX = 12, FrameSampleY = 12;

constexpr TPixel White = 0xFFFFFF;
constexpr TPixel FocusFrame = 0x000000;
constexpr TPixel MarkFace = 0x0A246A;  // a marked number, as a selection shows it
constexpr uint32_t BlackText = 0x000000;
constexpr uint32_t MarkedText = 0xFFFFFF;

constexpr int32_t DecimalBase = 10;
constexpr const char* TooLongMark = "...";

const char* const FieldLabels[TPrintFields::FieldCount] = {"Printer:", "From page:", "To page:"};

int32_t RowTop(int32_t row) { return FirstRowTop + row * RowPitch; }
int32_t RowBottom(int32_t row) { return RowTop(row) + FieldHeight - 1; }
// With both ends included, the left arrow covers x 339 to 355 and the right one 356 to 372, 17
// pixels each. Drawing and hit testing share these edges.
int32_t LeftArrowLeft() { return FieldRight - 2 * ArrowWidth + 1; }
int32_t RightArrowLeft() { return FieldRight - ArrowWidth + 1; }

// The digit a key types: the row of digits or the keypad with NumLock.
std::optional<int32_t> DigitOf(uint32_t key) {
    if (key >= plat::Key0 && key <= plat::Key9) return int32_t(key - plat::Key0);
    if (key >= plat::KeyNumpad0 && key <= plat::KeyNumpad9) return int32_t(key - plat::KeyNumpad0);
    return std::nullopt;
}

// The text cut at the end, with a mark, until it fits the width.
std::string Fitted(const std::string& text, int32_t width) {
    if (BoxImage.TextWidth(text) <= width) return text;
    // Each try is measured with the mark attached, so that the two fit together. If nothing fits
    // beside the mark, the mark alone comes back.
    std::string cut = text;
    while (!cut.empty() && BoxImage.TextWidth(cut + TooLongMark) > width) cut.pop_back();
    return cut + TooLongMark;
}

}  // namespace

// ---- The fields

TPrintFields::TPrintFields(const plat::TPrintRequest& request, size_t printers)
    : Printers(printers), MinPage(request.MinPage), MaxPage(std::max(request.MinPage, request.MaxPage)) {
    // Set here rather than in the initialiser list, because Clamped reads MinPage and MaxPage,
    // which the class declares after From and To.
    From = Clamped(request.Start.From);
    To = Clamped(request.Start.To);
}

void TPrintFields::Focus(TField field) {
    Focused = field;
    Marked = true;
}

void TPrintFields::NextField() { Focus(TField((Focused + 1) % FieldCount)); }

// Adding FieldCount keeps the sum from going below zero: from field 0, (0 + 3 - 1) % 3 gives 2,
// the last field.
void TPrintFields::PreviousField() { Focus(TField((Focused + FieldCount - 1) % FieldCount)); }

void TPrintFields::Step(int32_t delta) {
    Marked = true;
    if (Focused == PrinterField) {
        // Without printers the upper bound below would be -1, under the lower bound 0, which
        // std::clamp does not allow.
        if (Printers == 0) return;
        const int64_t moved = std::clamp<int64_t>(int64_t(Printer) + delta, 0, int64_t(Printers) - 1);
        Printer = size_t(moved);
        return;
    }
    std::optional<int32_t>& page = Page();
    // An erased page has nothing to step from, so a step back starts at MaxPage and a step forward
    // at MinPage.
    page = Clamped(page ? int64_t(*page) + delta : int64_t(delta < 0 ? MaxPage : MinPage));
}

void TPrintFields::ToFirst() {
    Marked = true;
    if (Focused == PrinterField)
        Printer = 0;
    else
        Page() = MinPage;
}

void TPrintFields::ToLast() {
    Marked = true;
    if (Focused == PrinterField)
        Printer = Printers > 0 ? Printers - 1 : 0;
    else
        Page() = MaxPage;
}

void TPrintFields::Digit(int32_t digit) {
    if (Focused == PrinterField) return;
    std::optional<int32_t>& page = Page();
    // With bounds 1 to 40 and a marked 7, typing 1, 2 and 5 gives 1, then 12, then 125, which is
    // clamped to 40. Only the first digit replaces, since Marked is cleared below.
    const int64_t typed = Marked || !page ? int64_t(digit) : int64_t(*page) * DecimalBase + digit;
    page = Clamped(typed);
    Marked = false;
}

void TPrintFields::Erase() {
    if (Focused == PrinterField) return;
    std::optional<int32_t>& page = Page();
    // Division drops the last digit, so 127 becomes 12; a single digit would become 0, so it
    // empties the field instead.
    if (Marked || !page || *page < DecimalBase)
        page.reset();
    else
        page = *page / DecimalBase;
    Marked = false;
}

void TPrintFields::Clear() {
    if (Focused == PrinterField) return;
    Page().reset();
    Marked = false;
}

bool TPrintFields::Check() {
    if (!From) {
        Focus(FromField);
        return false;
    }
    // Both numbers must exist before they are compared, hence the order of the tests. Equal pages
    // pass, as a range of one page; a reversed range is blamed on the last page.
    if (!To || *To < *From) {
        Focus(ToField);
        return false;
    }
    return true;
}

plat::TPrintDialogAnswer TPrintFields::Answer() const {
    return plat::TPrintDialogAnswer{.Confirmed = false, .Range = {From.value_or(MinPage), To.value_or(MinPage)}, .Printer = Printer};
}

// Yields From for the printer field too, so callers deal with PrinterField before they ask.
std::optional<int32_t>& TPrintFields::Page() { return Focused == ToField ? To : From; }

int32_t TPrintFields::Clamped(int64_t page) const { return int32_t(std::clamp<int64_t>(page, MinPage, MaxPage)); }

// ---- The window

TPrintDialogWin::TPrintDialogWin(const plat::TPrintRequest& request, std::span<const std::string> printers)
    : THelpWin("", PrintDialogCaption, {PrintButton, CancelButton}),
      Fields(request, printers.size()),
      PrinterNames(printers.begin(), printers.end()) {}

// The fields are drawn here because the base class's Create and MouseMove call Draw, which whitens
// the panel, and then this override; without it the fields would vanish at the first mouse move.
void TPrintDialogWin::Paint() {
    DrawFields();
    THelpWin::Paint();
}

void TPrintDialogWin::DrawFields() {
    const TPixel frame = BoxImage.GetPixel(FrameSampleX, FrameSampleY);
    const std::string printer = Fields.Printer < PrinterNames.size() ? PrinterNames[Fields.Printer] : std::string();
    const std::optional<int32_t> pages[] = {std::nullopt, Fields.From, Fields.To};
    for (int32_t row = 0; row < TPrintFields::FieldCount; ++row) {
        const bool focused = row == Fields.Focused;
        const std::optional<int32_t> page = pages[row];
        const std::string value = row == TPrintFields::PrinterField ? printer : page ? IntToStr(*page) : std::string();
        DrawField(row, FieldLabels[row], value, focused ? FocusFrame : frame, focused && Fields.Marked);
    }
}

void TPrintDialogWin::DrawField(int32_t row, const std::string& label, const std::string& value, TPixel frame, bool marked) {
    const int32_t top = RowTop(row), bottom = RowBottom(row);
    const int32_t textTop = top + (FieldHeight - BoxImage.MeasureText(label).Height) / 2;
    BoxImage.FillRect(LabelLeft, top, FieldRight, bottom, White);
    BoxImage.PutText(label, LabelLeft, textTop);
    BoxImage.Outline(FieldLeft, top, FieldRight, bottom, frame);
    BoxImage.Outline(LeftArrowLeft(), top, RightArrowLeft() - 1, bottom, frame);
    BoxImage.PutText("<", LeftArrowLeft() + (ArrowWidth - BoxImage.TextWidth("<")) / 2, textTop);
    BoxImage.PutText(">", RightArrowLeft() + (ArrowWidth - BoxImage.TextWidth(">")) / 2, textTop);

    const std::string shown = Fitted(value, LeftArrowLeft() - FieldLeft - 2 * ValueInset);
    if (marked && !shown.empty()) {
        BoxImage.FillRect(FieldLeft + ValueInset - 1, top + 2, FieldLeft + ValueInset + BoxImage.TextWidth(shown), bottom - 2,
                          MarkFace);
        plat::SetTextColour(*BoxImage.DC, MarkedText);
    }
    BoxImage.PutText(shown, FieldLeft + ValueInset, textTop);
    // Create sets black once for the box and the other drawing relies on it, so the marked colour
    // must not outlast this value.
    plat::SetTextColour(*BoxImage.DC, BlackText);
}

void TPrintDialogWin::Redraw() {
    Draw();
    Paint();
}

void TPrintDialogWin::Confirm() {
    if (!Fields.Check()) {
        Redraw();
        return;
    }
    Confirmed = true;
    Terminate();
}

// A release chooses, as in the message boxes; a press on a field focuses it,
// and on an arrow steps it.
void TPrintDialogWin::MouseButton(bool down, uint8_t, int32_t x, int32_t y) {
    if (!down) {
        if (Buttons[PrintButtonIndex].Contains(x, y)) Confirm();
        if (Buttons[CancelButtonIndex].Contains(x, y)) Terminate();
        return;
    }
    for (int32_t row = 0; row < TPrintFields::FieldCount; ++row) {
        if (y < RowTop(row) || y > RowBottom(row) || x < FieldLeft || x > FieldRight) continue;
        // Comes before Step, which acts on the focused field.
        Fields.Focus(TPrintFields::TField(row));
        if (x >= RightArrowLeft())
            Fields.Step(1);
        else if (x >= LeftArrowLeft())
            Fields.Step(-1);
        Redraw();
    }
}

void TPrintDialogWin::KeyEvent(bool down, uint32_t key) {
    // Must precede the return for releases, or Shift would seem held after its first press and Tab
    // would go only backwards.
    if (key == plat::KeyShift) ShiftDown = down;
    if (!down) return;
    if (const std::optional<int32_t> digit = DigitOf(key)) {
        Fields.Digit(*digit);
        Redraw();
        return;
    }
    switch (key) {
    case plat::KeyEnter: Confirm(); return;
    case plat::KeyEscape: Terminate(); return;
    case plat::KeyTab: ShiftDown ? Fields.PreviousField() : Fields.NextField(); break;
    case plat::KeyDown: Fields.NextField(); break;
    case plat::KeyUp: Fields.PreviousField(); break;
    case plat::KeyLeft: Fields.Step(-1); break;
    case plat::KeyRight: Fields.Step(1); break;
    case plat::KeyHome: Fields.ToFirst(); break;
    case plat::KeyEnd: Fields.ToLast(); break;
    case plat::KeyBackspace: Fields.Erase(); break;
    case plat::KeyDelete: Fields.Clear(); break;
    default: return;
    }
    Redraw();
}

plat::TPrintDialogAnswer TPrintDialogWin::Answer() const {
    plat::TPrintDialogAnswer answer = Fields.Answer();
    // Set by Confirm alone, so Cancel, Escape, the close command and lost activation leave it
    // false.
    answer.Confirmed = Confirmed;
    return answer;
}

plat::TPrintDialogAnswer ShowPrintDialog(const plat::TPrintRequest& request, std::span<const std::string> printers) {
    plat::TPrintDialogAnswer answer;
    if (printers.empty()) return answer;
    // The second function reads the answer because RunModalBox destroys the box before it returns;
    // its cast holds since the first function creates this very type. While another box is open
    // neither runs, and the default answer is returned.
    RunModalBox([&] { return NewWindow<TPrintDialogWin>(request, printers); },
                [&](THelpWin& box) { answer = static_cast<TPrintDialogWin&>(box).Answer(); });
    return answer;
}
