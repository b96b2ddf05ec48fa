// The program's own print dialog, for desktops whose system has none: a box
// in the look of the message boxes with three fields, the printer, the first
// and the last page, and the buttons Print and Cancel.
//
// Keys: Tab and Down go to the next field, Shift+Tab and Up to the one
// before; Left and Right choose the printer before or after, or step the page
// by one; Home and End go to the first or the last; digits type a page (a
// number past the last page becomes the last page), Backspace erases a digit
// and Delete the number; Enter prints, Escape cancels. A field reached anew
// is marked, and the first digit typed replaces its number. The mouse focuses
// a field, steps it with its arrows and presses the buttons. A range that
// cannot be printed (a field left empty, a first page after the last) is not
// taken: the field that stops it is marked instead. Like a message box, the
// dialog ends when it loses activation: then nothing is printed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "dialogs/help.h"
#include "graphics/ViewAsm.h"
#include "platform/platform.h"

// The fields and their editing, apart from the window.
class TPrintFields {
public:
    enum TField : uint8_t { PrinterField, FromField, ToField };
    static constexpr int32_t FieldCount = 3;

    // Starts on the first printer and the request's range (brought within its
    // bounds), with the first page marked.
    TPrintFields(const plat::TPrintRequest& request, size_t printers);

    void Focus(TField field);
    void NextField();
    void PreviousField();
    // The printer after (delta 1) or before, or the page stepped by delta;
    // neither goes past its first or last.
    void Step(int32_t delta);
    void ToFirst();
    void ToLast();
    void Digit(int32_t digit);
    void Erase();
    void Clear();
    // Whether the choice can be printed; if not, the field that stops it is
    // focused and marked.
    bool Check();
    plat::TPrintDialogAnswer Answer() const;

    TField Focused = FromField;
    bool Marked = true;  // the focused page's number is replaced by the next digit
    size_t Printer = 0;
    std::optional<int32_t> From, To;  // none: erased

private:
    std::optional<int32_t>& Page();
    int32_t Clamped(int64_t page) const;

    size_t Printers = 0;
    int32_t MinPage = 0, MaxPage = 0;
};

class TPrintDialogWin : public THelpWin {
public:
    // The printers' names are shown as given, cut to fit their field.
    TPrintDialogWin(const plat::TPrintRequest& request, std::span<const std::string> printers);

    void Paint() override;
    void MouseButton(bool down, uint8_t button, int32_t x, int32_t y) override;
    void KeyEvent(bool down, uint32_t key) override;

    // The choice once the box has ended: confirmed only by Print or Enter.
    plat::TPrintDialogAnswer Answer() const;

    TPrintFields Fields;

private:
    static constexpr size_t PrintButtonIndex = 0, CancelButtonIndex = 1;

    void DrawFields();
    void DrawField(int32_t row, const std::string& label, const std::string& value, TPixel frame, bool marked);
    void Confirm();
    void Redraw();

    std::vector<std::string> PrinterNames;
    bool ShiftDown = false;
    bool Confirmed = false;
};

// The captions of the dialog's buttons, rightmost first.
inline constexpr const char* PrintButton = "Print";
inline constexpr const char* CancelButton = "Cancel";
inline constexpr const char* PrintDialogCaption = "Print";

// Shows the dialog modally (a plat::TPrintDialog). Not confirmed when there
// is no printer to offer or another modal box is open.
plat::TPrintDialogAnswer ShowPrintDialog(const plat::TPrintRequest& request, std::span<const std::string> printers);
