// A small writer of indented JSON for the tool's reports. Texts from a book are
// Windows-1252 and come out as escaped UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TJsonWriter {
public:
    void BeginObject();
    void EndObject();
    void BeginArray();
    void EndArray();
    void Key(std::string_view name);  // inside an object, before each value

    void String(std::string_view windows1252);
    void Int(int64_t value);

    // Key and value in one.
    void Field(std::string_view name, std::string_view windows1252);
    void Field(std::string_view name, int64_t value);

    const std::string& Text() const { return Out; }

private:
    void BeforeValue();
    void Open(char bracket);
    void Close(char bracket);
    void NewLine();

    struct TLevel {
        bool Empty = true;
    };
    std::string Out;
    std::vector<TLevel> Levels;
    bool AfterKey = false;
};

// A JSON string literal, quotes included.
std::string JsonQuoted(std::string_view windows1252);
