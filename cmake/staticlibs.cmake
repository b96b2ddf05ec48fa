# The C libraries' static archives for the programs that ask for them (the
# target property LEAFKIT_STATIC_LIBRARIES): loading and relocating a dozen
# shared libraries is much of what starting leafkit-tool costs. Debian's -dev
# packages ship the archives; where one is missing, every program links the
# shared libraries as before.
#
#   leafkit_prefer_static(IMPORTED-TARGET...)
#     the imported targets link the archives in the programs that ask for them
#   leafkit_static_or(VARIABLE ITEM)
#     VARIABLE: what to link instead of ITEM, a library that is no pkg-config
#     target (libbz2, libhyphen)

set(LEAFKIT_STATIC_ARCHIVES fontconfig freetype png16 z bz2 brotlidec brotlicommon expat deflate cmark hyphen)
set(LEAFKIT_WANTS_STATIC "$<BOOL:$<TARGET_PROPERTY:LEAFKIT_STATIC_LIBRARIES>>")

set(archives)
if(NOT LEAFKIT_PORTABLE)  # the portable build has static libraries of its own
  foreach(name ${LEAFKIT_STATIC_ARCHIVES})
    find_library(LEAFKIT_ARCHIVE_${name} lib${name}.a)
    if(NOT LEAFKIT_ARCHIVE_${name})
      message(STATUS "No static lib${name}: leafkit-tool links the shared C libraries")
      set(archives)
      break()
    endif()
    list(APPEND archives ${LEAFKIT_ARCHIVE_${name}})
  endforeach()
endif()

if(archives)
  # One group, searched until nothing more resolves, placed after every
  # library that needs any of them.
  list(JOIN archives "," group)
  add_library(leafkit_static_c_libraries INTERFACE)
  target_link_libraries(leafkit_static_c_libraries INTERFACE "$<LINK_GROUP:RESCAN,${group}>" m Threads::Threads)
endif()

function(leafkit_static_or variable item)
  if(TARGET leafkit_static_c_libraries)
    set(${variable} "$<IF:${LEAFKIT_WANTS_STATIC},leafkit_static_c_libraries,${item}>" PARENT_SCOPE)
  else()
    set(${variable} ${item} PARENT_SCOPE)
  endif()
endfunction()

function(leafkit_prefer_static)
  if(NOT TARGET leafkit_static_c_libraries)
    return()
  endif()
  foreach(target ${ARGN})
    get_target_property(shared ${target} INTERFACE_LINK_LIBRARIES)
    set_target_properties(${target} PROPERTIES INTERFACE_LINK_LIBRARIES
      "$<IF:${LEAFKIT_WANTS_STATIC},leafkit_static_c_libraries,${shared}>")
  endforeach()
endfunction()
