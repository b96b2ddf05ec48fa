// leafkit-tool render and links: one page of a book as the reader shows it,
// as a picture or as the link rectangles its rendering registers.
#include <charconv>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

#include "reader/ReaderClass.h"
#include "tools/commands.h"
#include "tools/pagesession.h"
#include "tools/pngfile.h"

namespace {

// Hover and Alpha are optional because 0 is a valid value for both; an empty Out stands for an
// option not given.
struct TPageArgs {
    std::string Book;
    int32_t Page = 0;
    std::string Out;
    bool Display = false;
    std::optional<int32_t> Hover;
    std::optional<int32_t> Alpha;
};

// Accepts a text only if the whole of it is one decimal int32: "12" gives 12, while "12x", "+5",
// an empty text and 3000000000 give nullopt.
std::optional<int32_t> ParseNumber(const std::string& text) {
    int32_t number = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return number;
}

// An absent value passes, since the option may be left out.
bool Within(const std::optional<int32_t>& value, int32_t low, int32_t high) {
    return !value || (*value >= low && *value <= high);
}

// BOOK --page N, then --out FILE and the display options when wanted; each
// option at most once.
std::optional<TPageArgs> ParsePageArgs(TCommandArgs args, bool forRender) {
    if (args.empty()) return std::nullopt;
    TPageArgs parsed;
    parsed.Book = args[0];
    std::optional<int32_t> page;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& option = args[i];
        // A repeated --display fails this test and falls through to the code that expects a value,
        // where each path ends in nullopt.
        if (forRender && option == "--display" && !parsed.Display) {
            parsed.Display = true;
            continue;
        }
        if (i + 1 >= args.size()) return std::nullopt;
        // The next argument is taken as the value whatever it looks like: --out --display names a
        // file "--display".
        const std::string& value = args[++i];
        if (option == "--page" && !page) {
            if (!(page = ParseNumber(value))) return std::nullopt;
        } else if (forRender && option == "--out" && parsed.Out.empty()) {
            parsed.Out = value;
        } else if (forRender && option == "--hover" && !parsed.Hover) {
            if (!(parsed.Hover = ParseNumber(value))) return std::nullopt;
        } else if (forRender && option == "--alpha" && !parsed.Alpha) {
            if (!(parsed.Alpha = ParseNumber(value))) return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    if (!page || (forRender && parsed.Out.empty())) return std::nullopt;
    // Checked after the loop so that the options may come in any order: --hover 2 --display is as
    // good as the reverse.
    if (!parsed.Display && (parsed.Hover || parsed.Alpha)) return std::nullopt;
    // RunRender uses Hover as an index into GroupBrightness, and this test bounds it. The page
    // number gets no range check here, where the book is not open yet.
    if (!Within(parsed.Hover, 0, ControlGroups - 1) || !Within(parsed.Alpha, 0, 100)) return std::nullopt;
    parsed.Page = *page;
    return parsed;
}

int UsageOf(const char* usage) {
    std::fprintf(stderr, "usage: leafkit-tool %s\n", usage);
    return kCommandUsage;
}

}  // namespace

int RunRender(TCommandArgs args) {
    std::optional<TPageArgs> parsed = ParsePageArgs(args, true);
    if (!parsed)
        return UsageOf("render BOOK --page N --out FILE.png [--display [--hover GROUP] [--alpha PERCENT]]");
    TPageSession session(OpenBookFile(parsed->Book), parsed->Page,
                         parsed->Display ? TSessionParts::WithControls : TSessionParts::PageOnly);
    if (parsed->Display) {
        // Without --alpha the group shows at the opacity it fades in to.
        const auto group = uint16_t(parsed->Hover.value_or(0));
        // With --display --hover 3 the opacity is GroupBrightness[3]; an --alpha 0 counts as given
        // and is used as 0.
        WritePng(parsed->Out, session.DisplayImage(group, parsed->Alpha.value_or(GroupBrightness[group])));
    } else {
        WritePng(parsed->Out, session.PageImage());
    }
    return kCommandDone;
}

int RunLinks(TCommandArgs args) {
    // With forRender false only --page is recognised, so links BOOK --page 2 --out x ends in the
    // usage line.
    std::optional<TPageArgs> parsed = ParsePageArgs(args, false);
    if (!parsed) return UsageOf("links BOOK --page N");
    TPageSession session(OpenBookFile(parsed->Book), parsed->Page, TSessionParts::PageOnly);
    std::cout << RectsAsJson(session.RegisteredRects()) << '\n';
    return kCommandDone;
}
