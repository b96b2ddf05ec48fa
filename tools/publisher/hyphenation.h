// Where English words may be hyphenated, from the TeX patterns that libhyphen
// reads (Debian's hyphen-en-us dictionary).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct _HyphenDict;

// The dictionary the publisher uses unless told otherwise.
inline constexpr const char* kEnglishHyphenation = "/usr/share/hyphen/hyph_en_US.dic";

class THyphenator {
public:
    // A missing or unreadable dictionary raises std::runtime_error naming it.
    explicit THyphenator(const std::string& dictionary = kEnglishHyphenation);
    ~THyphenator();
    THyphenator(const THyphenator&) = delete;
    THyphenator& operator=(const THyphenator&) = delete;

    // For a word of ASCII letters: the positions k (1 <= k < size) at which the
    // word may be broken as word[0, k) + "-" / word[k, end). Words are looked up
    // once; the answer is kept.
    const std::vector<size_t>& Points(std::string_view word);

private:
    _HyphenDict* Dict = nullptr;
    std::unordered_map<std::string, std::vector<size_t>> Known;
};
