// The report of leafkit-tool info.
#pragma once

#include <memory>
#include <string>

#include "base/MyClasses.h"

// The book's header, page count, anchors, images and style table as JSON, read
// the way the reader loads the book; a damaged book raises TBookError. The
// first form reads a copy of a stream its caller keeps; the second reads the
// stream itself, which it takes.
std::string BookInfoJson(TFile& source);
std::string BookInfoJson(std::unique_ptr<TFile> source);
