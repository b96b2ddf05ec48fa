// The program's own print dialog: the editing of its three fields, and the
// box on the headless screen (where it stands, what it draws, which keys and
// clicks confirm or cancel it).
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/help.h"
#include "dialogs/printdialog.h"
#include "graphics/embed.h"
#include "platform/headless/headless.h"
#include "reader/StdWin.h"

namespace {

namespace hl = plat::headless;

constexpr int32_t BoxLeft = 317, BoxTop = 324;  // where a message box stands on 1024 x 768
constexpr uint32_t White = 0xFFFFFF;

// Both pages start at 5, so an untouched field reads 5 in the expected values below. Page 0 is a
// valid page, and three digits are enough to pass the upper bound.
const plat::TPrintRequest Request{.Owner = 0, .Start = {5, 5}, .MinPage = 0, .MaxPage = 120};

void ExpectConfirmed(const plat::TPrintDialogAnswer& answer, int32_t from, int32_t to, size_t printer) {
    EXPECT_TRUE(answer.Confirmed);
    EXPECT_EQ(answer.Range.From, from);
    EXPECT_EQ(answer.Range.To, to);
    EXPECT_EQ(answer.Printer, printer);
}

// ---- The fields

struct TEdit {
    const char* Name;
    std::function<void(TPrintFields&)> Steps;
    // No value stands for a field whose page has been erased, which is not the same as page 0.
    std::optional<int32_t> From, To;
    size_t Printer;
};

TEST(PrintFields, EditingKeepsPagesWithinTheBoundsAndPrintersWithinTheList) {
    // Each row starts from fresh fields with the first page focused and marked, and three
    // printers. A marked field is replaced by the first digit and extended by the next: 9, 99,
    // then 999, which is cut to 120. Printers stop at the ends instead of wrapping, so three steps
    // from 0 give 1, 2, 2. The fields themselves do wrap: the one before the first page is the
    // printer.
    const TEdit edits[] = {
        {"unchanged", [](TPrintFields&) {}, 5, 5, 0},
        {"a digit replaces the marked page", [](TPrintFields& f) { f.Digit(7); }, 7, 5, 0},
        {"digits after it append", [](TPrintFields& f) { f.Digit(1), f.Digit(2); }, 12, 5, 0},
        {"past the last page is the last", [](TPrintFields& f) { f.Digit(9), f.Digit(9), f.Digit(9); }, 120, 5, 0},
        {"backspace drops a digit", [](TPrintFields& f) { f.Digit(4), f.Digit(2), f.Erase(); }, 4, 5, 0},
        {"backspace on a marked page erases it", [](TPrintFields& f) { f.Erase(); }, std::nullopt, 5, 0},
        {"delete erases", [](TPrintFields& f) { f.Digit(4), f.Clear(); }, std::nullopt, 5, 0},
        {"steps stop at the bounds", [](TPrintFields& f) { f.Step(-1), f.ToFirst(), f.Step(-1); }, 0, 5, 0},
        {"the last page", [](TPrintFields& f) { f.NextField(), f.ToLast(), f.Step(1); }, 5, 120, 0},
        {"a field reached anew is marked", [](TPrintFields& f) { f.Digit(3), f.NextField(), f.PreviousField(), f.Digit(8); },
         8, 5, 0},
        {"the printer after and before", [](TPrintFields& f) { f.Focus(TPrintFields::PrinterField), f.Step(1), f.Step(1), f.Step(1); },
         5, 5, 2},
        {"the printers' ends", [](TPrintFields& f) { f.Focus(TPrintFields::PrinterField), f.ToLast(), f.Step(-1), f.ToFirst(); },
         5, 5, 0},
        {"digits do not choose printers", [](TPrintFields& f) { f.PreviousField(), f.Digit(2), f.Erase(), f.Clear(); }, 5, 5, 0},
        {"Tab wraps", [](TPrintFields& f) { f.NextField(), f.NextField(), f.Step(1); }, 5, 5, 1},
    };
    for (const TEdit& e : edits) {
        SCOPED_TRACE(e.Name);
        TPrintFields fields(Request, 3);
        e.Steps(fields);
        EXPECT_EQ(fields.From, e.From);
        EXPECT_EQ(fields.To, e.To);
        EXPECT_EQ(fields.Printer, e.Printer);
    }
}

TEST(PrintFields, AStartOutsideTheBoundsIsBroughtWithinThem) {
    TPrintFields fields({.Owner = 0, .Start = {-3, 500}, .MinPage = 0, .MaxPage = 9}, 1);
    EXPECT_EQ(fields.From, 0);
    EXPECT_EQ(fields.To, 9);
    EXPECT_EQ(fields.Focused, TPrintFields::FromField);
}

TEST(PrintFields, ARangeThatCannotBePrintedMarksTheFieldThatStopsIt) {
    TPrintFields fields(Request, 1);
    fields.Focus(TPrintFields::ToField);
    // Focus marks the field, so 3 replaces the 5. Had it been appended, the page would be 53 and
    // the range 5 to 53 would pass.
    fields.Digit(3);  // before the first page
    EXPECT_FALSE(fields.Check());
    EXPECT_EQ(fields.Focused, TPrintFields::ToField);
    EXPECT_TRUE(fields.Marked);
    // The failed check marked the field again, so 9 replaces the 3 instead of making 39.
    fields.Digit(9);
    EXPECT_TRUE(fields.Check());
    fields.Focus(TPrintFields::FromField);
    fields.Clear();
    // The focus is moved away first, so that finding it on the first page afterwards shows that
    // Check moved it there. The last page keeps its 9 through the refusal.
    fields.Focus(TPrintFields::PrinterField);
    EXPECT_FALSE(fields.Check());
    EXPECT_EQ(fields.Focused, TPrintFields::FromField);
    EXPECT_EQ(fields.Answer().Range.To, 9);
}

// ---- The box

class PrintDialog : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(plat::Start(plat::TBackendKind::Headless));
        hl::Reset(1024, 768);
        InitStdWin();
        LoadInterfaceImages();
    }

    void TearDown() override { EXPECT_EQ(BoxOpen, 0); }

    // Shows the dialog while the script given so far runs; a dialog that
    // would wait for more than the script offers fails the test instead.
    static plat::TPrintDialogAnswer Show(const std::vector<std::string>& printers = {"office", "attic"}) {
        try {
            return ShowPrintDialog(Request, printers);
        } catch (const plat::TStall&) {
            ADD_FAILURE() << "the dialog stayed open after the script ended";
            return {};
        }
    }

    static void ClickAt(int32_t x, int32_t y) {
        hl::MoveMouse(BoxLeft + x, BoxTop + y);
        hl::Click();
    }
};

TEST_F(PrintDialog, StandsWhereAMessageBoxStandsAndLooksLikeOne) {
    hl::TWindowState state;
    hl::TShownImage dialog, box;
    // The dialog's window is gone once Show returns, so its state and picture are copied while it
    // is up. A message box with the same two buttons and no message then serves as the pattern to
    // compare with.
    hl::Call([&] {
        state = hl::State(hl::Windows().back());
        dialog = hl::Shown(hl::Windows().back());
    });
    hl::Key(plat::KeyEscape);
    Show();
    hl::Call([&] { box = hl::Shown(hl::Windows().back()); });
    hl::Key(plat::KeyEscape);
    ShowMessageBox("", "", {PrintButton, CancelButton});

    EXPECT_EQ(state.Caption, "Print");
    EXPECT_TRUE(state.Borderless);
    EXPECT_EQ(state.Rect.Left, BoxLeft);
    EXPECT_EQ(state.Rect.Top, BoxTop);
    ASSERT_EQ(dialog.Width, box.Width);
    ASSERT_EQ(dialog.Height, box.Height);
    int32_t outsideDifferences = 0, panelInk = 0;
    for (int32_t y = 0; y < box.Height; ++y)
        for (int32_t x = 0; x < box.Width; ++x) {
            // These are the inclusive bounds of the white text panel of a message box; the dialog
            // may differ from it just in here.
            const bool inPanel = x >= 20 && x <= 378 && y >= 65 && y <= 123;
            outsideDifferences += !inPanel && dialog.At(x, y) != box.At(x, y);
            panelInk += inPanel && dialog.At(x, y) != White;
        }
    EXPECT_EQ(outsideDifferences, 0) << "frame, band, rule and buttons as a box with Print and Cancel";
    EXPECT_GT(panelInk, 0) << "the fields are drawn in the panel";
}

TEST_F(PrintDialog, EnterConfirmsTheStartingRangeOnTheFirstPrinter) {
    hl::Key(plat::KeyEnter);
    ExpectConfirmed(Show(), 5, 5, 0);
    EXPECT_TRUE(hl::Windows().empty());
}

TEST_F(PrintDialog, KeysTypeTheRange) {
    // The 2 replaces the marked 5. After Tab, 1 and 4 make 14, from the numeric pad and the main
    // row alike. With Shift held, two Tabs go back from the last page to the first and on round to
    // the printer, where End picks the last one, index 1.
    hl::Key(plat::Key0 + 2);
    hl::Key(plat::KeyTab);
    hl::Key(plat::KeyNumpad0 + 1);
    hl::Key(plat::Key0 + 4);
    hl::KeyDown(plat::KeyShift);
    hl::Key(plat::KeyTab);
    hl::Key(plat::KeyTab);  // back to the printer
    hl::KeyUp(plat::KeyShift);
    hl::Key(plat::KeyEnd);
    hl::Key(plat::KeyEnter);
    ExpectConfirmed(Show(), 2, 14, 1);
}

TEST_F(PrintDialog, EnterOnARangeThatCannotBePrintedKeepsTheDialogOpen) {
    // Delete leaves the first page empty, so the first Enter is refused. The 3 then fills that
    // field without a Tab, and the second Enter confirms 3 to 5.
    hl::Key(plat::KeyDelete);
    hl::Key(plat::KeyEnter);
    hl::Call([] { EXPECT_EQ(hl::Windows().size(), 1u) << "the empty first page is marked"; });
    hl::Key(plat::Key0 + 3);
    hl::Key(plat::KeyEnter);
    ExpectConfirmed(Show(), 3, 5, 0);
}

TEST_F(PrintDialog, EscapeTheCloseCommandAndLostActivationCancel) {
    // The close request is wrapped in Call because the window it names exists only once the dialog
    // is up. The endings are queued one at a time, each for a dialog of its own.
    const std::vector<std::function<void()>> endings = {
        [] { hl::Key(plat::KeyEscape); },
        [] { hl::Call([] { hl::CloseRequest(hl::Windows().back()); }); },
        [] { hl::ActivateOther(); },
    };
    for (size_t i = 0; i < endings.size(); ++i) {
        SCOPED_TRACE(i);
        endings[i]();
        EXPECT_FALSE(Show().Confirmed);
        EXPECT_TRUE(hl::Windows().empty());
    }
}

TEST_F(PrintDialog, TheMouseStepsFieldsAndPressesTheButtons) {
    // An arrow acts on its own row without the field being focused first. The last page goes 5, 6,
    // 7, the first page 5 to 4, and the printer 0 to 1, as confirmed below.
    ClickAt(364, 113);  // the right arrow of the last page
    ClickAt(364, 113);
    ClickAt(346, 94);   // the left arrow of the first page
    ClickAt(364, 75);   // the next printer
    ClickAt(300, 135);  // Print
    ExpectConfirmed(Show(), 4, 7, 1);

    // One step back makes the last page 4 with the first still at 5. The refused Print leaves the
    // dialog open, so Cancel has something to end.
    ClickAt(346, 113);  // the last page before the first: Print is refused
    ClickAt(300, 135);
    hl::Call([] { EXPECT_EQ(hl::Windows().size(), 1u); });
    ClickAt(220, 135);  // Cancel
    EXPECT_FALSE(Show().Confirmed);
}

TEST_F(PrintDialog, WithoutPrintersNothingIsShown) {
    EXPECT_FALSE(Show({}).Confirmed);  // a dialog would wait for a key the script does not have
    EXPECT_TRUE(hl::Windows().empty());
}

TEST_F(PrintDialog, IsRefusedWhileAnotherBoxIsOpen) {
    // The answer starts as confirmed so that the refusal has to overwrite it; with a false start
    // the test would pass even if Show had not run. The call is made inside the message box's
    // loop, and the Enter after it closes that box.
    plat::TPrintDialogAnswer answer{.Confirmed = true, .Range = {}, .Printer = 0};
    hl::Call([&] { answer = Show(); });
    hl::Key(plat::KeyEnter);
    ShowMessageBox("Message", "Caption", {"Ok"});
    EXPECT_FALSE(answer.Confirmed);
}

}  // namespace
