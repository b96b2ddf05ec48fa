/*
 * Reads and writes text settings through the platform layer. Both directions build the key with
 * KeyPath and clean the value name the same way, so a written name is found again; names that
 * clean to the same text share one value.
 */
#include "base/regstuff.h"

#include <string_view>

#include "platform/platform.h"

namespace {

// The backslash is in the set, so a section can name nested keys.
constexpr std::string_view AllowedInNames =
    "\\~!@#$%^&*()_+|/._#qwertyuiopasdfghjklzxcvbnmQWERTYUIOPASDFGHJKLZXCVBNM1234567890";

// An empty section gives the root key itself, without a trailing backslash.
std::string KeyPath(const std::string& section) {
    const std::string cleaned = CleanKeyName(section);
    return cleaned.empty() ? SettingsRoot : std::string(SettingsRoot) + "\\" + cleaned;
}

}  // namespace

std::string CleanKeyName(const std::string& name) {
    std::string cleaned;
    cleaned.reserve(name.size());
    for (char c : name) {
        const char kept = AllowedInNames.find(c) == std::string_view::npos ? ' ' : c;
        // A hyphen is not in the set, so "a--b" becomes "a b"; a single space at either end stays.
        if (kept == ' ' && !cleaned.empty() && cleaned.back() == ' ') continue;
        cleaned += kept;
    }
    return cleaned;
}

std::string ReadSetting(const std::string& section, const std::string& name) {
    std::optional<std::string> value = plat::ReadSettingValue(KeyPath(section), CleanKeyName(name));
    if (!value || value->size() > MaxSettingLength) return "";
    return *value;
}

void WriteSetting(const std::string& section, const std::string& name, const std::string& value) {
    plat::WriteSettingValue(KeyPath(section), CleanKeyName(name), value);
}
