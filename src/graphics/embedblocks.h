// The compressed pixels of the built-in pictures, one bzip2 stream each
// (written by `leafkit-tool interface-images`).
#pragma once

#include <cstdint>

struct TEmbeddedBlock {
    const uint8_t* Data = nullptr;
    int32_t Length = 0;
};

extern const TEmbeddedBlock PrevCornerBlock;
extern const TEmbeddedBlock NextCornerBlock;
extern const TEmbeddedBlock CloseBlock;
extern const TEmbeddedBlock MinimiseBlock;
extern const TEmbeddedBlock AboutBlock;
extern const TEmbeddedBlock PrintBlock;
extern const TEmbeddedBlock BackBlock;
extern const TEmbeddedBlock BoxBlock;
extern const TEmbeddedBlock ProgramIcon16Block;
extern const TEmbeddedBlock ProgramIcon32Block;
