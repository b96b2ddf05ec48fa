// The demo book the default build attaches to the reader: a cover alone, then
// facing pages of real prose in several character styles, a picture, a paper
// background, page-number digits and internal and external links. Every line
// is broken here by measuring with the platform's text layer, so justified
// lines fit their column in the reader's own fonts.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/bookwriter.h"

// Needs a started platform (the text layer measures the lines).
TBookDescription DemoBook();
std::vector<uint8_t> WriteDemoBook();
