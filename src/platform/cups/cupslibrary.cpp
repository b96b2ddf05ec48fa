/*
 * Opens the CUPS library at run time and hands out a table of its functions. LoadCups looks the
 * file name up in a cache, and on a miss Load opens the library and has Resolve fill the table
 * entry by entry. A table is handed out only when it is complete, so callers can use each entry
 * without testing it. The cache is a plain static map with no lock of its own.
 */
#include "platform/cups/cupslibrary.h"

#include <dlfcn.h>

#include <map>
#include <memory>

namespace plat::cups {
namespace {

struct TLoaded {
    std::unique_ptr<TCupsLibrary> Library;  // none when it could not be had
    std::string Why;
};

// Fills one entry from the library; false, saying which, when it is missing.
template <typename Function>
bool Resolve(void* handle, const char* name, Function& into, std::string& why) {
    // The target type comes from the table's field, so the cast gives the address the signature
    // declared in the CUPS headers.
    into = reinterpret_cast<Function>(dlsym(handle, name));
    if (!into) why = std::string("the print system's library has no ") + name;
    return into != nullptr;
}

TLoaded Load(const std::string& fileName) {
    TLoaded loaded;
    // RTLD_NOW makes a library with unresolvable symbols fail here, not in the middle of a print
    // job; RTLD_LOCAL keeps its symbols out of later lookups by other libraries.
    void* handle = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* error = dlerror();
        loaded.Why = "the print system's library cannot be loaded: " + std::string(error ? error : fileName);
        return loaded;
    }
    auto library = std::make_unique<TCupsLibrary>();
    TCupsLibrary& l = *library;
    bool complete = true;
    // Once one entry is missing, the && skips the remaining lookups, so Why names the first
    // missing function.
    auto need = [&](const char* name, auto& into) { complete = complete && Resolve(handle, name, into, loaded.Why); };
    need("cupsGetDests2", l.GetDests);
    need("cupsFreeDests", l.FreeDests);
    need("cupsCopyDestInfo", l.CopyDestInfo);
    need("cupsFreeDestInfo", l.FreeDestInfo);
    need("cupsFindDestDefault", l.FindDestDefault);
    need("cupsGetDestMediaDefault", l.GetDestMediaDefault);
    need("cupsCreateDestJob", l.CreateDestJob);
    need("cupsStartDestDocument", l.StartDestDocument);
    need("cupsWriteRequestData", l.WriteRequestData);
    need("cupsFinishDestDocument", l.FinishDestDocument);
    need("cupsCancelDestJob", l.CancelDestJob);
    need("cupsLastError", l.LastError);
    need("cupsLastErrorString", l.LastErrorString);
    need("ippGetResolution", l.GetResolution);
    need("pwgMediaForSize", l.MediaForSize);
    need("pwgMediaForPWG", l.MediaForName);
    need("cupsRasterInitPWGHeader", l.InitRasterHeader);
    need("cupsRasterOpenIO", l.OpenRaster);
    need("cupsRasterWriteHeader2", l.WriteRasterHeader);
    need("cupsRasterWritePixels", l.WriteRasterPixels);
    need("cupsRasterClose", l.CloseRaster);
    // The library stays loaded either way: what it resolved may be in use.
    if (complete) loaded.Library = std::move(library);
    return loaded;
}

}  // namespace

// A failure is cached like a success: a library installed later is not noticed until the process
// restarts. On success `why` is overwritten with an empty string.
const TCupsLibrary* LoadCups(const std::string& fileName, std::string& why) {
    static std::map<std::string, TLoaded> libraries;
    auto found = libraries.find(fileName);
    if (found == libraries.end()) found = libraries.emplace(fileName, Load(fileName)).first;
    why = found->second.Why;
    return found->second.Library.get();
}

}  // namespace plat::cups
