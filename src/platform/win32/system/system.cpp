// The Windows system services: the tick count, the attached book, the
// per-user store in the registry and the shell's open verb.
#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <optional>
#include <string>

#include "platform/attached.h"
#include "platform/backend.h"
#include "platform/win32/system/system.h"
// Last: its macros would rename operations declared above.
#include "platform/win32/system/winapi.h"
#include <shellapi.h>

namespace plat::win32 {
namespace {

constexpr const char* BookResourceName = "LEAFKIT";
constexpr DWORD SettingBufferBytes = 16384;  // a value and its terminating zero
constexpr INT_PTR ShellSucceeded = 32;       // ShellExecuteA's results above this are successes

class THandle {
public:
    explicit THandle(HANDLE handle) : Handle(handle) {}
    ~THandle() {
        if (Valid()) CloseHandle(Handle);
    }
    THandle(const THandle&) = delete;
    THandle& operator=(const THandle&) = delete;
    bool Valid() const { return Handle && Handle != INVALID_HANDLE_VALUE; }
    HANDLE Handle;
};

std::string OwnPath() {
    std::array<char, MAX_PATH * 4> path{};
    const DWORD length = GetModuleFileNameA(nullptr, path.data(), DWORD(path.size()));
    return length == 0 || length >= path.size() ? "" : std::string(path.data(), length);
}

// A book that leafkit-tool bind appended, mapped read-only for the life of
// the process. Views start on the system's allocation granularity, so the
// mapping begins at the boundary before the book.
std::span<const uint8_t> MapAppendedBook() {
    const std::string path = OwnPath();
    if (path.empty()) return {};
    THandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size{};
    if (!file.Valid() || !GetFileSizeEx(file.Handle, &size) || size.QuadPart < LONGLONG(attached::kTrailerSize)) return {};
    std::array<uint8_t, attached::kTrailerSize> last{};
    LARGE_INTEGER at{};
    at.QuadPart = size.QuadPart - LONGLONG(attached::kTrailerSize);
    DWORD read = 0;
    if (!SetFilePointerEx(file.Handle, at, nullptr, FILE_BEGIN) || !ReadFile(file.Handle, last.data(), DWORD(last.size()), &read, nullptr) ||
        read != last.size())
        return {};
    const std::optional<attached::TTrailer> trailer = attached::ParseTrailer(last, uint64_t(size.QuadPart));
    if (!trailer) return {};
    THandle mapping(CreateFileMappingA(file.Handle, nullptr, PAGE_READONLY, 0, 0, nullptr));
    if (!mapping.Valid()) return {};
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    const uint64_t granularity = std::max<uint64_t>(system.dwAllocationGranularity, 1);
    const uint64_t lead = trailer->BookOffset % granularity;
    const uint64_t start = trailer->BookOffset - lead;
    // The view stays when the handles close; it is never unmapped.
    const void* view = MapViewOfFile(mapping.Handle, FILE_MAP_READ, DWORD(start >> 32), DWORD(start & 0xFFFFFFFFu),
                                     SIZE_T(trailer->BookSize + lead));
    if (!view) return {};
    return {static_cast<const uint8_t*>(view) + lead, size_t(trailer->BookSize)};
}

// The "LEAFKIT" resource, read in place.
std::span<const uint8_t> BookResource() {
    HRSRC found = FindResourceA(nullptr, BookResourceName, MAKEINTRESOURCEA(10));  // RT_RCDATA
    if (!found) return {};
    HGLOBAL loaded = LoadResource(nullptr, found);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    const DWORD size = SizeofResource(nullptr, found);
    if (!bytes || size == 0) return {};
    return {static_cast<const uint8_t*>(bytes), size_t(size)};
}

class TRegistryKey {
public:
    TRegistryKey() = default;
    ~TRegistryKey() {
        if (Key) RegCloseKey(Key);
    }
    TRegistryKey(const TRegistryKey&) = delete;
    TRegistryKey& operator=(const TRegistryKey&) = delete;
    HKEY Key = nullptr;
};

// Sections are key paths under HKEY_CURRENT_USER, below a root of the
// caller's choosing (none for the system's store): the settings layer names
// "Software\Leafkit\..." itself.
class TRegistryStore final : public TSettingsStore {
public:
    explicit TRegistryStore(std::string root) : Root(std::move(root)) {}

    // A value that does not fit the buffer with its zero reads as nothing.
    std::optional<std::string> Read(std::string_view section, std::string_view name) override {
        TRegistryKey key;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, KeyPath(section).c_str(), 0, KEY_QUERY_VALUE, &key.Key) != ERROR_SUCCESS) return std::nullopt;
        auto buffer = std::make_unique<BYTE[]>(SettingBufferBytes);
        DWORD size = SettingBufferBytes;
        if (RegQueryValueExA(key.Key, std::string(name).c_str(), nullptr, nullptr, buffer.get(), &size) != ERROR_SUCCESS) return std::nullopt;
        const size_t length = size == 0 ? 0 : size_t(size) - 1;  // without the terminating zero
        return std::string(reinterpret_cast<const char*>(buffer.get()), length);
    }

    bool Write(std::string_view section, std::string_view name, std::string_view value) override {
        TRegistryKey key;
        if (RegCreateKeyA(HKEY_CURRENT_USER, KeyPath(section).c_str(), &key.Key) != ERROR_SUCCESS) return false;
        const std::string text(value);  // with its terminating zero
        return RegSetValueExA(key.Key, std::string(name).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                              DWORD(text.size() + 1)) == ERROR_SUCCESS;
    }

private:
    std::string KeyPath(std::string_view section) const {
        if (Root.empty()) return std::string(section);
        return section.empty() ? Root : Root + "\\" + std::string(section);
    }

    std::string Root;
};

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(uint8_t(a)) == std::tolower(uint8_t(b));
           });
}

}  // namespace

uint32_t TickCount() { return GetTickCount(); }

// The shell's open verb starts programs as readily as it opens pages: only
// web and mail links from a book are handed to it.
bool IsWebLink(std::string_view link) {
    return StartsWithNoCase(link, "http://") || StartsWithNoCase(link, "https://") || StartsWithNoCase(link, "mailto:");
}

bool OpenWithShell(std::string_view link) {
    if (!IsWebLink(link)) return false;
    const std::string file(link);
    const auto result = reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, "open", file.c_str(), "new", "", SW_SHOW));
    return result > ShellSucceeded;
}

}  // namespace plat::win32

namespace plat {

// A book bind appended stands in for the resource the reader was built with.
std::span<const uint8_t> AttachedBook() {
    static const std::span<const uint8_t> book = [] {
        std::span<const uint8_t> appended = win32::MapAppendedBook();
        return appended.empty() ? win32::BookResource() : appended;
    }();
    return book;
}

std::string_view DevelopmentBookPath() { return "c:\\save\\book.bin"; }

TSettingsStore& SystemSettings() {
    static win32::TRegistryStore& store = *new win32::TRegistryStore("");
    return store;
}

std::unique_ptr<TSettingsStore> FolderSettings(const std::string& folder) {
    return std::make_unique<win32::TRegistryStore>(folder);
}

}  // namespace plat
