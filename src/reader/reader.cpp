// The program entry: opens the one reader window on the attached book, runs it
// until it is closed and releases it. A book that cannot be opened is named in
// one line on stderr and in one message box, and the program ends with status 1
// having stored nothing.
#include <exception>
#include <iostream>

#include "base/BookError.h"
#include "dialogs/printdialog.h"
#include "graphics/embed.h"
#include "platform/platform.h"
#include "reader/ReaderClass.h"
#include "reader/StdWin.h"

namespace {

// Shows the failure; a box that cannot be shown (no input to end it, no
// memory) leaves the line on stderr as the only word.
void ReportOpenFailure(const std::exception& error) {
    try {
        if (InterfaceImagesLoaded()) ShowOpenFailure(error);
    } catch (...) {
    }
}

// The reader window, or none when the book cannot be opened.
TLeafkit* OpenReader() {
    try {
        LoadAppIcon();
        LoadInterfaceImages();
        return NewWindow<TLeafkit>();
    } catch (const TBookError& error) {
        std::cerr << "leafkit: the book cannot be read: " << error.what() << '\n';
        ReportOpenFailure(error);
    } catch (const std::exception& error) {
        std::cerr << "leafkit: cannot start: " << error.what() << '\n';
        ReportOpenFailure(error);
    }
    return nullptr;
}

// Whether the loop ended by closing the window rather than by a failure.
bool RunReader(TLeafkit& reader) {
    try {
        reader.Show();
        reader.Run();
        return true;
    } catch (const std::exception& error) {
        std::cerr << "leafkit: " << error.what() << '\n';
        return false;
    }
}

}  // namespace

int main() {
    if (!plat::Start(plat::TBackendKind::Desktop)) {
        std::cerr << "leafkit: cannot open a window: " << plat::LastError() << '\n';
        return 1;
    }
    InitStdWin();
    plat::SetPrintDialog(ShowPrintDialog);  // where the desktop has no print dialog of its own
    TLeafkit* reader = OpenReader();
    if (!reader) return 1;
    const bool closed = RunReader(*reader);
    reader->Terminate();
    reader->Destroy();
    return closed ? 0 : 1;
}
