# The portable reader (LEAFKIT_PORTABLE): a leafkit-bare that needs nothing
# beyond glibc and the display client libraries SDL opens at run time.
# SDL2 comes from scripts/build-sdl.sh (video only, kept between builds);
# FreeType with its PNG, zlib and brotli, and bzip2, from Debian's static
# archives; libstdc++ and libgcc are linked in.

set(LEAFKIT_SDL_PREFIX ${CMAKE_SOURCE_DIR}/build-portable-deps/sdl2 CACHE PATH
  "Where scripts/build-sdl.sh keeps the SDL2 the portable reader links")
execute_process(COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/build-sdl.sh ${LEAFKIT_SDL_PREFIX}
  RESULT_VARIABLE sdl_result)
if(NOT sdl_result EQUAL 0)
  message(FATAL_ERROR "Building SDL2 for the portable reader failed")
endif()

find_package(Threads REQUIRED)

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

find_library(LEAFKIT_SDL2 SDL2 PATHS ${LEAFKIT_SDL_PREFIX}/lib NO_DEFAULT_PATH REQUIRED NO_CACHE)
add_library(leafkit::sdl2 INTERFACE IMPORTED)
target_link_libraries(leafkit::sdl2 INTERFACE ${LEAFKIT_SDL2} ${CMAKE_DL_LIBS} Threads::Threads m rt)
target_include_directories(leafkit::sdl2 INTERFACE ${LEAFKIT_SDL_PREFIX}/include/SDL2)
target_compile_definitions(leafkit::sdl2 INTERFACE _REENTRANT)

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
