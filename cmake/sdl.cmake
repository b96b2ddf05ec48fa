# SDL2 for the Linux desktop backend, in every build: video only, built from
# Debian's own sources by scripts/build-sdl.sh (X11 and Wayland, their client
# libraries opened at run time) and linked statically. Debian's libSDL2 maps
# some sixty libraries (audio, D-Bus, systemd...) into the reader that a
# window of pages never uses. The build folders of a checkout share the one
# prefix, built once.

set(LEAFKIT_SDL_PREFIX ${CMAKE_SOURCE_DIR}/build-deps/sdl2)
execute_process(COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/build-sdl.sh ${LEAFKIT_SDL_PREFIX}
  RESULT_VARIABLE sdl_result)
if(NOT sdl_result EQUAL 0)
  message(FATAL_ERROR "Building SDL2 (scripts/build-sdl.sh) failed")
endif()

find_library(LEAFKIT_SDL2 libSDL2.a PATHS ${LEAFKIT_SDL_PREFIX}/lib NO_DEFAULT_PATH REQUIRED NO_CACHE)
add_library(leafkit::sdl2 INTERFACE IMPORTED)
target_link_libraries(leafkit::sdl2 INTERFACE ${LEAFKIT_SDL2} ${CMAKE_DL_LIBS} Threads::Threads m rt)
target_include_directories(leafkit::sdl2 INTERFACE ${LEAFKIT_SDL_PREFIX}/include/SDL2)
target_compile_definitions(leafkit::sdl2 INTERFACE _REENTRANT)
# A change to the script's options rebuilds SDL at the next build.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/scripts/build-sdl.sh)
