#include "platform/text/facestream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

namespace plat::text {

namespace {

// FreeType reads a face's directory and tables field by field, a few bytes a
// call: reads smaller than this are served from a window of the file this
// large, read at once.
constexpr unsigned long kWindowBytes = 8192;

}  // namespace

class TFaceFile {
public:
    TFaceFile(int fd, off_t start, unsigned long size) : Fd(fd), Start(start) {
        Stream.size = size;
        Stream.descriptor.pointer = this;
        Stream.read = Read;
        Stream.close = Close;
    }
    ~TFaceFile() { ::close(Fd); }
    TFaceFile(const TFaceFile&) = delete;
    TFaceFile& operator=(const TFaceFile&) = delete;

    FT_StreamRec Stream{};

private:
    // A count of 0 asks for a seek, which fails (non-zero) only past the end;
    // otherwise the bytes read are returned.
    static unsigned long Read(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count) {
        auto* file = static_cast<TFaceFile*>(stream->descriptor.pointer);
        if (count == 0) return offset > stream->size ? 1 : 0;
        if (offset >= stream->size) return 0;
        count = std::min(count, stream->size - offset);
        if (count >= kWindowBytes) return file->ReadFile(offset, buffer, count);
        if (!file->InWindow(offset, count) && !file->FillWindow(offset)) return 0;
        const unsigned long available = std::min(count, file->WindowStart + file->Window.size() - offset);
        std::memcpy(buffer, file->Window.data() + (offset - file->WindowStart), available);
        return available;
    }
    // The face table owns the file and frees it after the face.
    static void Close(FT_Stream) {}

    bool InWindow(unsigned long offset, unsigned long count) const {
        return offset >= WindowStart && offset + count <= WindowStart + Window.size();
    }

    bool FillWindow(unsigned long offset) {
        Window.resize(std::min(kWindowBytes, Stream.size - offset));
        const unsigned long read = ReadFile(offset, Window.data(), Window.size());
        Window.resize(read);
        WindowStart = offset;
        return read > 0;
    }

    unsigned long ReadFile(unsigned long offset, unsigned char* buffer, unsigned long count) const {
        unsigned long done = 0;
        while (done < count) {
            const ssize_t n = ::pread(Fd, buffer + done, count - done, Start + off_t(offset + done));
            if (n > 0) {
                done += static_cast<unsigned long>(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                break;
            }
        }
        return done;
    }

    int Fd;
    off_t Start;
    std::vector<unsigned char> Window;
    unsigned long WindowStart = 0;
};

void TFaceFileDeleter::operator()(TFaceFile* file) const { delete file; }

namespace {

constexpr const char* kOwnMappings = "/proc/self/maps";
constexpr const char* kOwnProgram = "/proc/self/exe";

// Where in its file the mapping that holds an address starts, with the file's
// device and inode as the mappings list gives them.
struct TMappedFrom {
    uint64_t Offset = 0;
    unsigned Major = 0, Minor = 0;
    uint64_t Inode = 0;
};

// One line of the mappings list: a file's range mapped at [Start, End).
struct TMapping {
    uintptr_t Start = 0, End = 0;
    TMappedFrom From;
};

bool ReadMapping(const void* address, TMapping& found) {
    std::FILE* maps = std::fopen(kOwnMappings, "re");
    if (!maps) return false;
    const auto at = reinterpret_cast<uintptr_t>(address);
    bool ok = false;
    char line[512];
    while (!ok && std::fgets(line, sizeof line, maps)) {
        TMapping mapping;
        TMappedFrom& from = mapping.From;
        if (std::sscanf(line, "%" SCNxPTR "-%" SCNxPTR " %*s %" SCNx64 " %x:%x %" SCNu64, &mapping.Start, &mapping.End,
                        &from.Offset, &from.Major, &from.Minor, &from.Inode) != 6)
            continue;
        if (at < mapping.Start || at >= mapping.End || from.Inode == 0) continue;
        found = mapping;
        ok = true;
    }
    std::fclose(maps);
    return ok;
}

// The carried faces lie in one mapping of the program, so the mappings list
// is read for the first of them only.
bool FindMapping(const void* address, TMappedFrom& found) {
    thread_local TMapping last;
    const auto at = reinterpret_cast<uintptr_t>(address);
    if ((at < last.Start || at >= last.End) && !ReadMapping(address, last)) return false;
    found = last.From;
    found.Offset += at - last.Start;
    return true;
}

// The carried face's bytes lie in the program's own file, which is read from
// /proc/self/exe: still the running program even if its path was replaced.
TFaceFilePtr OpenCarriedFace(const TFaceSource& source) {
    TMappedFrom mapped;
    if (!FindMapping(source.Bytes.data(), mapped)) return nullptr;
    const int fd = ::open(kOwnProgram, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info {};
    const bool same = ::fstat(fd, &info) == 0 && uint64_t(info.st_ino) == mapped.Inode &&
                      major(info.st_dev) == mapped.Major && minor(info.st_dev) == mapped.Minor &&
                      mapped.Offset + source.Bytes.size() <= uint64_t(info.st_size);
    if (!same) {
        ::close(fd);
        return nullptr;
    }
    return TFaceFilePtr(new TFaceFile(fd, off_t(mapped.Offset), source.Bytes.size()));
}

TFaceFilePtr OpenNamedFace(const TFaceSource& source) {
    const int fd = ::open(source.File.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) {
        ::close(fd);
        return nullptr;
    }
    return TFaceFilePtr(new TFaceFile(fd, 0, static_cast<unsigned long>(info.st_size)));
}

}  // namespace

TFaceFilePtr OpenFaceFile(const TFaceSource& source) {
    if (!source.File.empty()) return OpenNamedFace(source);
    if (!source.Bytes.empty()) return OpenCarriedFace(source);
    return nullptr;
}

FT_Stream FaceStream(TFaceFile& file) { return &file.Stream; }

FT_Error OpenStreamedFace(FT_Library library, TFaceFile& file, int index, FT_Face* face) {
    FT_Open_Args args{};
    args.flags = FT_OPEN_STREAM;
    args.stream = &file.Stream;
    return FT_Open_Face(library, &args, index, face);
}

}  // namespace plat::text
