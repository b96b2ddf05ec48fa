# Libraries of the Windows build, compiled from source with the cross
# compiler: bzip2 from Debian's source package (scripts/setup-windows.sh
# unpacks it) and GoogleTest from Debian's googletest sources.

set(LEAFKIT_BZIP2_SOURCE "" CACHE PATH "The bzip2 sources (the folder holding bzlib.c)")
if(NOT LEAFKIT_BZIP2_SOURCE)
  file(GLOB found LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/build-windows-deps/bzip2-*)
  list(SORT found)
  list(POP_BACK found LEAFKIT_BZIP2_SOURCE)
endif()
if(NOT EXISTS "${LEAFKIT_BZIP2_SOURCE}/bzlib.c")
  message(FATAL_ERROR "no bzip2 sources: run scripts/setup-windows.sh or set LEAFKIT_BZIP2_SOURCE")
endif()
add_library(bz2 STATIC
  ${LEAFKIT_BZIP2_SOURCE}/blocksort.c ${LEAFKIT_BZIP2_SOURCE}/huffman.c ${LEAFKIT_BZIP2_SOURCE}/crctable.c
  ${LEAFKIT_BZIP2_SOURCE}/randtable.c ${LEAFKIT_BZIP2_SOURCE}/compress.c ${LEAFKIT_BZIP2_SOURCE}/decompress.c
  ${LEAFKIT_BZIP2_SOURCE}/bzlib.c)
# Not our code: its own warnings are not ours to fix.
target_compile_options(bz2 PRIVATE -w)
target_include_directories(bz2 INTERFACE ${LEAFKIT_BZIP2_SOURCE})
add_library(BZip2::BZip2 ALIAS bz2)

find_package(Threads REQUIRED)

# The win32 thread model has no std::mutex, which GoogleTest's Notification
# is built on: a copy of the sources gets port hooks that replace it with
# the flag of cmake/gtest-win32.
set(LEAFKIT_GOOGLETEST_SOURCE /usr/src/googletest/googletest)
set(googletest_copy ${CMAKE_BINARY_DIR}/googletest-source)
file(COPY ${LEAFKIT_GOOGLETEST_SOURCE}/ DESTINATION ${googletest_copy})
file(COPY ${CMAKE_SOURCE_DIR}/cmake/gtest-win32/gtest/internal/custom/gtest-port.h
  DESTINATION ${googletest_copy}/include/gtest/internal/custom)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${googletest_copy} googletest EXCLUDE_FROM_ALL SYSTEM)
foreach(target gtest gtest_main)  # GTest::gtest and GTest::gtest_main come with them
  target_compile_options(${target} PRIVATE -w)
endforeach()

# The tools that run on the build machine: leafkit-tool draws the cursor and
# icon files and publishes the guide the reader carries.
set(LEAFKIT_HOST_BUILD "" CACHE PATH "A Linux build of Leafkit (its leafkit-tool and guide.bin)")
if(NOT EXISTS "${LEAFKIT_HOST_BUILD}/leafkit-tool" OR NOT EXISTS "${LEAFKIT_HOST_BUILD}/guide.bin")
  message(FATAL_ERROR "LEAFKIT_HOST_BUILD must name a Linux build holding leafkit-tool and guide.bin")
endif()
