#include "base/MyClasses.h"

#include <algorithm>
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

TDiskFile::TDiskFile(std::FILE* handle, std::string name) : Handle(handle), FileName(std::move(name)) {}

TDiskFile* TDiskFile::Create(const std::string& name) {
    return new TDiskFile(std::fopen(name.c_str(), "w+b"), name);
}

TDiskFile* TDiskFile::Open(const std::string& name) {
    std::error_code error;
    if (!std::filesystem::exists(name, error)) return Create(name);
    return new TDiskFile(std::fopen(name.c_str(), "r+b"), name);
}

TDiskFile::~TDiskFile() {
    if (Handle) std::fclose(Handle);
}

int32_t TDiskFile::Size() {
    if (!Handle) return 0;
    std::fflush(Handle);
    std::error_code error;
    auto size = std::filesystem::file_size(FileName, error);
    return error ? 0 : static_cast<int32_t>(size);
}

void TDiskFile::SetSize(int32_t n) {
    if (!Handle) return;
    int32_t size = Size();
    if (n < size && n >= 0) {
        Seek(n);
        std::fflush(Handle);
        std::error_code error;
        std::filesystem::resize_file(FileName, static_cast<std::uintmax_t>(n), error);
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
    if (Handle && count > 0) {
        std::fwrite(source, 1, static_cast<size_t>(count), Handle);
        std::fflush(Handle);
    }
}

int32_t TDiskFile::Read(void* destination, int32_t count) {
    if (!Handle || count <= 0) return 0;
    return static_cast<int32_t>(std::fread(destination, 1, static_cast<size_t>(count), Handle));
}

// ---- TMemFile

int32_t TMemFile::Size() { return static_cast<int32_t>(Data.size()); }

void TMemFile::SetSize(int32_t n) {
    Data.resize(static_cast<size_t>(std::max(n, 0)));
    TFile::SetSize(n);
}

int32_t TMemFile::Position() { return Pos; }

void TMemFile::Seek(int32_t position) { Pos = position; }

void TMemFile::Write(const void* source, int32_t count) {
    if (count <= 0 || Pos < 0) return;
    int64_t end = int64_t(Pos) + count;
    if (end > INT32_MAX) return;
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

TPtrFile::TPtrFile(const void* data, int32_t size)
    : Data(static_cast<uint8_t*>(const_cast<void*>(data))), Length(size == 0 ? -1 : size) {}

int32_t TPtrFile::Size() { return Length; }

void TPtrFile::SetSize(int32_t n) { Length = n; }

int32_t TPtrFile::Position() { return Pos; }

void TPtrFile::Seek(int32_t position) { Pos = position; }

void TPtrFile::Write(const void* source, int32_t count) {
    if (count <= 0 || Pos < 0 || Pos >= Length) return;
    int32_t n = std::min(count, Length - Pos);
    std::memcpy(Data + Pos, source, static_cast<size_t>(n));
    Pos += n;
}

int32_t TPtrFile::Read(void* destination, int32_t count) {
    if (count <= 0 || Pos < 0 || Pos >= Length) return 0;
    int32_t n = std::min(count, Length - Pos);
    std::memcpy(destination, Data + Pos, static_cast<size_t>(n));
    Pos += n;
    return n;
}
