// A failure that belongs to a line of the book's source text.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

class TSourceError : public std::runtime_error {
public:
    TSourceError(int32_t line, const std::string& message) : std::runtime_error(message), Line(line) {}
    int32_t Line;  // from 1; 0 when the failure has no line of its own
};
