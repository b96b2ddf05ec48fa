#include "tools/bookexercise.h"

#include <algorithm>
#include <memory>
#include <set>
#include <utility>

#include "base/BZip2.h"
#include "base/BookError.h"
#include "base/MyClasses.h"
#include "base/bzip2decoder.h"
#include "book/anchorz.h"
#include "book/bookclass.h"
#include "book/imageclass.h"
#include "book/paraclasses.h"
#include "graphics/class2d.h"
#include "graphics/embed.h"
#include "platform/headless/headless.h"
#include "platform/settingstree.h"
#include "reader/ReaderClass.h"
#include "reader/StdWin.h"
#include "tools/bookwriter.h"

namespace {

// Following every link would turn a book of a million links into a million
// page turns: each distinct link is followed once, and no more than a few.
constexpr size_t kLinksFollowed = 4;

using TLinkKey = std::pair<uint16_t, uint16_t>;  // style, code

// The reader refuses a book while opening it with these; anything else is a fault.
TLeafkit* OpenRefusing(std::vector<uint8_t> book) {
    auto source = std::make_unique<TMemFile>();
    source->Data = std::move(book);
    try {
        return NewWindow<TLeafkit>(std::move(source), TReaderMode::PagesOnly);
    } catch (const TBookError&) {
    } catch (const std::bad_alloc&) {  // TOutOfMemory among them
    }
    return nullptr;
}

// Turns to the page and returns the linked items its view entered into the
// hit map that were not seen before.
std::vector<TViewItem> TurnAndCollectLinks(TLeafkit& reader, int32_t page, std::set<TLinkKey>& seen) {
    std::vector<TViewItem> links;
    auto collect = [&](int32_t, int32_t, int32_t, int32_t, const TViewItem* item) {
        if (!item || seen.size() >= kLinksFollowed || !seen.insert({item->Style, item->Code}).second) return;
        links.push_back(*item);
    };
    const T2D* map = reader.HitMap.get();
    reader.HitMap->OnFillRect = collect;
    const bool turned = page != reader.Book->CurrentPage();
    reader.Book->GoToPage(page);
    // A change of width makes a new map, and the first page is already drawn.
    if (!turned || reader.HitMap.get() != map) {
        reader.HitMap->OnFillRect = collect;
        reader.Render();
    }
    reader.HitMap->OnFillRect = nullptr;
    return links;
}

void VisitEveryPage(TLeafkit& reader) {
    TBook& book = *reader.Book;
    std::set<TLinkKey> seen;
    const auto pages = static_cast<int32_t>(book.Pages.size());
    for (int32_t page = 0; page < pages; ++page) {
        for (const TViewItem& link : TurnAndCollectLinks(reader, page, seen)) {
            reader.FollowLink(link);
            reader.GoBack();
            if (book.CurrentPage() != page) book.GoToPage(page);
        }
    }
    book.NextPage();  // past the end
}

// The book's process-wide lists and the headless world outlive the window;
// emptied, each run frees what it allocated, so the fuzzer's leak check has
// nothing to chase.
void ReleaseBook() {
    TBook().Clear();
    ImageList.shrink_to_fit();
    std::vector<TAnchor>().swap(AnchorList);
    plat::headless::Reset();
}

}  // namespace

void ExerciseReader(std::vector<uint8_t> book) {
    static const bool started = plat::Start(plat::TBackendKind::Headless);
    if (!started) return;
    plat::headless::Reset();
    InitStdWin();
    LoadInterfaceImages();
    if (TLeafkit* reader = OpenRefusing(std::move(book))) {
        reader->Show();
        VisitEveryPage(*reader);
        reader->Terminate();
        reader->Destroy();
    }
    ReleaseBook();
}

// ---- The decoders' books

namespace {

constexpr uint16_t kFirstBookStyle = 5;
constexpr uint16_t kAnchorTarget = 3;
constexpr uint16_t kAnchorReference = 4;
constexpr uint16_t kPictureStyle = 1;
constexpr uint16_t kGlyphStyle = 2;
constexpr uint16_t kFuzzedStyles = 8;  // styles 5 to 12
constexpr uint16_t kFuzzedAnchors = 4;

// The fixed sections: spreads over a tiled background, text in plain and
// linked styles, a picture, glyphs, anchors and references to them. Every page
// is paired and the tile is large, so that the time goes to the decoders
// rather than to changes of width and small copies.
TBookDescription FixedBook() {
    TBookDescription book;
    TBookHeader& h = book.Header;
    h.Title = "Decoders";
    h.Width = 240;
    h.Height = 120;
    h.LeftMargin = 10;
    h.RightMargin = 130;
    h.TopMargin = 10;
    h.BottomMargin = 20;
    h.BackgroundImage = 2;
    h.DigitImageBase = 0;
    h.FirstPairedPage = 0;
    h.FoldLine = 1;
    h.GlyphTransparency = 60;
    book.Images = {{3, 2, 2, 1, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0, 0x123456}},
                   {2, 2, 2, 0, {0xFFFFFF, 0, 0, 0xFFFFFF}},
                   {60, 40, 0, 0, std::vector<uint32_t>(2400, 0xEEDDCC)}};
    book.Anchors = {{"start", 0}, {"middle", 1}, {"end", 3}, {"", 2}};
    book.Styles = {{"Arial", 0, 12, 0x000000, 1, ""},
                   {"Arial", 1, 10, 0x0000FF, 1, "#end"},
                   {"", 0, 0, 0, 2, "http://example.org/"},
                   {"Courier", 6, 9, 0x00FF00, 1, "#middle"},
                   {"", 0, 0, 0, 4, "#start"},
                   {"Times", 8, 30, 0x808080, 1, ""},
                   {"", 0, 0, 0, 2, "#"},
                   {"Arial", 2, 7, 0x0, 1, "mailto:someone"}};
    TPageDescription page;
    for (uint16_t style = kFirstBookStyle; style < kFirstBookStyle + kFuzzedStyles; ++style) {
        TLineDescription line{0, 14, 11, 3, 2, 1, uint8_t(style % 4), TextItems("Ab c", style)};
        line.Items.push_back({1, style});
        page.Lines.push_back(line);
    }
    TLineDescription marks{0, 14, 11, 3, 0, 0, 3, {{0, kPictureStyle}, {1, kGlyphStyle}, {2, kPictureStyle}}};
    for (uint16_t anchor = 0; anchor < kFuzzedAnchors; ++anchor) {
        marks.Items.push_back({anchor, kAnchorTarget});
        marks.Items.push_back({anchor, kAnchorReference});
    }
    page.Lines.push_back(marks);
    book.Pages = {page, page, page, page};
    return book;
}

// An image stream from fuzzed bytes: overhang, ascent and width first, the
// height from how many pixels follow. Bit 7 of the first byte keeps every byte
// that follows as the pixel block, whatever the sizes say.
std::vector<uint8_t> ImageRecordFrom(std::span<const uint8_t> content) {
    const auto byteAt = [&](size_t i) { return i < content.size() ? content[i] : uint8_t(0); };
    const uint8_t flags = byteAt(0);
    const auto width = int32_t(byteAt(1) | byteAt(2) << 8);
    const auto ascent = int32_t(int8_t(byteAt(3)));
    const std::span<const uint8_t> rest = content.subspan(std::min<size_t>(content.size(), 4));
    std::vector<uint8_t> pixels(rest.begin(), rest.end());
    const int32_t height = width > 0 ? int32_t(pixels.size() / (4 * size_t(width))) : byteAt(4);
    if (!(flags & 0x80)) pixels.resize(size_t(width) * size_t(height) * 4);
    const std::vector<uint8_t> compressed = CompressBytes(pixels);
    TByteWriter record;
    record.Int32(ascent);
    record.Byte(flags & 0x7F);
    record.Int32(static_cast<int32_t>(compressed.size()));
    record.Int32(width);
    record.Int32(height);
    record.Bytes(compressed);
    return std::move(record.Data);
}

}  // namespace

std::vector<uint8_t> DecoderBook(TDecodedSection section, std::span<const uint8_t> content) {
    static const TBookDescription fixed = FixedBook();
    static const TBookBlocks fixedBlocks = BlocksOf(fixed);
    TBookBlocks blocks = fixedBlocks;
    const std::vector<uint8_t> bytes(content.begin(), content.end());
    switch (section) {
        case TDecodedSection::PageRecord:
            blocks.Pages[0] = ContentBlock(bytes);
            break;
        case TDecodedSection::ImageStream: {
            // The fuzzed picture is image 0: pictures and glyphs on the pages,
            // and the page numbers' digit 0.
            TByteWriter images;
            images.Int32(static_cast<int32_t>(fixed.Images.size()));
            images.Bytes(ImageRecordFrom(content));
            static const std::vector<uint8_t> rest =
                EncodeImagesContent(std::vector<TImageDescription>(fixed.Images.begin() + 1, fixed.Images.end()));
            images.Data.insert(images.Data.end(), rest.begin() + 4, rest.end());  // without their count
            blocks.Images = CompressedBlock(images.Data);
            break;
        }
        case TDecodedSection::StylesBlock:
            blocks.Styles = CompressedBlock(bytes);
            break;
        case TDecodedSection::AnchorsBlock:
            blocks.Anchors = CompressedBlock(bytes);
            break;
    }
    return AssembleBook(blocks).Bytes;
}

void ExerciseDecoder(std::span<const uint8_t> input) {
    if (input.empty()) return;
    const auto section = static_cast<TDecodedSection>(input[0] % kDecodedSections);
    ExerciseReader(DecoderBook(section, input.subspan(1)));
}

namespace {

// A stream of a few kilobytes may claim hundreds of megabytes; both decoders
// stop here alike.
constexpr int64_t kMostBzip2Bytes = 16 << 20;

// What a bzip2 call gave: its bytes, or its error's text and offset.
struct TBzip2Outcome {
    bool Failed = false;
    std::vector<uint8_t> Bytes;
    std::string Error;
    int64_t Offset = 0;
    bool operator==(const TBzip2Outcome&) const = default;
};

template <class TCall>
TBzip2Outcome Bzip2OutcomeOf(TCall call) {
    try {
        const TDecompressed content = call();
        return {false, std::vector<uint8_t>(content.Data.get(), content.Data.get() + content.Length), {}, 0};
    } catch (const TBookError& error) {
        return {true, {}, error.What(), error.Offset()};
    }
}

// A buffer for the decoder alone, doubling up to the same limit.
class TBzip2Buffer : public TBzip2Sink {
public:
    uint8_t* Reserve(int64_t, int64_t needed, int64_t& capacity) noexcept override {
        if (needed > kMostBzip2Bytes) return nullptr;
        try {
            Bytes.resize(size_t(std::min(std::max(needed, 2 * int64_t(Bytes.size())), kMostBzip2Bytes)));
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        capacity = int64_t(Bytes.size());
        return Bytes.data();
    }
    // Expecting nothing, the decoder grows its working memory block by block too.
    int64_t Expected() const noexcept override { return 0; }
    std::vector<uint8_t> Bytes;
};

// The public call gives the library's outcome, and the decoder alone gives the
// library's bytes or refuses; a stream the bzip2 library wrote it must take.
bool Bzip2DecodersAgree(const std::vector<uint8_t>& stream, bool written) {
    const auto length = static_cast<int32_t>(stream.size());
    const TBzip2Outcome library =
        Bzip2OutcomeOf([&] { return DecompressBufferByLibrary(stream.data(), length, 0, kMostBzip2Bytes); });
    const TBzip2Outcome own = Bzip2OutcomeOf([&] { return DecompressBuffer(stream.data(), length, 0, kMostBzip2Bytes); });
    if (!(own == library)) return false;
    TBzip2Buffer sink;
    const int64_t produced = DecodeBzip2Stream(stream.data(), stream.size(), sink);
    if (produced == kBzip2Refused) return !written;
    sink.Bytes.resize(size_t(produced));
    return !library.Failed && sink.Bytes == library.Bytes;
}

}  // namespace

bool ExerciseBzip2Decoder(std::span<const uint8_t> input) {
    const std::vector<uint8_t> bytes(input.begin(), input.end());
    if (!Bzip2DecodersAgree(bytes, false)) return false;
    const std::vector<uint8_t> written = CompressBytes(bytes);
    if (!Bzip2DecodersAgree(written, true)) return false;
    if (input.empty()) return true;
    // The written stream with one byte changed, where and how the input says.
    std::vector<uint8_t> damaged = written;
    const size_t at = (size_t(input[0]) << 8 | input.back()) % damaged.size();
    damaged[at] = static_cast<uint8_t>(damaged[at] ^ (input[input.size() / 2] | 1));
    return Bzip2DecodersAgree(damaged, false);
}

bool ExerciseSettingsStore(std::span<const uint8_t> file) {
    namespace settings = plat::settings;
    const std::optional<settings::TTree> tree = settings::Parse(file);
    if (!tree) return true;
    const std::string text = settings::Format(*tree);
    const std::optional<settings::TTree> again =
        settings::Parse(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    if (!again || *again != *tree) return false;
    for (const settings::TSection& section : tree->Sections)
        for (const settings::TValue& value : section.Values)
            if (tree->Read(settings::JoinPath(section.Path), value.Name) != value.Text) return false;
    return true;
}
