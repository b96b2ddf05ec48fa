// The one error a damaged book raises: what is wrong, and where. Running out
// of memory while reading a book is not damage and has an error of its own.
#pragma once

#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>

class TBookError : public std::runtime_error {
public:
    // Where: the section or record being read ("header", "images block", "page 3").
    // Offset: byte offset of the fault within that section's bytes (the container
    // itself for sections read straight from the source).
    TBookError(const std::string& where, int64_t offset, const std::string& what);

    const std::string& Where() const { return Section; }
    int64_t Offset() const { return ByteOffset; }
    const std::string& What() const { return Problem; }

private:
    std::string Section;
    int64_t ByteOffset;
    std::string Problem;
};

// The machine could not give the memory a section of the book needs, though
// the book stayed within its limits. A kind of std::bad_alloc, so that whoever
// handles running out of memory handles this too, with its section and size.
class TOutOfMemory : public std::bad_alloc {
public:
    TOutOfMemory(const std::string& where, int64_t bytes);

    const char* what() const noexcept override { return Message.c_str(); }
    const std::string& Where() const { return Section; }
    int64_t Bytes() const { return Wanted; }

private:
    std::string Section;
    int64_t Wanted;
    std::string Message;
};
