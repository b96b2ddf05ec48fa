# Cross-building the 32-bit Windows reader with Debian's mingw-w64 (the win32
# thread model): the compilers, windres for the resources, and mingw's own
# headers and import libraries as the only system ones.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(LEAFKIT_MINGW i686-w64-mingw32)
set(CMAKE_C_COMPILER ${LEAFKIT_MINGW}-gcc-win32)
set(CMAKE_CXX_COMPILER ${LEAFKIT_MINGW}-g++-win32)
set(CMAKE_RC_COMPILER ${LEAFKIT_MINGW}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${LEAFKIT_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Nothing of the compiler's runtime is needed beside the executable.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
