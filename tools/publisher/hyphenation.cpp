/*
 * Finds break positions with libhyphen and remembers them in Known under the lower-case word, so
 * the library runs once per distinct word.
 */
#include "tools/publisher/hyphenation.h"

#include <hyphen.h>

#include <cctype>
#include <cstdlib>
#include <stdexcept>

THyphenator::THyphenator(const std::string& dictionary) : Dict(hnj_hyphen_load(dictionary.c_str())) {
    if (!Dict)
        throw std::runtime_error("the hyphenation dictionary " + dictionary +
                                 " cannot be read (install hyphen-en-us, or set hyphenate: no)");
}

THyphenator::~THyphenator() { hnj_hyphen_free(Dict); }

// The returned reference stays valid as more words are added: an unordered_map keeps its elements
// in place when it grows, and nothing here erases one.
const std::vector<size_t>& THyphenator::Points(std::string_view word) {
    std::string lower(word);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto known = Known.find(lower);
    if (known != Known.end()) return known->second;

    std::vector<size_t> points;
    // libhyphen requires a buffer of at least the word's length plus 5.
    std::vector<char> marks(lower.size() + 5, 0);
    char** replacements = nullptr;
    int* positions = nullptr;
    int* cuts = nullptr;
    // The patterns mark a possible break after character i with an odd digit.
    if (hnj_hyphen_hyphenate2(Dict, lower.c_str(), static_cast<int>(lower.size()), marks.data(), nullptr,
                              &replacements, &positions, &cuts) == 0) {
        // An odd mark at index 2 gives the point 3, a break after three characters. The last
        // character is left out, so no point equals the word's size.
        for (size_t i = 0; i + 1 < lower.size(); ++i)
            if (marks[i] & 1) points.push_back(i + 1);
    }
    // libhyphen allocates these arrays only when it needs them, and the caller must free them,
    // each replacement string first.
    if (replacements) {
        for (size_t i = 0; i < lower.size(); ++i) std::free(replacements[i]);
        std::free(replacements);
    }
    std::free(positions);
    std::free(cuts);
    return Known.emplace(std::move(lower), std::move(points)).first->second;
}
