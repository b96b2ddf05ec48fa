/*
 * Holds settings in a tree and turns that tree into escaped text and back. Lookups split the
 * section path at backslashes, then search sections and values linearly without regard to case.
 * Write fills the tree and Format puts it out in stored order; Parse rebuilds it and gives up on
 * the whole input at the first line it cannot accept, so a caller never gets a partial tree. Both
 * directions share the same two escape predicates: Unescaped refuses a raw byte its predicate
 * would have escaped, so changing a predicate changes which existing files can be read.
 */
#include "platform/settingstree.h"

#include <algorithm>
#include <unordered_set>

namespace plat::settings {
namespace {

constexpr std::string_view FirstLine = "# Leafkit settings 1";
constexpr char Escape = '%';
constexpr char PathSeparator = '\\';

// Windows-1252 letters in upper case: ASCII, the accented letters of
// 0xE0-0xFE (0xF7 is the division sign) and the four of 0x8A-0x9F.
uint8_t UpperCase(uint8_t c) {
    if (c >= 'a' && c <= 'z') return uint8_t(c - 'a' + 'A');
    // Capitals lie 0x20 lower here, so 0xE9 becomes 0xC9. Without the exception 0xF7 would equal
    // 0xD7, the multiplication sign. 0xDF lies below the range and stays as it is.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return uint8_t(c - 0x20);
    // The capitals of these letters do not lie 0x20 lower: the first three are 0x10 away, 0xFF is
    // 0x60 away.
    switch (c) {
    case 0x9A: return 0x8A;  // s caron
    case 0x9C: return 0x8C;  // oe
    case 0x9E: return 0x8E;  // z caron
    case 0xFF: return 0x9F;  // y diaeresis
    default: return c;
    }
}

// A name in one case, so that names the same for SameName are equal strings.
std::string Folded(std::string_view name) {
    std::string folded(name);
    for (char& c : folded) c = char(UpperCase(uint8_t(c)));
    return folded;
}

// The sizes are compared first because this form of std::equal reads as many elements from b as a
// has.
bool SamePath(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const std::string& x, const std::string& y) {
               return SameName(x, y);
           });
}

// A template, so that Read can search a const vector and Write a mutable one. Adding a section may
// invalidate the iterator returned.
template <typename Sections>
auto FindSection(Sections& sections, const std::vector<std::string>& path) {
    return std::find_if(sections.begin(), sections.end(), [&](const TSection& s) { return SamePath(s.Path, path); });
}

template <typename Values>
auto FindValue(Values& values, std::string_view name) {
    return std::find_if(values.begin(), values.end(), [&](const TValue& v) { return SameName(v.Name, name); });
}

// ---- Escaping: what a line holds is printable ASCII only.

bool MustEscapeInName(uint8_t c) {
    // A raw '=' would end the name early and a leading '[' would make the line a header. The
    // space, 0x20, stays plain.
    return c < 0x20 || c >= 0x7F || c == Escape || c == '=' || c == '[' || c == ']' || c == '#' || c == PathSeparator;
}

// A value runs to the end of its line, so '=' and brackets may stay raw in it; a line feed must
// not, and becomes %0A.
bool MustEscapeInValue(uint8_t c) { return c < 0x20 || c >= 0x7F || c == Escape; }

void AppendEscaped(std::string& out, std::string_view text, bool (*mustEscape)(uint8_t)) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    for (char ch : text) {
        const auto c = uint8_t(ch);
        if (!mustEscape(c)) {
            out += ch;
            continue;
        }
        out += Escape;
        out += Hex[c >> 4];
        out += Hex[c & 0x0F];
    }
}

// Capital hex digits only, as AppendEscaped writes them: "%e9" is refused where "%E9" is read.
std::optional<uint8_t> HexDigit(char c) {
    if (c >= '0' && c <= '9') return uint8_t(c - '0');
    if (c >= 'A' && c <= 'F') return uint8_t(c - 'A' + 10);
    return std::nullopt;
}

// The text an escaped field stands for; nothing for a bad escape or a byte
// that should have been escaped.
std::optional<std::string> Unescaped(std::string_view field, bool (*mustEscape)(uint8_t)) {
    std::string text;
    text.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        const auto c = uint8_t(field[i]);
        if (c != uint8_t(Escape)) {
            if (mustEscape(c)) return std::nullopt;
            text += char(c);
            continue;
        }
        // Both digits must lie inside the field: "%4" fails here with i = 0 and size 2, while
        // "%41" passes.
        if (i + 2 >= field.size()) return std::nullopt;
        const std::optional<uint8_t> high = HexDigit(field[i + 1]), low = HexDigit(field[i + 2]);
        if (!high || !low) return std::nullopt;
        // "%3D" gives 3 << 4 | 13 = 0x3D, the '='. An escape that was not needed, such as "%41",
        // is accepted too.
        text += char(*high << 4 | *low);
        i += 2;
    }
    return text;
}

std::optional<std::vector<std::string>> ParseHeader(std::string_view inside) {
    std::vector<std::string> path;
    // "[]" is the root section, whose path has no pieces; the loop below would refuse it as an
    // empty piece.
    if (inside.empty()) return path;
    size_t start = 0;
    for (;;) {
        const size_t end = inside.find(PathSeparator, start);
        const std::string_view piece = inside.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // A piece is never empty nor holds a backslash (an escaped one): a
        // written path is split at every backslash, so no read could reach it.
        std::optional<std::string> name = Unescaped(piece, MustEscapeInName);
        if (!name || name->empty() || name->find(PathSeparator) != std::string::npos) return std::nullopt;
        path.push_back(std::move(*name));
        if (end == std::string_view::npos) return path;
        start = end + 1;
    }
}

}  // namespace

std::vector<std::string> SplitPath(std::string_view section) {
    std::vector<std::string> pieces;
    size_t start = 0;
    // For "x\\y" the separators are found at 1 and 2: x is kept, the empty piece between them is
    // dropped, y is kept, and start becomes 5, past the size of 4, which ends the loop.
    while (start <= section.size()) {
        size_t end = section.find(PathSeparator, start);
        if (end == std::string_view::npos) end = section.size();
        if (end > start) pieces.emplace_back(section.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

std::string JoinPath(const std::vector<std::string>& pieces) {
    std::string path;
    for (const std::string& piece : pieces) {
        if (!path.empty()) path += PathSeparator;
        path += piece;
    }
    return path;
}

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return UpperCase(uint8_t(x)) == UpperCase(uint8_t(y));
           });
}

// A missing section and a missing value both give nothing, whereas a stored empty text comes back
// as an empty string.
std::optional<std::string> TTree::Read(std::string_view section, std::string_view name) const {
    const auto found = FindSection(Sections, SplitPath(section));
    if (found == Sections.end()) return std::nullopt;
    const auto value = FindValue(found->Values, name);
    if (value == found->Values.end()) return std::nullopt;
    return value->Text;
}

// Walks from the root down, one piece more each round: writing to "A\B" finds or creates the root,
// then A, then A\B, and the last one found is the target.
void TTree::Write(std::string_view section, std::string_view name, std::string_view value) {
    const std::vector<std::string> path = SplitPath(section);
    std::vector<std::string> above;
    TSection* target = nullptr;
    for (size_t depth = 0; depth <= path.size(); ++depth) {
        auto found = FindSection(Sections, above);
        if (found == Sections.end()) {
            Sections.push_back(TSection{above, {}});
            // push_back may move the vector's storage, so the iterator is taken afresh, and target
            // is set again each round for the same reason.
            found = Sections.end() - 1;
        }
        target = &*found;
        if (depth < path.size()) above.push_back(path[depth]);
    }
    auto existing = FindValue(target->Values, name);
    // Only the text is replaced; the name keeps its earlier spelling and its place in the order.
    if (existing != target->Values.end())
        existing->Text = std::string(value);
    else
        target->Values.push_back(TValue{std::string(name), std::string(value)});
}

std::string Format(const TTree& tree) {
    std::string out(FirstLine);
    out += '\n';
    // Sections without values are written as well, so they survive a round trip. Path pieces must
    // hold no backslash, since Parse refuses an escaped one.
    for (const TSection& section : tree.Sections) {
        out += '[';
        for (size_t i = 0; i < section.Path.size(); ++i) {
            if (i) out += PathSeparator;
            AppendEscaped(out, section.Path[i], MustEscapeInName);
        }
        out += "]\n";
        for (const TValue& value : section.Values) {
            AppendEscaped(out, value.Name, MustEscapeInName);
            out += '=';
            AppendEscaped(out, value.Text, MustEscapeInValue);
            out += '\n';
        }
    }
    return out;
}

// Repeated sections and names are found through hashed sets of their folded
// forms, so a store of any size is read in time proportional to it.
std::optional<TTree> Parse(std::span<const uint8_t> bytes) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    TTree tree;
    TSection* current = nullptr;
    std::unordered_set<std::string> sectionsSeen, namesSeen;
    bool first = true;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (first) {
            // The match is exact, so a file with carriage returns at its line ends is refused
            // here.
            if (line != FirstLine) return std::nullopt;
            first = false;
            continue;
        }
        if (line.empty()) continue;
        if (line.front() == '[') {
            if (line.back() != ']' || line.size() < 2) return std::nullopt;
            std::optional<std::vector<std::string>> path = ParseHeader(line.substr(1, line.size() - 2));
            // Joining is unambiguous as a key because ParseHeader lets no piece hold a backslash.
            // "[Font]" after "[FONT]" is a duplicate and rejects the input.
            if (!path || !sectionsSeen.insert(Folded(JoinPath(*path))).second) return std::nullopt;
            tree.Sections.push_back(TSection{std::move(*path), {}});
            // Valid only until the next push_back, which is always followed by this assignment.
            current = &tree.Sections.back();
            // Names need to be unique within their section only.
            namesSeen.clear();
            continue;
        }
        // The first '=' is the separator, because one inside a name is written %3D; later ones
        // belong to the value. A value line before any section header is refused.
        const size_t equals = line.find('=');
        if (!current || equals == std::string_view::npos) return std::nullopt;
        std::optional<std::string> name = Unescaped(line.substr(0, equals), MustEscapeInName);
        std::optional<std::string> value = Unescaped(line.substr(equals + 1), MustEscapeInValue);
        if (!name || !value || !namesSeen.insert(Folded(*name)).second) return std::nullopt;
        current->Values.push_back(TValue{std::move(*name), std::move(*value)});
    }
    // Still set only when the input was empty.
    if (first) return std::nullopt;
    return tree;
}

}  // namespace plat::settings
