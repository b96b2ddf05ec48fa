// The portable reader runs on glibc 2.34 and later, while the C++ runtime
// linked into it was built against a newer glibc and asks for two of its
// newer functions. They are given here from older interfaces, so that the
// program needs no symbol newer than GLIBC_2.34.
#include <dlfcn.h>
#include <link.h>
#include <sys/random.h>

#include <cstdint>
#include <cstring>

namespace {

struct TSearch {
    uintptr_t Address = 0;
    dl_find_object* Result = nullptr;
    bool Found = false;
};

// Fills the result for the loaded object whose segments hold the address.
int FindObject(dl_phdr_info* info, size_t, void* data) {
    auto* search = static_cast<TSearch*>(data);
    uintptr_t start = UINTPTR_MAX, end = 0, ehFrame = 0;
    bool holds = false;
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        uintptr_t begin = info->dlpi_addr + segment.p_vaddr;
        if (segment.p_type == PT_LOAD) {
            holds = holds || (search->Address >= begin && search->Address < begin + segment.p_memsz);
            if (begin < start) start = begin;
            if (begin + segment.p_memsz > end) end = begin + segment.p_memsz;
        } else if (segment.p_type == PT_GNU_EH_FRAME) {
            ehFrame = begin;
        }
    }
    if (!holds) return 0;
    std::memset(search->Result, 0, sizeof *search->Result);
    search->Result->dlfo_map_start = reinterpret_cast<void*>(start);
    search->Result->dlfo_map_end = reinterpret_cast<void*>(end);
    search->Result->dlfo_eh_frame = reinterpret_cast<void*>(ehFrame);
    search->Found = true;
    return 1;
}

}  // namespace

extern "C" {

// The unwinder's lookup of the object holding a code address (GLIBC_2.35),
// answered from the loader's list of objects as before it existed.
int _dl_find_object(void* address, dl_find_object* result) noexcept {
    TSearch search{reinterpret_cast<uintptr_t>(address), result};
    dl_iterate_phdr(FindObject, &search);
    if (!search.Found) return -1;
    Dl_info symbol;
    link_map* map = nullptr;
    if (dladdr1(address, &symbol, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) != 0) result->dlfo_link_map = map;
    return 0;
}

// Random numbers for std::random_device (GLIBC_2.36), from the kernel.
uint32_t arc4random() noexcept {
    uint32_t value = 0;
    while (getrandom(&value, sizeof value, 0) != ssize_t(sizeof value)) {
    }
    return value;
}

}
