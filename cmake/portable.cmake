# The portable reader (LEAFKIT_PORTABLE): a leafkit-bare that needs nothing
# beyond glibc and the display client libraries SDL opens at run time.
# SDL2 is every build's static one (cmake/sdl.cmake); FreeType with its PNG,
# zlib and brotli, and bzip2, from Debian's static archives; libstdc++ and
# libgcc are linked in.

# Static archives only, for every library found in this file.
set(saved_suffixes ${CMAKE_FIND_LIBRARY_SUFFIXES})
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)

# An imported target linking the static archive of each named library, in
# pkg-config's --static order with each library at its last place;
# glibc's own libraries stay shared.
function(leafkit_static_target target)
  add_library(${target} INTERFACE IMPORTED)
  set(names ${ARGN})
  list(REVERSE names)
  list(REMOVE_DUPLICATES names)
  list(REVERSE names)
  foreach(name ${names})
    if(name MATCHES "^(c|m|dl|rt|pthread)$")
      target_link_libraries(${target} INTERFACE ${name})
    else()
      find_library(LEAFKIT_STATIC_${name} ${name} REQUIRED NO_CACHE)
      target_link_libraries(${target} INTERFACE ${LEAFKIT_STATIC_${name}})
    endif()
  endforeach()
endfunction()

find_package(BZip2 REQUIRED)
pkg_check_modules(PNG_STATIC REQUIRED libpng)
leafkit_static_target(PkgConfig::PNG ${PNG_STATIC_STATIC_LIBRARIES})
target_include_directories(PkgConfig::PNG INTERFACE ${PNG_STATIC_INCLUDE_DIRS})
pkg_check_modules(FREETYPE_STATIC REQUIRED freetype2)
leafkit_static_target(leafkit::freetype ${FREETYPE_STATIC_STATIC_LIBRARIES})
target_include_directories(leafkit::freetype INTERFACE ${FREETYPE_STATIC_INCLUDE_DIRS})

set(CMAKE_FIND_LIBRARY_SUFFIXES ${saved_suffixes})

add_link_options(-static-libstdc++ -static-libgcc -Wl,--as-needed)

# The reader as handed out: with the stand-ins for glibc's newer functions,
# stripped (a bound book is cut from the stripped program) and checked.
function(leafkit_portable_reader target)
  leafkit_library(lk_portable src/platform/portable OBJECT)
  target_link_libraries(${target} PRIVATE lk_portable)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_STRIP} $<TARGET_FILE:${target}>
    COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/lib/check_portable.sh $<TARGET_FILE:${target}>
    COMMENT "Stripping the portable reader and checking what it needs")
endfunction()
