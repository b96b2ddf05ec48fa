// Printing on Windows: the system's print dialog chooses the printer and the
// range, GDI prints each job through the printer's device context.
#pragma once

#include <functional>
#include <memory>

#include "platform/backend.h"
#include "platform/win32/system/winapi.h"

namespace plat::win32 {

// windowOf gives the native window of a dialog's owner (none for 0).
std::unique_ptr<TPrintService> WindowsPrinting(std::function<HWND(TWindowId)> windowOf);

}  // namespace plat::win32
