// The prose of the demo book, in plain ASCII with a light markup that the demo
// book's typesetter turns into styles and typographic characters:
// _text_ italic, {TEXT} in the accent colour, -- an em dash, straight quotes
// become curly ones.
#pragma once

#include <string_view>
#include <vector>

// Chapter I of Lewis Carroll's "Alice's Adventures in Wonderland" (1865), in
// the public domain; one entry per paragraph.
const std::vector<std::string_view>& DemoChapterParagraphs();
