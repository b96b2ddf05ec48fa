// leafkit-tool info BOOK: the container as JSON on stdout. Numbers are the
// header's values as stored; glyphKeyColour is the pixel value 0x00RRGGBB its
// three bytes form.
#include <algorithm>
#include <cstdio>
#include <memory>

#include "base/Records.h"
#include "book/anchorz.h"
#include "book/bookclass.h"
#include "book/bookstyle.h"
#include "book/imageclass.h"
#include "tools/cmd_info.h"
#include "tools/commands.h"
#include "tools/json.h"

namespace {

// Adds its fields to the object already open in json, so it must be called between BeginObject and
// EndObject; BookInfoJson puts them at the top level of the report.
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

// Takes no list as an argument: ImageList lives outside TBook and holds the loaded book's
// pictures, so this gives the right answer only after LoadBook.
void WriteImages(TJsonWriter& json) {
    json.Key("images");
    json.BeginArray();
    for (const auto& image : ImageList) {
        json.BeginObject();
        json.Field("width", image->Width());
        json.Field("height", image->Height());
        json.Field("ascent", image->Ascent);
        json.Field("overhang", image->Overhang);
        json.EndObject();
    }
    json.EndArray();
}

// The whole table, built-in styles included, so that positions are the style
// indices that items name.
void WriteStyles(TJsonWriter& json) {
    json.Key("styles");
    json.BeginArray();
    // Every entry must be written, in table order: the built-in styles fill positions 0 to 4, so
    // the book's first own style stands at 5, and skipping one would shift the indices after it.
    for (const auto& style : StyleTable) {
        json.BeginObject();
        json.Field("kind", style->Kind);
        json.Field("link", style->Link);
        json.Key("font");
        json.BeginObject();
        json.Field("name", style->Font->Name);
        json.Field("flags", style->Font->Flags);
        json.Field("size", style->Font->Size);
        json.Field("colour", style->Font->Colour);
        json.EndObject();
        json.EndObject();
    }
    json.EndArray();
}

// The book keeps its source; the caller keeps this one, so the book reads a copy.
std::unique_ptr<TFile> CopyOf(TFile& source) {
    auto copy = std::make_unique<TMemFile>();
    // A negative size counts as zero; cast straight to size_t it would ask for an enormous buffer.
    copy->Data.resize(static_cast<size_t>(std::max(source.Size(), 0)));
    // The caller may have left the stream at another position, so the copy starts from the
    // beginning. The old position is not put back.
    source.Seek(0);
    TRecordReader(source, "book").Bytes(copy->Data.data(), static_cast<int32_t>(copy->Data.size()), "book bytes");
    return copy;
}

}  // namespace

// CopyOf returns a unique_ptr, so this calls the other overload and not itself.
std::string BookInfoJson(TFile& source) { return BookInfoJson(CopyOf(source)); }

std::string BookInfoJson(std::unique_ptr<TFile> source) {
    TBook book;
    // Has to come before the writers below: it fills the AnchorList, ImageList and StyleTable they
    // read, while book itself supplies only the header and the page count. source is empty after
    // the move.
    LoadBook(book, std::move(source));
    TJsonWriter json;
    json.BeginObject();
    WriteHeader(json, book.Header);
    json.Field("pages", static_cast<int64_t>(book.Pages.size()));
    WriteAnchors(json, AnchorList);
    WriteImages(json);
    WriteStyles(json);
    json.EndObject();
    return json.Text();
}

int RunInfo(TCommandArgs args) {
    if (args.size() != 1) {
        std::fputs("usage: leafkit-tool info BOOK\n", stderr);
        return kCommandUsage;
    }
    // The report is complete in memory before printing starts, so a book that fails to load leaves
    // nothing on stdout.
    std::string json = BookInfoJson(OpenBookFile(args[0]));
    std::fwrite(json.data(), 1, json.size(), stdout);
    return kCommandDone;
}
