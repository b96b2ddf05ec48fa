/*
 * Decodes little-endian integers, byte blocks and text from a TFile whose position is the only
 * cursor, so calls must follow the order of the fields in the record. The field readers all end in
 * Bytes, which compares the request with Remaining before it touches the stream. Failures leave
 * through FailAt as a TBookError, and the stream position is not put back.
 */
#include "base/Records.h"

#include "base/BookError.h"

TRecordReader::TRecordReader(TFile& stream, std::string section) : File(stream), Name(std::move(section)) {}

void TRecordReader::Fail(const std::string& what) { FailAt(File.Position(), what); }

void TRecordReader::FailAt(int64_t offset, const std::string& what) { throw TBookError(Name, offset, what); }

// A position beyond the end counts as nothing left, so callers never have to handle a negative
// number.
int64_t TRecordReader::Remaining() {
    int64_t size = File.Size();
    int64_t position = File.Position();
    return size > position ? size - position : 0;
}

void TRecordReader::Bytes(void* destination, int32_t count, const char* field) {
    // Leaves the destination untouched, so Block may pass the data pointer of an empty vector
    // here.
    if (count <= 0) return;
    // Taken before the read, which may move the position even when it falls short; the error then
    // names the first byte of the field.
    int64_t start = File.Position();
    if (count > Remaining() || File.Read(destination, count) != count)
        FailAt(start, std::string(field) + ": needs " + std::to_string(count) + " bytes, " +
                          std::to_string(Remaining()) + " left");
}

int32_t TRecordReader::Int32(const char* field) {
    uint8_t b[4];
    Bytes(b, 4, field);
    // Each byte is widened to unsigned before the shift, since shifting a promoted int by 24 could
    // reach its sign bit. The bytes FE FF FF FF give 0xFFFFFFFE, which is -2.
    return static_cast<int32_t>(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
}

uint16_t TRecordReader::UInt16(const char* field) {
    uint8_t b[2];
    Bytes(b, 2, field);
    return static_cast<uint16_t>(b[0] | b[1] << 8);
}

uint8_t TRecordReader::Byte(const char* field) {
    uint8_t b;
    Bytes(&b, 1, field);
    return b;
}

std::vector<uint8_t> TRecordReader::Block(int32_t count, const char* field) {
    if (count < 0) Fail(std::string(field) + ": negative length " + std::to_string(count));
    // Checked before the vector is made, so a damaged length cannot ask for up to 2 GB of memory.
    if (count > Remaining())
        Fail(std::string(field) + ": length " + std::to_string(count) + " but " + std::to_string(Remaining()) +
             " bytes left");
    std::vector<uint8_t> bytes(static_cast<size_t>(count));
    Bytes(bytes.data(), count, field);
    return bytes;
}

std::string TRecordReader::Text(int32_t length, const char* field) {
    if (length <= 0) return {};
    if (length > Remaining())
        Fail(std::string(field) + ": length " + std::to_string(length) + " but " + std::to_string(Remaining()) +
             " bytes left");
    std::string text(static_cast<size_t>(length), '\0');
    Bytes(text.data(), length, field);
    return text;
}

int32_t TRecordReader::Count(const char* field, int32_t minRecordBytes) {
    int64_t start = File.Position();
    int32_t count = Int32(field);
    if (count < 0) FailAt(start, std::string(field) + ": negative count " + std::to_string(count));
    // Remaining is measured after the count field. With 20 bytes left and records of at least 8, a
    // count of 2 passes and 3 fails, needing 24. The product is 64-bit because it can exceed 32
    // bits; a minRecordBytes of 0 or less skips the check.
    if (minRecordBytes > 0 && int64_t(count) * minRecordBytes > Remaining())
        FailAt(start, std::string(field) + ": count " + std::to_string(count) + " does not fit in the " +
                          std::to_string(Remaining()) + " bytes left");
    return count;
}

int32_t TRecordReader::Length(const char* field) {
    int64_t start = File.Position();
    int32_t length = Int32(field);
    if (length < 0) FailAt(start, std::string(field) + ": negative length " + std::to_string(length));
    if (length > Remaining())
        FailAt(start, std::string(field) + ": length " + std::to_string(length) + " but " +
                          std::to_string(Remaining()) + " bytes left");
    return length;
}

// A position equal to the size is allowed and leaves nothing to read. The upper bound is a 32-bit
// size, so the cast below loses nothing. A failure reports the current position as its offset and
// the wanted one in its text.
void TRecordReader::Seek(int64_t position, const char* field) {
    if (position < 0 || position > File.Size())
        Fail(std::string(field) + ": offset " + std::to_string(position) + " outside the " +
             std::to_string(File.Size()) + " bytes of data");
    File.Seek(static_cast<int32_t>(position));
}
