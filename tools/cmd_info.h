// The report of leafkit-tool info.
#pragma once

#include <string>

#include "base/MyClasses.h"

// The book's header, page count, anchors, images and style table as JSON, read
// the way the reader loads the book; a damaged book raises TBookError.
std::string BookInfoJson(TFile& source);
