// Checked reading of little-endian records from a stream. Every read checks that
// the bytes are really there; a short read or an impossible count raises
// TBookError naming the section, the field and the byte offset.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/MyClasses.h"

class TRecordReader {
public:
    TRecordReader(TFile& stream, std::string section);

    int32_t Int32(const char* field);
    uint16_t UInt16(const char* field);
    uint8_t Byte(const char* field);
    void Bytes(void* destination, int32_t count, const char* field);
    std::vector<uint8_t> Block(int32_t count, const char* field);
    std::string Text(int32_t length, const char* field);  // length <= 0 gives ""

    // A count read from the data whose records take at least minRecordBytes each:
    // a negative count, or one whose records cannot fit in the bytes left, fails.
    int32_t Count(const char* field, int32_t minRecordBytes);
    // A length of bytes that must follow in the stream.
    int32_t Length(const char* field);

    void Seek(int64_t position, const char* field);  // inside the stream, or fails
    int64_t Position() { return File.Position(); }
    int64_t Remaining();

    [[noreturn]] void Fail(const std::string& what);
    [[noreturn]] void FailAt(int64_t offset, const std::string& what);

    TFile& Stream() { return File; }
    const std::string& Section() const { return Name; }

private:
    TFile& File;
    std::string Name;
};
