/*
 * Gives one seekable byte-file behaviour three backings: a C stream on disk, a vector that grows,
 * and a caller's memory block of fixed extent. Reads and writes start at the current position and
 * advance it by the bytes moved; a read that cannot be met returns a smaller count, down to 0. The
 * disk variant asks the file system for its size, so buffered writes must reach the file first.
 */
#include "base/MyClasses.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <system_error>

void TFile::SetSize(int32_t) {
    if (Position() > Size()) Seek(Size());
}

void TFile::Seek(int32_t) {}

void TFile::Write(const void*, int32_t) {}

int32_t TFile::Read(void*, int32_t) { return 0; }

// ---- TDiskFile

namespace {

// Size and SetSize go by path, so an absolute one keeps them on the same file if the working
// directory changes later.
std::string AbsolutePath(const std::string& name) {
    std::error_code error;
    auto path = std::filesystem::absolute(name, error);
    return error ? name : path.string();
}

std::FILE* OpenExisting(const std::string& name) {
    // Opening for update keeps the content; a file that refuses writing is still opened for
    // reading.
    std::FILE* handle = std::fopen(name.c_str(), "r+b");
    return handle ? handle : std::fopen(name.c_str(), "rb");
}

}  // namespace

TDiskFile::TDiskFile(std::FILE* handle, std::string name)
    : Handle(handle), FileName(std::move(name)), FullPath(AbsolutePath(FileName)) {}

TDiskFile* TDiskFile::Create(const std::string& name) {
    return new TDiskFile(std::fopen(name.c_str(), "w+b"), name);
}

TDiskFile* TDiskFile::Open(const std::string& name) {
    std::error_code error;
    if (!std::filesystem::exists(name, error)) return Create(name);
    return new TDiskFile(OpenExisting(name), name);
}

TDiskFile::~TDiskFile() {
    if (Handle) std::fclose(Handle);
}

void TDiskFile::FlushWrites() {
    if (Unflushed) std::fflush(Handle);
    Unflushed = false;
}

int32_t TDiskFile::Size() {
    if (!Handle) return 0;
    FlushWrites();
    std::error_code error;
    auto size = std::filesystem::file_size(FullPath, error);
    return error ? 0 : static_cast<int32_t>(std::min<std::uintmax_t>(size, INT32_MAX));
}

void TDiskFile::SetSize(int32_t n) {
    if (!Handle) return;
    int32_t size = Size();
    // Only shrinking touches the file: a larger or negative n changes nothing. The position ends
    // at the new end.
    if (n < size && n >= 0) {
        Seek(n);
        std::error_code error;
        std::filesystem::resize_file(FullPath, static_cast<std::uintmax_t>(n), error);
    } else if (n == size) {
        TFile::SetSize(n);
    }
}

int32_t TDiskFile::Position() {
    return Handle ? static_cast<int32_t>(std::ftell(Handle)) : 0;
}

void TDiskFile::Seek(int32_t position) {
    if (Handle) std::fseek(Handle, position, SEEK_SET);
}

void TDiskFile::Write(const void* source, int32_t count) {
    if (!Handle || count <= 0) return;
    // The C stream needs a seek between a read and a following write.
    std::fseek(Handle, 0, SEEK_CUR);
    std::fwrite(source, 1, static_cast<size_t>(count), Handle);
    Unflushed = true;
}

int32_t TDiskFile::Read(void* destination, int32_t count) {
    if (!Handle || count <= 0) return 0;
    // Besides making the bytes visible, the flush is what the C stream requires between a write
    // and a following read.
    FlushWrites();
    return static_cast<int32_t>(std::fread(destination, 1, static_cast<size_t>(count), Handle));
}

// ---- TMemFile

int32_t TMemFile::Size() { return static_cast<int32_t>(Data.size()); }

void TMemFile::SetSize(int32_t n) {
    // A negative n empties the file.
    Data.resize(static_cast<size_t>(std::max(n, 0)));
    TFile::SetSize(n);
}

int32_t TMemFile::Position() { return Pos; }

void TMemFile::Seek(int32_t position) { Pos = position; }

void TMemFile::Write(const void* source, int32_t count) {
    if (count <= 0 || Pos < 0) return;
    int64_t end = int64_t(Pos) + count;
    if (end > INT32_MAX) return;
    // A position beyond the end is allowed, and the gap fills with zeros: writing 2 bytes at 10
    // into 4 bytes gives 12, with bytes 4 to 9 zero.
    if (end > Size()) Data.resize(static_cast<size_t>(end));
    std::memcpy(Data.data() + Pos, source, static_cast<size_t>(count));
    Pos = static_cast<int32_t>(end);
}

int32_t TMemFile::Read(void* destination, int32_t count) {
    if (count <= 0 || Pos < 0 || Pos >= Size()) return 0;
    int32_t n = std::min(count, Size() - Pos);
    std::memcpy(destination, Data.data() + Pos, static_cast<size_t>(n));
    Pos += n;
    return n;
}

// ---- TPtrFile

TPtrFile::TPtrFile(const void* data, int32_t size, TPtrAccess access)
    : Data(static_cast<uint8_t*>(const_cast<void*>(data))),
      Length(size == 0 ? -1 : size),
      Extent(data ? std::max(size, 0) : 0),
      Access(access) {}

int32_t TPtrFile::Size() { return Length; }

void TPtrFile::SetSize(int32_t n) { Length = n; }

int32_t TPtrFile::Position() { return Pos; }

void TPtrFile::Seek(int32_t position) { Pos = position; }

// Length can be set to any value, so the original Extent also bounds each transfer. With both at
// 10 and Pos 8, a request for 5 gets 2; a Length of -1 gives none.
int32_t TPtrFile::BytesAvailable(int32_t count) const {
    int32_t end = std::min(Length, Extent);
    if (count <= 0 || Pos < 0 || Pos >= end) return 0;
    return std::min(count, end - Pos);
}

void TPtrFile::Write(const void* source, int32_t count) {
    if (Access != TPtrAccess::ReadWrite) return;
    // Unlike TMemFile, a write past the end is cut short, since the block cannot grow.
    int32_t n = BytesAvailable(count);
    if (n == 0) return;
    std::memcpy(Data + Pos, source, static_cast<size_t>(n));
    Pos += n;
}

int32_t TPtrFile::Read(void* destination, int32_t count) {
    int32_t n = BytesAvailable(count);
    if (n == 0) return 0;
    std::memcpy(destination, Data + Pos, static_cast<size_t>(n));
    Pos += n;
    return n;
}
