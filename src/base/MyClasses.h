// Byte streams: one small abstract stream and its disk, owned-memory and
// borrowed-memory implementations. All positions and sizes are signed 32-bit.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class TFile {
public:
    virtual ~TFile() = default;
    virtual int32_t Size() = 0;
    virtual void SetSize(int32_t n);
    virtual int32_t Position() = 0;
    virtual void Seek(int32_t position);
    virtual void Write(const void* source, int32_t count);
    virtual int32_t Read(void* destination, int32_t count);
};

// A file on disk. A failed open leaves a stream that reads nothing; a file that
// may not be written is opened for reading only, and writes to it fail silently.
class TDiskFile : public TFile {
public:
    static TDiskFile* Create(const std::string& name);  // create or truncate
    static TDiskFile* Open(const std::string& name);    // open, or create when missing
    ~TDiskFile() override;

    int32_t Size() override;
    void SetSize(int32_t n) override;
    int32_t Position() override;
    void Seek(int32_t position) override;
    void Write(const void* source, int32_t count) override;
    int32_t Read(void* destination, int32_t count) override;

    const std::string& Name() const { return FileName; }

private:
    TDiskFile(std::FILE* handle, std::string name);
    void FlushWrites();

    std::FILE* Handle;
    std::string FileName;
    std::string FullPath;  // stays valid when the working directory changes
    bool Unflushed = false;
};

// A growable block of memory owned by the stream.
class TMemFile : public TFile {
public:
    int32_t Size() override;
    void SetSize(int32_t n) override;
    int32_t Position() override;
    void Seek(int32_t position) override;
    void Write(const void* source, int32_t count) override;
    int32_t Read(void* destination, int32_t count) override;

    std::vector<uint8_t> Data;
    int32_t Pos = 0;
};

enum class TPtrAccess { ReadOnly, ReadWrite };

// A block of memory owned by somebody else (the attached book, mapped in place).
// Reads and writes never leave the block given at construction, whatever
// SetSize later claims: past its end they deliver fewer bytes. A read-only
// stream ignores writes, since its block may be a read-only mapping.
class TPtrFile : public TFile {
public:
    // size 0 is stored as -1: no size given, and nothing can be read.
    TPtrFile(const void* data, int32_t size, TPtrAccess access = TPtrAccess::ReadOnly);

    int32_t Size() override;
    void SetSize(int32_t n) override;
    int32_t Position() override;
    void Seek(int32_t position) override;
    void Write(const void* source, int32_t count) override;
    int32_t Read(void* destination, int32_t count) override;

    uint8_t* Data;
    int32_t Pos = 0;
    int32_t Length;

private:
    int32_t BytesAvailable(int32_t count) const;

    int32_t Extent;  // the real size of the block
    TPtrAccess Access;
};
