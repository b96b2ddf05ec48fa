#include "book/imageclass.h"

#include "base/Records.h"

std::vector<std::unique_ptr<TImageItem>> ImageList;

std::unique_ptr<TImageItem> TImageItem::Create(TFile& stream) {
    TRecordReader reader(stream, "images block");
    auto item = std::make_unique<TImageItem>();
    item->Ascent = reader.Int32("image ascent");
    item->Overhang = reader.Byte("image overhang");
    item->Image = std::make_unique<TXif>();
    item->Image->LoadFromStream(stream);
    return item;
}
