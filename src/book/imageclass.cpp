#include "book/imageclass.h"

#include "base/BookError.h"
#include "base/MyClasses.h"
#include "base/Records.h"

std::vector<std::unique_ptr<TImageItem>> ImageList;

namespace {

constexpr int32_t kSizesBytes = 12;  // length, width, height

}  // namespace

std::unique_ptr<TImageItem> TImageItem::Create(TFile& stream) {
    TRecordReader reader(stream, "images block");
    auto item = std::make_unique<TImageItem>();
    item->Ascent = reader.Int32("image ascent");
    item->Overhang = reader.Byte("image overhang");
    item->StreamAt = reader.Position();
    TRecordReader sizes(stream, "image stream");
    item->Sizes = ReadImageStreamSizes(sizes);
    reader.Seek(item->StreamAt, "image stream");
    item->Stream = reader.Block(int32_t(kSizesBytes + int64_t(item->Sizes.Length)), "image stream");
    return item;
}

const TXif& TImageItem::Picture() const {
    if (Decoded) return *Decoded;
    auto picture = std::make_unique<TXif>();
    TPtrFile view(Stream.data(), int32_t(Stream.size()));
    try {
        picture->LoadFromStream(view);
    } catch (const TBookError& error) {
        throw TBookError(error.Where(), StreamAt + error.Offset(), error.What());
    }
    Decoded = std::move(picture);
    return *Decoded;
}
