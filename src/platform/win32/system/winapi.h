// The Windows API as the Windows backend uses it: the ANSI calls named
// explicitly, and the macros that would rename our own operations
// (CreateWindow, CreateFont, DrawText) taken away.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#undef CreateWindow
#undef CreateFont
#undef DrawText
