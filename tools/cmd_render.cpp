// leafkit-tool render and links: one page of a book as the reader shows it,
// as a picture or as the link rectangles its rendering registers.
#include <charconv>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

#include "tools/commands.h"
#include "tools/pagesession.h"
#include "tools/pngfile.h"

namespace {

struct TPageArgs {
    std::string Book;
    int32_t Page = 0;
    std::string Out;
};

std::optional<int32_t> ParsePage(const std::string& text) {
    int32_t page = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), page);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return page;
}

// BOOK --page N, and --out FILE when wanted.
std::optional<TPageArgs> ParsePageArgs(TCommandArgs args, bool wantsOut) {
    const size_t expected = wantsOut ? 5 : 3;
    if (args.size() != expected) return std::nullopt;
    TPageArgs parsed;
    parsed.Book = args[0];
    bool havePage = false;
    for (size_t i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--page" && !havePage) {
            std::optional<int32_t> page = ParsePage(args[i + 1]);
            if (!page) return std::nullopt;
            parsed.Page = *page;
            havePage = true;
        } else if (args[i] == "--out" && wantsOut && parsed.Out.empty()) {
            parsed.Out = args[i + 1];
        } else {
            return std::nullopt;
        }
    }
    if (!havePage || (wantsOut && parsed.Out.empty())) return std::nullopt;
    return parsed;
}

int UsageOf(const char* usage) {
    std::fprintf(stderr, "usage: leafkit-tool %s\n", usage);
    return kCommandUsage;
}

}  // namespace

int RunRender(TCommandArgs args) {
    std::optional<TPageArgs> parsed = ParsePageArgs(args, true);
    if (!parsed) return UsageOf("render BOOK --page N --out FILE.png");
    TPageSession session(OpenBookFile(parsed->Book), parsed->Page);
    WritePng(parsed->Out, session.PageImage());
    return kCommandDone;
}

int RunLinks(TCommandArgs args) {
    std::optional<TPageArgs> parsed = ParsePageArgs(args, false);
    if (!parsed) return UsageOf("links BOOK --page N");
    TPageSession session(OpenBookFile(parsed->Book), parsed->Page);
    std::cout << RectsAsJson(session.RegisteredRects()) << '\n';
    return kCommandDone;
}
