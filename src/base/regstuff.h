// The per-user settings: text values in sections below the product's own root
// key, sections nested by backslash paths, names compared without regard to
// case. Section and value names are cleaned first, so text from a book's header
// can serve as a name.
#pragma once

#include <string>

// The value's text; the empty text when the section or the value is missing,
// cannot be read or is longer than MaxSettingLength. Creates nothing.
std::string ReadSetting(const std::string& section, const std::string& name);
// Creates the section and any missing sections above it and sets the value.
// Failures are silent: a later read finds the old value or nothing.
void WriteSetting(const std::string& section, const std::string& name, const std::string& value);
// Every character outside the allowed set becomes a space, then every run of
// spaces one space.
std::string CleanKeyName(const std::string& name);

// The longest value a read gives back; longer ones read as empty.
constexpr size_t MaxSettingLength = 16383;
// The key every section lies below.
inline constexpr const char* SettingsRoot = "Software\\Leafkit";
