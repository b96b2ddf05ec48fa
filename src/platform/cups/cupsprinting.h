// Printing through CUPS: the printers are its destinations (the default one
// first), the printer and the pages are chosen in the program's own dialog
// (plat::SetPrintDialog), and each job goes to the print system as PWG raster
// at the printer's default resolution (300 dots per inch where it states
// none), on its default media. libcups is loaded the first time a printer is
// asked for; without it, or without a scheduler or a printer, there is no
// printer.
#pragma once

#include <memory>
#include <string>

#include "platform/backend.h"
#include "platform/cups/cupslibrary.h"

namespace plat::cups {

// The resolution a printer gets when it states none.
inline constexpr int32_t FallbackDpi = 300;

// The service on the library of that file name.
std::unique_ptr<TPrintService> CupsPrinting(const std::string& libraryFile = SystemCupsLibrary);

}  // namespace plat::cups
