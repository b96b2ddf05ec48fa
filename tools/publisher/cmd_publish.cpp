// leafkit-tool publish SOURCE.md -o OUT [--bind [--reader READER]] [-q]: lays
// out a Markdown book; with --bind, writes a reader carrying it instead.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "base/MyClasses.h"
#include "platform/platform.h"
#include "tools/binding.h"
#include "tools/booksummary.h"
#include "tools/commands.h"
#include "tools/filewrite.h"
#include "tools/publisher/publisher.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t kProgressEvery = 100;  // pages between progress lines
constexpr const char* kBareReader = "leafkit-bare";

struct TPublishArgs {
    std::string Source, Out, Reader;
    bool Bind = false;
    bool Quiet = false;
};

std::optional<TPublishArgs> ParsePublishArgs(TCommandArgs args) {
    TPublishArgs parsed;
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An option that lacks its value, or a second -o or --reader, falls through to the test
        // for a leading dash, which refuses the whole command. A value is taken unread, so it may
        // itself begin with a dash.
        const bool hasValue = i + 1 < args.size();
        if (a == "-o" && hasValue && parsed.Out.empty()) parsed.Out = args[++i];
        else if (a == "--reader" && hasValue && parsed.Reader.empty()) parsed.Reader = args[++i];
        else if (a == "--bind") parsed.Bind = true;
        else if (a == "-q" || a == "--quiet") parsed.Quiet = true;
        else if (a.starts_with("-")) return std::nullopt;
        else positional.push_back(a);
    }
    // --reader has a meaning only together with --bind, so alone it is refused.
    if (positional.size() != 1 || parsed.Out.empty() || (!parsed.Reader.empty() && !parsed.Bind)) return std::nullopt;
    parsed.Source = positional[0];
    return parsed;
}

// The reader without a book, installed beside this program.
fs::path ReaderBesideTool() {
    std::error_code error;
    // On Linux this link names the running program. A failed lookup leaves error set, and that is
    // tested before is_regular_file reuses the variable.
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    const fs::path reader = self.parent_path() / kBareReader;
    if (error || !fs::is_regular_file(reader, error))
        throw std::runtime_error("no reader found beside leafkit-tool (" + reader.string() +
                                 "); name one with --reader");
    return reader;
}

void Note(const TPublishArgs& args, const std::string& text) {
    if (!args.Quiet) std::fprintf(stderr, "leafkit-tool: %s\n", text.c_str());
}

}  // namespace

int RunPublish(TCommandArgs args) {
    std::optional<TPublishArgs> parsed = ParsePublishArgs(args);
    if (!parsed) {
        std::fputs("usage: leafkit-tool publish SOURCE.md -o BOOK [--bind [--reader READER]] [-q]\n", stderr);
        return kCommandUsage;
    }
    // Settled before the layout starts, so a missing bare reader ends the command before any page
    // is set. A reader named with --reader is passed on without a test here.
    const fs::path reader = !parsed->Bind ? fs::path() : parsed->Reader.empty() ? ReaderBesideTool() : fs::path(parsed->Reader);
    plat::Start(plat::TBackendKind::Headless);  // the text layer measures the lines

    TPageBlocks blocks;
    TPublishOptions options;
    // Runs for the pages as they are laid out: collects their blocks for WriteBookWithLayout and
    // reports at index 99, 199 and so on, as 100 and 200 pages.
    options.OnPage = [&](int32_t index, const TPageDescription& page) {
        blocks.Add(page);
        if ((index + 1) % kProgressEvery == 0) Note(*parsed, std::to_string(index + 1) + " pages laid out");
    };
    const TBookDescription book = PublishBook(parsed->Source, options);
    const std::vector<uint8_t> bytes = WriteBookWithLayout(book, blocks.Take()).Bytes;
    // Reading the finished bytes back comes before any output is written, so an error raised here
    // leaves the file at Out as it was.
    TMemFile check;
    check.Data = bytes;
    SummariseBook(check);  // the reader opens what it is given

    if (parsed->Bind) BindBook(reader, bytes, parsed->Out);
    else ReplaceFile(parsed->Out, bytes);
    Note(*parsed, parsed->Out + ": " + std::to_string(book.Pages.size()) + " pages" +
                      (parsed->Bind ? ", bound to " + reader.string() : ""));
    return kCommandDone;
}
