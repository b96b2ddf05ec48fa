// libcups, opened when printing is first asked for rather than linked: the
// reader starts, and the tools run, on a system without it. The headers give
// the types only; each function the print service calls is resolved once
// into this table.
#pragma once

#include <cups/cups.h>
#include <cups/raster.h>

#include <string>

namespace plat::cups {

struct TCupsLibrary {
    decltype(&::cupsGetDests2) GetDests = nullptr;
    decltype(&::cupsFreeDests) FreeDests = nullptr;
    decltype(&::cupsCopyDestInfo) CopyDestInfo = nullptr;
    decltype(&::cupsFreeDestInfo) FreeDestInfo = nullptr;
    decltype(&::cupsFindDestDefault) FindDestDefault = nullptr;
    decltype(&::cupsGetDestMediaDefault) GetDestMediaDefault = nullptr;
    decltype(&::cupsCreateDestJob) CreateDestJob = nullptr;
    decltype(&::cupsStartDestDocument) StartDestDocument = nullptr;
    decltype(&::cupsWriteRequestData) WriteRequestData = nullptr;
    decltype(&::cupsFinishDestDocument) FinishDestDocument = nullptr;
    decltype(&::cupsCancelDestJob) CancelDestJob = nullptr;
    decltype(&::cupsLastError) LastError = nullptr;
    decltype(&::cupsLastErrorString) LastErrorString = nullptr;
    decltype(&::ippGetResolution) GetResolution = nullptr;
    decltype(&::pwgMediaForSize) MediaForSize = nullptr;
    decltype(&::pwgMediaForPWG) MediaForName = nullptr;
    decltype(&::cupsRasterInitPWGHeader) InitRasterHeader = nullptr;
    decltype(&::cupsRasterOpenIO) OpenRaster = nullptr;
    decltype(&::cupsRasterWriteHeader2) WriteRasterHeader = nullptr;
    decltype(&::cupsRasterWritePixels) WriteRasterPixels = nullptr;
    decltype(&::cupsRasterClose) CloseRaster = nullptr;
};

// The library of that file name with every function of the table, loaded on
// the first call for each name and kept for the life of the process; nullptr
// when it cannot be loaded or lacks a function, and `why` says which.
const TCupsLibrary* LoadCups(const std::string& fileName, std::string& why);

// The system's libcups.
inline constexpr const char* SystemCupsLibrary = "libcups.so.2";

}  // namespace plat::cups
