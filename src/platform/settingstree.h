// The settings store's contents as the system's registry holds them: sections
// named by backslash paths, each with named text values, names compared
// without regard to case; and the text file form the Linux store keeps them
// in, which any bytes in any name or value survive.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/backend.h"

namespace plat::settings {

// The pieces of a section path; empty pieces (doubled, leading or trailing
// backslashes) are dropped, so "" and "\" both name the root.
std::vector<std::string> SplitPath(std::string_view section);
// The section path of the pieces, which hold no backslash: what SplitPath
// splits back into them.
std::string JoinPath(const std::vector<std::string>& pieces);
// Names compare as the registry compares them: letters of Windows-1252 in
// either case are the same.
bool SameName(std::string_view a, std::string_view b);

struct TValue {
    std::string Name;  // as first written
    std::string Text;
    bool operator==(const TValue&) const = default;
};

struct TSection {
    std::vector<std::string> Path;  // its pieces as first written; none for the root
    std::vector<TValue> Values;     // in the order first written
    bool operator==(const TSection&) const = default;
};

class TTree {
public:
    std::optional<std::string> Read(std::string_view section, std::string_view name) const;
    // Creates the section and every section above it that is missing.
    void Write(std::string_view section, std::string_view name, std::string_view value);

    bool operator==(const TTree&) const = default;

    std::vector<TSection> Sections;  // in the order created
};

// The file form: a first line naming it, then for each section a line
// "[piece\piece]" followed by its "name=value" lines. Bytes outside printable
// ASCII and the characters with a meaning in the file are written %XX, so a
// line of the file never depends on what a name or value holds.
std::string Format(const TTree& tree);
// Reads the file form from raw bytes of any origin; nothing when they are not
// a store this program wrote (damaged, cut short, another format).
std::optional<TTree> Parse(std::span<const uint8_t> bytes);

// A store in memory.
class TMemoryStore final : public TSettingsStore {
public:
    std::optional<std::string> Read(std::string_view section, std::string_view name) override {
        return Tree.Read(section, name);
    }
    bool Write(std::string_view section, std::string_view name, std::string_view value) override {
        Tree.Write(section, name, value);
        return true;
    }

    TTree Tree;
};

}  // namespace plat::settings
