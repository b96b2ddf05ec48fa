// The book's design: how the blocks of a document become styled paragraphs,
// pictures and space on pages. The typesetter breaks the lines, the pager
// fills the pages; this decides fonts, indents, spacing and what stays together.
#pragma once

#include <cstdint>
#include <functional>

#include "tools/bookwriter.h"
#include "tools/publisher/document.h"
#include "tools/publisher/settings.h"

class THyphenator;

// Lays the document out into a complete book. onPage, when set, gets every
// page once it is complete. Needs a started platform (the text layer measures
// the lines). Bad input raises TSourceError with its line.
TBookDescription ComposeBook(const TBookSettings& settings, const TDocument& document, THyphenator* hyphenator,
                             const std::function<void(int32_t, const TPageDescription&)>& onPage = {});
