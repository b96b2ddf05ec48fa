// leafkit-tool bind READER BOOK -o OUT: a runnable copy of READER carrying BOOK.
#include <cstdio>
#include <vector>

#include "tools/binding.h"
#include "tools/booksummary.h"
#include "tools/commands.h"

namespace {

struct TBindArgs {
    std::string Reader, Book, Out;
};

bool ParseBindArgs(TCommandArgs args, TBindArgs& parsed) {
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-o" && i + 1 < args.size() && parsed.Out.empty())
            parsed.Out = args[++i];
        else
            positional.push_back(args[i]);
    }
    if (positional.size() != 2 || parsed.Out.empty()) return false;
    parsed.Reader = positional[0];
    parsed.Book = positional[1];
    return true;
}

}  // namespace

int RunBind(TCommandArgs args) {
    TBindArgs parsed;
    if (!ParseBindArgs(args, parsed)) {
        std::fputs("usage: leafkit-tool bind READER BOOK -o OUT\n", stderr);
        return kCommandUsage;
    }
    // A book the reader could not open is refused here rather than at the user's start.
    SummariseBook(*OpenBookFile(parsed.Book));
    BindBook(parsed.Reader, parsed.Book, parsed.Out);
    return kCommandDone;
}
