// The per-user settings store on Linux: one file in the XDG config folder,
// read whole, and at every write replaced whole: a temporary file in the same
// folder is written and flushed to the disk, then renamed over the store, so a
// crash or a full disk leaves the previous store as it was. Writers take turns
// through a lock file, each reading the store afresh, so a write of one
// running reader never drops another's.
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/posix/posix.h"
#include "platform/settingstree.h"

namespace plat {
namespace posix {
namespace {

constexpr mode_t PrivateFolder = 0700;
constexpr mode_t PrivateFile = 0600;
constexpr std::string_view TemporarySuffix = ".XXXXXX";  // mkstemp's pattern

std::string HomeDirectory() {
    const char* home = std::getenv("HOME");
    if (home && home[0]) return home;
    const passwd* user = getpwuid(getuid());
    return user && user->pw_dir ? user->pw_dir : "";
}

class TDescriptor {
public:
    explicit TDescriptor(int fd) : Fd(fd) {}
    ~TDescriptor() {
        if (Fd >= 0) ::close(Fd);
    }
    TDescriptor(const TDescriptor&) = delete;
    TDescriptor& operator=(const TDescriptor&) = delete;
    // Closes now, reporting whether the data reached the file.
    bool Close() {
        const int fd = Fd;
        Fd = -1;
        return ::close(fd) == 0;
    }
    int Fd;
};

std::string InFolder(const std::string& folder, std::string_view name) { return folder + "/" + std::string(name); }

// The folder and every missing folder above it, each made private.
bool MakeFolders(const std::string& folder) {
    for (size_t at = folder.find('/', 1);; at = folder.find('/', at + 1)) {
        const std::string prefix = folder.substr(0, at);
        if (::mkdir(prefix.c_str(), PrivateFolder) != 0 && errno != EEXIST) return false;
        if (at == std::string::npos) break;
    }
    struct stat info {};
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

enum class TLoad { Loaded, Missing, Damaged, Unreadable };

TLoad ReadAll(int fd, std::string& text) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return TLoad::Unreadable;
    if (!S_ISREG(info.st_mode) || size_t(info.st_size) > MaxStoreBytes) return TLoad::Damaged;
    text.resize(size_t(info.st_size));
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t got = ::read(fd, text.data() + done, text.size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return TLoad::Unreadable;
        if (got == 0) break;
        done += size_t(got);
    }
    text.resize(done);
    return TLoad::Loaded;
}

TLoad LoadStore(const std::string& path, settings::TTree& tree) {
    TDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Fd < 0) return errno == ENOENT ? TLoad::Missing : TLoad::Unreadable;
    std::string text;
    const TLoad read = ReadAll(file.Fd, text);
    if (read != TLoad::Loaded) return read;
    std::optional<settings::TTree> parsed =
        settings::Parse(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    if (!parsed) return TLoad::Damaged;
    tree = std::move(*parsed);
    return TLoad::Loaded;
}

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t put = ::write(fd, data.data(), data.size());
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        data.remove_prefix(size_t(put));
    }
    return true;
}

void SyncFolder(const std::string& folder) {
    TDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.Fd >= 0) ::fsync(directory.Fd);
}

// "settings." and six more characters, as mkstemp makes them (the lock file
// and the damaged copy have other lengths).
bool IsTemporaryName(std::string_view name) {
    const std::string_view stem = StoreFileName;
    return name.size() == stem.size() + TemporarySuffix.size() && name.substr(0, stem.size()) == stem && name[stem.size()] == '.';
}

// Temporary files a writer killed mid-write left behind; only a writer that
// holds the lock calls this, so none of them is still being written.
void RemoveStaleTemporaries(const std::string& folder) {
    DIR* directory = ::opendir(folder.c_str());
    if (!directory) return;
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(directory))
        if (IsTemporaryName(entry->d_name)) stale.emplace_back(entry->d_name);
    ::closedir(directory);
    for (const std::string& name : stale) ::unlink(InFolder(folder, name).c_str());
}

bool ReplaceStore(const std::string& folder, const std::string& text) {
    std::string temporary = InFolder(folder, StoreFileName) + std::string(TemporarySuffix);
    TDescriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (file.Fd < 0) return false;
    const bool written = WriteAll(file.Fd, text) && ::fsync(file.Fd) == 0;
    if (!file.Close() || !written || ::rename(temporary.c_str(), InFolder(folder, StoreFileName).c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    SyncFolder(folder);
    return true;
}

// Holds the folder's lock file while it lives; without a lock file (a
// read-only folder) writing fails anyway.
class TWriterLock {
public:
    explicit TWriterLock(const std::string& folder)
        : File(::open(InFolder(folder, LockFileName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, PrivateFile)) {
        if (File.Fd < 0) return;
        while (::flock(File.Fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }

private:
    TDescriptor File;
};

class TFileStore final : public TSettingsStore {
public:
    explicit TFileStore(std::function<std::string()> folder) : Folder(std::move(folder)) {}

    std::optional<std::string> Read(std::string_view section, std::string_view name) override {
        const std::string folder = Folder();
        settings::TTree tree;
        if (folder.empty() || LoadStore(InFolder(folder, StoreFileName), tree) != TLoad::Loaded) return std::nullopt;
        return tree.Read(section, name);
    }

    // A store that cannot be read is left alone (the write fails); a damaged
    // one is kept beside the new one for whoever wants to look at it.
    bool Write(std::string_view section, std::string_view name, std::string_view value) override {
        const std::string folder = Folder();
        if (folder.empty() || !MakeFolders(folder)) return false;
        TWriterLock lock(folder);
        RemoveStaleTemporaries(folder);
        const std::string path = InFolder(folder, StoreFileName);
        settings::TTree tree;
        switch (LoadStore(path, tree)) {
        case TLoad::Unreadable: return false;
        case TLoad::Damaged: ::rename(path.c_str(), InFolder(folder, CorruptCopyName).c_str()); break;
        case TLoad::Missing:
        case TLoad::Loaded: break;
        }
        tree.Write(section, name, value);
        return ReplaceStore(folder, settings::Format(tree));
    }

private:
    std::function<std::string()> Folder;  // asked at every call: the environment may change
};

}  // namespace

std::string SettingsFolder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') return std::string(config) + "/leafkit";
    const std::string home = HomeDirectory();
    return home.empty() ? "" : home + "/.config/leafkit";
}

}  // namespace posix

TSettingsStore& SystemSettings() {
    static posix::TFileStore store([] { return posix::SettingsFolder(); });
    return store;
}

std::unique_ptr<TSettingsStore> FolderSettings(const std::string& folder) {
    return std::make_unique<posix::TFileStore>([folder] { return folder; });
}

}  // namespace plat
