// leafkit-tool info BOOK: the container as JSON on stdout. Numbers are the
// header's values as stored; glyphKeyColour is the pixel value 0x00RRGGBB its
// three bytes form.
#include <cstdio>
#include <memory>

#include "tools/booksummary.h"
#include "tools/cmd_info.h"
#include "tools/commands.h"
#include "tools/json.h"

namespace {

void WriteHeader(TJsonWriter& json, const TBookHeader& h) {
    json.Field("title", h.Title);
    json.Field("author", h.Author);
    json.Field("publisher", h.Publisher);
    json.Field("edition", h.Edition);
    json.Field("width", h.Width);
    json.Field("height", h.Height);
    json.Field("leftMargin", h.LeftMargin);
    json.Field("topMargin", h.TopMargin);
    json.Field("rightMargin", h.RightMargin);
    json.Field("bottomMargin", h.BottomMargin);
    json.Field("backgroundImage", h.BackgroundImage);
    json.Field("digitImageBase", h.DigitImageBase);
    json.Field("glyphTransparency", h.GlyphTransparency);
    json.Field("glyphKeyColour", h.GlyphKeyPixel());
    json.Field("printEnabled", h.PrintEnabled);
    json.Field("firstPairedPage", h.FirstPairedPage);
    json.Field("foldLine", h.FoldLine);
    json.Field("foldLineColour", h.FoldLineColour);
    json.Field("aboutDisabled", h.AboutDisabled);
}

void WriteAnchors(TJsonWriter& json, const std::vector<TAnchor>& anchors) {
    json.Key("anchors");
    json.BeginArray();
    for (const TAnchor& anchor : anchors) {
        json.BeginObject();
        json.Field("name", anchor.Name);
        json.Field("page", anchor.Page);
        json.EndObject();
    }
    json.EndArray();
}

}  // namespace

std::string BookInfoJson(TFile& source) {
    TBookSummary book = SummariseBook(source);
    TJsonWriter json;
    json.BeginObject();
    WriteHeader(json, book.Header);
    json.Field("pages", book.Pages);
    WriteAnchors(json, book.Anchors);
    json.EndObject();
    return json.Text();
}

int RunInfo(TCommandArgs args) {
    if (args.size() != 1) {
        std::fputs("usage: leafkit-tool info BOOK\n", stderr);
        return kCommandUsage;
    }
    std::unique_ptr<TFile> source = OpenBookFile(args[0]);
    std::string json = BookInfoJson(*source);
    std::fwrite(json.data(), 1, json.size(), stdout);
    return kCommandDone;
}
