// The few HTML tags a book's Markdown may hold (<div align>, </div>, <a id>,
// </a>, <br>), read from a text made of tags and white space only.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct THtmlTag {
    std::string Name;  // in lower case
    bool Closing = false;
    std::map<std::string, std::string> Attributes;  // names in lower case
};

// The tags of the text in order; none when anything else stands in it.
std::optional<std::vector<THtmlTag>> ReadHtmlTags(std::string_view text);
