// A small book with something in every section, for the container tests.
#pragma once

#include "tools/bookwriter.h"

inline TBookDescription SmallBook(int pages = 2) {
    TBookDescription book;
    TBookHeader& h = book.Header;
    h.Title = "A Small Book";
    h.Author = "An Author";
    h.Publisher = "A Publisher";
    h.Edition = "First";
    h.Width = 800;
    h.Height = 600;
    h.LeftMargin = 30;
    h.TopMargin = 40;
    h.RightMargin = 430;
    h.BottomMargin = 50;
    h.BackgroundImage = 1;
    h.DigitImageBase = 0x10002;
    h.GlyphTransparency = 77;
    h.GlyphKeyColour = {0x11, 0x22, 0x33};
    h.PrintEnabled = 1;
    h.FirstPairedPage = 1;
    h.FoldLine = 1;
    h.FoldLineColour = 0x00C0FFEE;
    h.AboutDisabled = 1;

    book.Images.push_back({2, 2, 2, 1, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}});
    book.Images.push_back({1, 3, 0, 0, {1, 2, 3}});
    // The second anchor names the last page, so pages should be at least 1: with 0 it would point
    // to page -1.
    book.Anchors = {{"start", 0}, {"end", pages - 1}};
    // Behind the five built-in styles these two get indices 5 and 6, the numbers the items below
    // refer to.
    book.Styles.push_back({"Arial", 1, 10, 0x0000FF, 1, ""});
    book.Styles.push_back({"", 0, 0, 0, 2, "#end"});
    for (int p = 0; p < pages; ++p) {
        TLineDescription line{50, 15, 12, 3, 0, 0, 3, TextItems("Page " + std::to_string(p), 5)};
        line.Items.push_back({1, 3});
        // The second line's only item uses style 6, the one linked to "#end", so each page refers
        // to the second anchor.
        book.Pages.push_back({{line, TLineDescription{0, 10, 8, 2, 5, 5, 1, {{1, 6}}}}});
    }
    return book;
}
