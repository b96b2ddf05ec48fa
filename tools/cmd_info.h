// The report of leafkit-tool info.
#pragma once

#include <string>

#include "base/MyClasses.h"

// The book's header, page count and anchors as JSON; a damaged book raises
// TBookError.
std::string BookInfoJson(TFile& source);
