// The attached book on Linux: mapped read-only from our own executable, once,
// and kept for the life of the process.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <optional>

#include "platform/attached.h"
#include "platform/platform.h"

namespace plat {

namespace {

class TOwnExecutable {
public:
    TOwnExecutable() : Fd(::open("/proc/self/exe", O_RDONLY | O_CLOEXEC)) {}
    ~TOwnExecutable() {
        if (Fd >= 0) ::close(Fd);
    }
    TOwnExecutable(const TOwnExecutable&) = delete;
    TOwnExecutable& operator=(const TOwnExecutable&) = delete;

    std::optional<attached::TTrailer> Trailer() const {
        struct stat info {};
        if (Fd < 0 || ::fstat(Fd, &info) != 0 || info.st_size < off_t(attached::kTrailerSize)) return std::nullopt;
        std::array<uint8_t, attached::kTrailerSize> last{};
        off_t at = info.st_size - off_t(attached::kTrailerSize);
        if (::pread(Fd, last.data(), last.size(), at) != ssize_t(last.size())) return std::nullopt;
        return attached::ParseTrailer(last, uint64_t(info.st_size));
    }

    // The book starts on a 4096-byte boundary; a system with larger pages maps
    // from the page boundary before it.
    std::span<const uint8_t> Map(const attached::TTrailer& trailer) const {
        long pageSize = ::sysconf(_SC_PAGESIZE);
        uint64_t page = pageSize > 0 ? uint64_t(pageSize) : attached::kBookAlignment;
        uint64_t lead = trailer.BookOffset % page;
        void* at = ::mmap(nullptr, trailer.BookSize + lead, PROT_READ, MAP_PRIVATE, Fd,
                          off_t(trailer.BookOffset - lead));
        if (at == MAP_FAILED) return {};
        return {static_cast<const uint8_t*>(at) + lead, size_t(trailer.BookSize)};
    }

private:
    int Fd;
};

std::span<const uint8_t> MapAttachedBook() {
    TOwnExecutable executable;  // the mapping outlives the descriptor
    std::optional<attached::TTrailer> trailer = executable.Trailer();
    return trailer ? executable.Map(*trailer) : std::span<const uint8_t>{};
}

}  // namespace

std::span<const uint8_t> AttachedBook() {
    static const std::span<const uint8_t> book = MapAttachedBook();
    return book;
}

std::string_view DevelopmentBookPath() { return {}; }

}  // namespace plat
