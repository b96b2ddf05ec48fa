/*
 * Builds indented JSON in one growing string, adding keys, numbers and escaped texts in call
 * order. Levels holds one entry per open bracket; it gives the indentation and tells whether a
 * comma is due. Every key, value and opening bracket passes through BeforeValue first, and
 * AfterKey keeps the value after a key on the key's line.
 */
#include "tools/json.h"

#include "platform/text/text.h"

std::string JsonQuoted(std::string_view windows1252) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (char c : plat::text::Utf8FromWindows1252(windows1252)) {
        auto byte = static_cast<uint8_t>(c);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default:
                if (byte < 0x20) {
                    out += "\\u00";
                    out += kHex[byte >> 4];
                    out += kHex[byte & 15];
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

void TJsonWriter::NewLine() {
    Out += '\n';
    Out.append(2 * Levels.size(), ' ');
}

void TJsonWriter::BeforeValue() {
    if (AfterKey) {
        AfterKey = false;
        return;
    }
    if (Levels.empty()) return;
    if (!Levels.back().Empty) Out += ',';
    Levels.back().Empty = false;
    NewLine();
}

void TJsonWriter::Open(char bracket) {
    BeforeValue();
    Out += bracket;
    Levels.push_back({});
}

void TJsonWriter::Close(char bracket) {
    bool empty = Levels.back().Empty;
    // Popped before NewLine, so the bracket is indented like the line that opened it; an empty
    // pair stays together as []. A level must be open.
    Levels.pop_back();
    if (!empty) NewLine();
    Out += bracket;
    if (Levels.empty()) Out += '\n';
}

void TJsonWriter::BeginObject() { Open('{'); }
void TJsonWriter::EndObject() { Close('}'); }
void TJsonWriter::BeginArray() { Open('['); }
void TJsonWriter::EndArray() { Close(']'); }

void TJsonWriter::Key(std::string_view name) {
    BeforeValue();
    Out += JsonQuoted(name);
    Out += ": ";
    AfterKey = true;
}

void TJsonWriter::String(std::string_view windows1252) {
    BeforeValue();
    Out += JsonQuoted(windows1252);
}

void TJsonWriter::Int(int64_t value) {
    BeforeValue();
    Out += std::to_string(value);
}

void TJsonWriter::Field(std::string_view name, std::string_view windows1252) {
    Key(name);
    String(windows1252);
}

void TJsonWriter::Field(std::string_view name, int64_t value) {
    Key(name);
    Int(value);
}
