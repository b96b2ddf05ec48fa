/*
 * Turns a described book into the bytes of a book file, from the bottom up. Records are encoded
 * into plain little-endian content, content is compressed with bzip2 and prefixed with its length,
 * page records get one more frame, and AssembleBook then lays the finished blocks out and writes
 * the index of their offsets. Sizes and offsets are 32-bit signed in the file, so they pass a
 * check that throws rather than wraps. Pages and images are compressed on several threads, each
 * result stored under its own index, so the output keeps the order of the input whichever thread
 * finishes first.
 */
#include "tools/bookwriter.h"

#include <bzlib.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <deque>
#include <exception>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <thread>

// ---- TByteWriter

void TByteWriter::Int32(int32_t value) {
    // Unsigned, so that shifting a negative value brings in no sign bits. The low byte goes first:
    // 0x00123456 is stored as 56 34 12 00, and -1 as four FF bytes.
    auto v = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) Data.push_back(static_cast<uint8_t>(v >> shift));
}

void TByteWriter::UInt16(uint16_t value) {
    Data.push_back(static_cast<uint8_t>(value));
    Data.push_back(static_cast<uint8_t>(value >> 8));
}

void TByteWriter::Byte(uint8_t value) { Data.push_back(value); }

void TByteWriter::Bytes(const void* data, size_t count) {
    auto* bytes = static_cast<const uint8_t*>(data);
    Data.insert(Data.end(), bytes, bytes + count);
}

// ---- Compression

namespace {

// Runs work(i) for every i below count on the machine's cores. Each result
// stands on its own, so the bytes written never depend on the number of
// threads; the first failure is raised once all work has stopped.
template <class Work>
void ForEachInParallel(size_t count, Work work) {
    // hardware_concurrency may return 0 when it cannot tell, hence the floor of 1. No more threads
    // are used than there are items; a count of 0 starts no helper and the caller's own run finds
    // nothing to do.
    const size_t threads = std::min<size_t>(std::max(1u, std::thread::hardware_concurrency()), count);
    std::atomic<size_t> next{0};
    std::exception_ptr failure;
    std::mutex failureLock;
    auto run = [&] {
        // The shared counter hands each index to exactly one thread. Threads step past count once
        // as they finish, which is why the value fetched is compared, not the counter read again.
        for (size_t i; (i = next++) < count;) {
            try {
                work(i);
            } catch (...) {
                // An exception leaving a thread's function would end the process, so it is kept
                // here for the caller. The loop goes on after it: the remaining items are still
                // worked on.
                std::lock_guard<std::mutex> hold(failureLock);
                if (!failure) failure = std::current_exception();
            }
        }
    };
    std::vector<std::thread> helpers;
    // Starts at 1 because the calling thread is the first worker, through the run() below.
    for (size_t t = 1; t < threads; ++t) helpers.emplace_back(run);
    run();
    // The helpers hold references to this function's locals, so they must be joined before it
    // returns or throws. After the joins, failure can be read without its lock.
    for (std::thread& helper : helpers) helper.join();
    if (failure) std::rethrow_exception(failure);
}

// Sizes and counts go into the file as signed 32-bit numbers. INT32_MAX itself still passes; one
// more throws, with what naming the culprit in the message.
int32_t CheckedLength(size_t size, const char* what) {
    if (size > size_t(INT32_MAX)) throw std::invalid_argument(std::string(what) + " is larger than 2 GB");
    return static_cast<int32_t>(size);
}

}  // namespace

namespace {

// bzip2's smallest blocks, 100 000 bytes: the reader's decoder needs four
// bytes of working memory for each byte of a block, so a picture of a few
// hundred kilobytes in one block took megabytes to decode beside the page
// images, for a file a few percent smaller.
constexpr int kBlockSize = 1;

}  // namespace

std::vector<uint8_t> CompressBytes(const std::vector<uint8_t>& bytes) {
    unsigned int sourceLength = static_cast<unsigned>(CheckedLength(bytes.size(), "block"));
    // bzip2's documented worst case: 1% larger plus 600 bytes.
    unsigned int room = sourceLength + sourceLength / 100 + 600;
    std::vector<uint8_t> out(room);
    char none = 0;  // bzip2 refuses a null source, even for no bytes
    char* source = bytes.empty() ? &none : const_cast<char*>(reinterpret_cast<const char*>(bytes.data()));
    // room is the buffer's capacity going in and the compressed length coming out, which is why
    // out is cut to it afterwards. The library takes a non-const source but only reads it, so the
    // const_cast above changes nothing.
    int status = BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &room, source, sourceLength,
                                          kBlockSize, 0, 0);
    if (status != BZ_OK) throw std::runtime_error("bzip2 compression failed with status " + std::to_string(status));
    out.resize(room);
    return out;
}

std::vector<uint8_t> FramedBlock(const std::vector<uint8_t>& stream) {
    TByteWriter w;
    w.Int32(CheckedLength(stream.size(), "compressed block"));
    w.Bytes(stream);
    return std::move(w.Data);
}

// Prefixes a zero byte and the length to a block that already carries its own length. A page whose
// bzip2 stream is 50 bytes becomes a 54-byte framed block, then 59 bytes here: 0, 54, 50, stream.
std::vector<uint8_t> FramedContentBlock(const std::vector<uint8_t>& block) {
    TByteWriter w;
    w.Byte(0);
    w.Int32(CheckedLength(block.size(), "content block"));
    w.Bytes(block);
    return std::move(w.Data);
}

std::vector<uint8_t> CompressedBlock(const std::vector<uint8_t>& content) { return FramedBlock(CompressBytes(content)); }

std::vector<uint8_t> ContentBlock(const std::vector<uint8_t>& pageRecord) {
    return FramedContentBlock(CompressedBlock(pageRecord));
}

// ---- Records

int32_t FontNameSum(std::string_view name) {
    // Each char is widened through uint8_t, so bytes above 127 add the same positive amount
    // whether char is signed or not. "Arial" gives 65 + 114 + 105 + 97 + 108 = 489.
    int32_t sum = 0;
    for (char c : name) sum += static_cast<uint8_t>(c);
    return sum;
}

namespace {

void PutHeaderText(std::vector<uint8_t>& header, int32_t at, const std::string& text, const char* field) {
    // The length is stored in a single byte in front of the text, so 255 is the most it can tell.
    // The rest of the field keeps the zeros the header was created with.
    if (text.size() > 255) throw std::invalid_argument(std::string(field) + " is longer than 255 bytes");
    header[size_t(at)] = static_cast<uint8_t>(text.size());
    std::copy(text.begin(), text.end(), header.begin() + at + 1);
}

void PutHeaderInt32(std::vector<uint8_t>& header, int32_t at, int32_t value) {
    auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) header[size_t(at + i)] = static_cast<uint8_t>(v >> (8 * i));
}

void PutCountedText(TByteWriter& w, const std::string& text) {
    w.Int32(CheckedLength(text.size(), "text"));
    w.Text(text);
}

}  // namespace

std::vector<uint8_t> EncodeHeader(const TBookHeader& h) {
    using H = TBookHeader;
    // The header has a fixed size and its fields sit at fixed offsets, so it is filled in place
    // instead of appended; bytes no field covers stay zero.
    std::vector<uint8_t> header(size_t(H::kSize), 0);
    PutHeaderText(header, H::kTitleAt, h.Title, "Title");
    PutHeaderText(header, H::kAuthorAt, h.Author, "Author");
    PutHeaderText(header, H::kPublisherAt, h.Publisher, "Publisher");
    PutHeaderText(header, H::kEditionAt, h.Edition, "Edition");
    PutHeaderInt32(header, H::kWidthAt, h.Width);
    PutHeaderInt32(header, H::kHeightAt, h.Height);
    PutHeaderInt32(header, H::kLeftMarginAt, h.LeftMargin);
    PutHeaderInt32(header, H::kTopMarginAt, h.TopMargin);
    PutHeaderInt32(header, H::kRightMarginAt, h.RightMargin);
    PutHeaderInt32(header, H::kBottomMarginAt, h.BottomMargin);
    PutHeaderInt32(header, H::kBackgroundImageAt, h.BackgroundImage);
    PutHeaderInt32(header, H::kDigitImageBaseAt, h.DigitImageBase);
    header[size_t(H::kGlyphTransparencyAt)] = h.GlyphTransparency;
    std::copy(h.GlyphKeyColour.begin(), h.GlyphKeyColour.end(), header.begin() + H::kGlyphKeyColourAt);
    header[size_t(H::kPrintEnabledAt)] = h.PrintEnabled;
    PutHeaderInt32(header, H::kFirstPairedPageAt, h.FirstPairedPage);
    header[size_t(H::kFoldLineAt)] = h.FoldLine;
    PutHeaderInt32(header, H::kFoldLineColourAt, h.FoldLineColour);
    PutHeaderInt32(header, H::kAboutDisabledAt, h.AboutDisabled);
    return header;
}

std::vector<uint8_t> EncodeImageStream(const TImageDescription& image) {
    if (image.Width < 0 || image.Height < 0 ||
        image.Pixels.size() != size_t(image.Width) * size_t(image.Height))
        throw std::invalid_argument("image pixels do not match its size " + std::to_string(image.Width) + " x " +
                                    std::to_string(image.Height));
    TByteWriter pixels;
    // Rows are written bottom row first, while Pixels holds the top row first. For a 3 x 2 image,
    // pixels 3 to 5 go out before 0 to 2, 24 bytes in all before compression.
    for (int32_t y = image.Height - 1; y >= 0; --y)
        for (int32_t x = 0; x < image.Width; ++x)
            pixels.Int32(static_cast<int32_t>(image.Pixels[size_t(y) * size_t(image.Width) + size_t(x)]));
    std::vector<uint8_t> compressed = CompressBytes(pixels.Data);
    TByteWriter w;
    // The length prefix counts the compressed pixels alone, not the width and height that stand
    // between it and them.
    w.Int32(CheckedLength(compressed.size(), "image"));
    w.Int32(image.Width);
    w.Int32(image.Height);
    w.Bytes(compressed);
    return std::move(w.Data);
}

std::vector<uint8_t> EncodeImagesContent(const std::vector<TImageDescription>& images) {
    // Sized up front so that each thread assigns its own element and the vector never moves under
    // them. The serial loop below then writes the streams in image order.
    std::vector<std::vector<uint8_t>> streams(images.size());
    ForEachInParallel(images.size(), [&](size_t i) { streams[i] = EncodeImageStream(images[i]); });
    TByteWriter w;
    w.Int32(CheckedLength(images.size(), "image count"));
    for (size_t i = 0; i < images.size(); ++i) {
        w.Int32(images[i].Ascent);
        w.Byte(images[i].Overhang);
        w.Bytes(streams[i]);
    }
    return std::move(w.Data);
}

std::vector<uint8_t> EncodeAnchorsContent(const std::vector<TAnchor>& anchors) {
    TByteWriter w;
    w.Int32(CheckedLength(anchors.size(), "anchor count"));
    for (const TAnchor& anchor : anchors) {
        PutCountedText(w, anchor.Name);
        w.Int32(anchor.Page);
    }
    return std::move(w.Data);
}

// A line takes 29 bytes plus 4 for each item, after a 4-byte line count: a page of one line with
// two items is 4 + 29 + 8 = 41 bytes. A page without lines is just the zero count.
std::vector<uint8_t> EncodePageContent(const TPageDescription& page) {
    TByteWriter w;
    w.Int32(CheckedLength(page.Lines.size(), "line count"));
    for (const TLineDescription& line : page.Lines) {
        w.Int32(line.Width);
        w.Int32(line.Height);
        w.Int32(line.Ascent);
        w.Int32(line.Descent);
        w.Int32(line.LeftIndent);
        w.Int32(line.RightIndent);
        w.Byte(line.Alignment);
        w.Int32(CheckedLength(line.Items.size(), "item count"));
        for (const TItemDescription& item : line.Items) {
            w.UInt16(item.Code);
            w.UInt16(item.Style);
        }
    }
    return std::move(w.Data);
}

std::vector<uint8_t> EncodeStyleRecord(const TStyleDescription& style) {
    TByteWriter w;
    PutCountedText(w, style.FontName);
    w.Byte(style.Flags);
    w.Int32(style.Size);
    w.Int32(style.Colour);
    w.Int32(FontNameSum(style.FontName));
    w.Byte(style.Kind);
    PutCountedText(w, style.Link);
    return std::move(w.Data);
}

namespace {

// Records equal to the five built-in styles: mark, picture, glyph, anchor
// target, anchor reference; empty fonts, no links.
constexpr uint8_t kBuiltInStyleKinds[] = {0, 2, 4, 0, 0};

}  // namespace

std::vector<uint8_t> EncodeStylesContent(const std::vector<TStyleDescription>& bookStyles) {
    TByteWriter w;
    // The built-in records come first and are counted, so the first style of the book has number
    // 5. Eight book styles give a count of 13.
    w.Int32(CheckedLength(std::size(kBuiltInStyleKinds) + bookStyles.size(), "style count"));
    for (uint8_t kind : kBuiltInStyleKinds) {
        TStyleDescription builtIn;
        builtIn.Kind = kind;
        w.Bytes(EncodeStyleRecord(builtIn));
    }
    for (const TStyleDescription& style : bookStyles) w.Bytes(EncodeStyleRecord(style));
    return std::move(w.Data);
}

std::vector<TItemDescription> TextItems(std::string_view text, uint16_t style) {
    std::vector<TItemDescription> items;
    items.reserve(text.size());
    // One item per byte, not per character of a multi-byte encoding; the cast keeps bytes above
    // 127 from turning into large codes through sign extension.
    for (char c : text) items.push_back({static_cast<uint8_t>(c), style});
    return items;
}

// ---- The container

namespace {

int32_t Here(const TByteWriter& w) { return CheckedLength(w.Data.size(), "book"); }

}  // namespace

TWrittenBook AssembleBook(const TBookBlocks& blocks) {
    TWrittenBook out;
    TByteWriter w;
    w.Bytes(blocks.Header);
    // Each offset is taken just before its block is appended, so it is the position of the block's
    // first byte.
    out.ImagesAt = Here(w);
    w.Bytes(blocks.Images);
    out.AnchorsAt = Here(w);
    w.Bytes(blocks.Anchors);
    out.IndexAt = Here(w);

    const int32_t entries = CheckedLength(blocks.Pages.size() + 1, "page count");
    // The first block follows the index: its 4-byte count and 4 bytes per entry. With IndexAt 1000
    // and three pages there are 4 entries, so that block starts at 1000 + 4 + 16 = 1020. The sum
    // is 64-bit so that place can see it pass the 32-bit limit instead of overflowing.
    int64_t next = int64_t(out.IndexAt) + 4 + 4 * int64_t(entries);
    auto place = [&](size_t bytes) {
        if (next > INT32_MAX) throw std::invalid_argument("book is larger than 2 GB");
        auto at = static_cast<int32_t>(next);
        next += int64_t(bytes);
        return at;
    };
    const bool extraFirst = blocks.ExtraBlock == TExtraBlockPlace::BeforePages;
    std::vector<int32_t> pageOffsets;
    int32_t extraAt = 0;
    // The index precedes the blocks it points to, so their offsets are worked out here before any
    // is written. The order of place calls must match the order of the writes below.
    if (extraFirst) {
        extraAt = place(blocks.Extra.size());
        out.StylesAt = place(blocks.Styles.size());
    }
    for (const auto& block : blocks.Pages) pageOffsets.push_back(place(block.size()));
    if (!extraFirst) {
        extraAt = place(blocks.Extra.size());
        out.StylesAt = place(blocks.Styles.size());
    }
    out.BlockOffsets = pageOffsets;
    // The extra block's offset is the last index entry wherever the block lies, so the index has
    // one entry more than the book has pages, and one even for a book without pages.
    out.BlockOffsets.push_back(extraAt);

    w.Int32(entries);
    for (int32_t offset : out.BlockOffsets) w.Int32(offset);
    auto writeExtraAndStyles = [&] {
        w.Bytes(blocks.Extra);
        w.Bytes(blocks.Styles);
    };
    if (extraFirst) writeExtraAndStyles();
    for (const auto& block : blocks.Pages) w.Bytes(block);
    if (!extraFirst) writeExtraAndStyles();
    // Catches a difference in total length between the planned layout and the bytes written, for
    // instance a block placed but not written. Two blocks swapped would not change the total.
    if (int64_t(w.Data.size()) != next) throw std::logic_error("book layout does not match the bytes written");
    out.Bytes = std::move(w.Data);
    return out;
}

namespace {

// The page blocks come ready made and book.Pages is not looked at here, so callers answer for
// their number and order. The extra block is a page record with no lines.
TBookBlocks BlocksAround(const TBookDescription& book, std::vector<std::vector<uint8_t>> pageBlocks) {
    TBookBlocks blocks;
    blocks.Header = EncodeHeader(book.Header);
    blocks.Images = CompressedBlock(EncodeImagesContent(book.Images));
    blocks.Anchors = CompressedBlock(EncodeAnchorsContent(book.Anchors));
    blocks.Pages = std::move(pageBlocks);
    blocks.Extra = ContentBlock(EncodePageContent({}));
    blocks.Styles = CompressedBlock(EncodeStylesContent(book.Styles));
    blocks.ExtraBlock = book.ExtraBlock;
    return blocks;
}

}  // namespace

TBookBlocks BlocksOf(const TBookDescription& book) {
    std::vector<std::vector<uint8_t>> pageBlocks(book.Pages.size());
    ForEachInParallel(book.Pages.size(),
                      [&](size_t i) { pageBlocks[i] = ContentBlock(EncodePageContent(book.Pages[i])); });
    return BlocksAround(book, std::move(pageBlocks));
}

TWrittenBook WriteBookWithLayout(const TBookDescription& book) { return AssembleBook(BlocksOf(book)); }

TWrittenBook WriteBookWithLayout(const TBookDescription& book, std::vector<std::vector<uint8_t>> pageBlocks) {
    // The index is built from the blocks alone, so a count that differs from the description has
    // to be caught here.
    if (pageBlocks.size() != book.Pages.size())
        throw std::invalid_argument("the book has " + std::to_string(book.Pages.size()) + " pages but " +
                                    std::to_string(pageBlocks.size()) + " page blocks");
    return AssembleBook(BlocksAround(book, std::move(pageBlocks)));
}

std::vector<uint8_t> WriteBook(const TBookDescription& book) { return WriteBookWithLayout(book).Bytes; }

// ---- Page blocks made while pages are laid out

struct TPageBlocks::TState {
    // Guards the queue, the blocks, the counters, Closing and Failure. Changed serves both sides:
    // helpers wait on it for work, Take for the last block.
    std::mutex Lock;
    std::condition_variable Changed;
    std::deque<std::pair<size_t, TPageDescription>> Waiting;
    std::vector<std::vector<uint8_t>> Blocks;
    size_t Added = 0, Done = 0;
    bool Closing = false;
    std::exception_ptr Failure;
    std::vector<std::thread> Helpers;

    void Work() {
        std::unique_lock<std::mutex> hold(Lock);
        for (;;) {
            Changed.wait(hold, [&] { return Closing || !Waiting.empty(); });
            // Waking with an empty queue means Closing. While pages are queued a helper keeps
            // taking them, even when closing.
            if (Waiting.empty()) return;
            auto [index, page] = std::move(Waiting.front());
            Waiting.pop_front();
            // Encoding and compressing run without the lock, so that pages can be added and other
            // helpers can work meanwhile. The page was moved out of the queue and belongs to this
            // thread.
            hold.unlock();
            std::vector<uint8_t> block;
            std::exception_ptr failure;
            try {
                block = ContentBlock(EncodePageContent(page));
            } catch (...) {
                failure = std::current_exception();
            }
            hold.lock();
            if (failure && !Failure) Failure = failure;
            // Looked up by index only now, under the lock, because Add may have reallocated Blocks
            // in the meantime. A failed page stores an empty block and still counts as done;
            // otherwise Take would wait for ever.
            Blocks[index] = std::move(block);
            ++Done;
            // Wakes everyone, since a single notification could go to an idle helper instead of
            // the thread waiting in Take.
            Changed.notify_all();
        }
    }
};

TPageBlocks::TPageBlocks() : State(std::make_unique<TState>()) {
    // One core is left to the thread that lays out pages: 8 cores give 7 helpers. At least one is
    // needed, because neither Add nor Take encodes anything itself.
    const unsigned helpers = std::max(2u, std::thread::hardware_concurrency()) - 1;
    for (unsigned i = 0; i < helpers; ++i) State->Helpers.emplace_back([this] { State->Work(); });
}

TPageBlocks::~TPageBlocks() {
    {
        // Pages not yet begun are dropped, so a helper finishes at most the one in hand. The lock
        // is released before the joins, as that helper needs it to store its block.
        std::lock_guard<std::mutex> hold(State->Lock);
        State->Closing = true;
        State->Waiting.clear();
    }
    State->Changed.notify_all();
    for (std::thread& helper : State->Helpers) helper.join();
}

void TPageBlocks::Add(const TPageDescription& page) {
    std::lock_guard<std::mutex> hold(State->Lock);
    // The slot is made before a helper can see the page, so Blocks[index] exists when the result
    // arrives. The page is copied into the queue, and the caller may change or reuse its own at
    // once.
    State->Blocks.emplace_back();
    State->Waiting.emplace_back(State->Added++, page);
    State->Changed.notify_one();
}

std::vector<std::vector<uint8_t>> TPageBlocks::Take() {
    std::unique_lock<std::mutex> hold(State->Lock);
    State->Changed.wait(hold, [&] { return State->Done == State->Added; });
    if (State->Failure) std::rethrow_exception(State->Failure);
    // Starts the next batch at index 0, in step with Blocks, which the move below leaves empty.
    // Blocks come back in the order of the Add calls; with no page added the result is an empty
    // list, without waiting.
    State->Added = State->Done = 0;
    return std::move(State->Blocks);
}
