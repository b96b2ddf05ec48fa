/*
 * Turns a string made only of tags and white space into a list of tags, or into nothing at all.
 * ReadHtmlTags builds a reader over the text and calls All, which skips white space and asks Tag
 * for one tag at a time. The smaller readers share the cursor At, which only moves forward. A
 * failure at any depth comes back as nullopt and abandons the whole text, so the caller never gets
 * a partial list.
 */
#include "tools/publisher/htmltags.h"

#include <cctype>

namespace {

// The cast matters here and below: the ctype functions are undefined for negative values, which
// bytes above 127 have where char is signed.
bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_'; }
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

class TTagReader {
public:
    explicit TTagReader(std::string_view text) : Text(text) {}

    // Empty or blank text gives an empty list, not nullopt.
    std::optional<std::vector<THtmlTag>> All() {
        std::vector<THtmlTag> tags;
        for (SkipSpace(); At < Text.size(); SkipSpace()) {
            std::optional<THtmlTag> tag = Tag();
            if (!tag) return std::nullopt;
            tags.push_back(std::move(*tag));
        }
        return tags;
    }

private:
    void SkipSpace() {
        while (At < Text.size() && IsSpace(Text[At])) ++At;
    }

    bool Take(char c) {
        if (At >= Text.size() || Text[At] != c) return false;
        ++At;
        return true;
    }

    std::string Name() {
        std::string name;
        while (At < Text.size() && IsNameChar(Text[At])) name += Lower(Text[At++]);
        return name;
    }

    // A quoted value, or one without quotes up to white space or the tag's end.
    std::optional<std::string> Value() {
        std::string value;
        if (At < Text.size() && (Text[At] == '"' || Text[At] == '\'')) {
            const char quote = Text[At++];
            while (At < Text.size() && Text[At] != quote) value += Text[At++];
            if (!Take(quote)) return std::nullopt;
            return value;
        }
        while (At < Text.size() && !IsSpace(Text[At]) && Text[At] != '>' && Text[At] != '/') value += Text[At++];
        // Only an unquoted value must be non-empty; a quoted one may be "".
        if (value.empty()) return std::nullopt;
        return value;
    }

    std::optional<THtmlTag> Tag() {
        THtmlTag tag;
        if (!Take('<')) return std::nullopt;
        tag.Closing = Take('/');
        tag.Name = Name();
        if (tag.Name.empty()) return std::nullopt;
        for (;;) {
            SkipSpace();
            if (Take('>')) return tag;
            // The slash leaves no trace: <br/> and <br> give equal results.
            if (Take('/')) return Take('>') ? std::optional<THtmlTag>(tag) : std::nullopt;
            const std::string attribute = Name();
            if (attribute.empty()) return std::nullopt;
            SkipSpace();
            if (!Take('=')) return std::nullopt;
            SkipSpace();
            std::optional<std::string> value = Value();
            if (!value) return std::nullopt;
            tag.Attributes[attribute] = *value;
        }
    }

    std::string_view Text;
    size_t At = 0;
};

}  // namespace

std::optional<std::vector<THtmlTag>> ReadHtmlTags(std::string_view text) { return TTagReader(text).All(); }
