# The code a program runs, laid out side by side: the kernel maps a program's
# code in 64 kB windows around every page it runs, so functions run once in a
# while among code never run cost whole windows each. lld places the listed
# functions first, in the list's order (bench/reader_order.sh writes the
# reader's list); GNU ld cannot, and a program linked without lld only keeps
# the default layout.
#
#   leafkit_order_functions(TARGET LIST-FILE)
#     links TARGET with lld (LLVM 16's, which packs relative relocations) and
#     the functions of LIST-FILE first; names the program no longer has are
#     passed over

find_program(LEAFKIT_LLD ld.lld PATHS /usr/lib/llvm-16/bin NO_DEFAULT_PATH)
if(NOT LEAFKIT_LLD)
  message(STATUS "No LLVM 16 lld: the reader's code keeps the default layout")
endif()

function(leafkit_order_functions target list)
  if(NOT LEAFKIT_LLD)
    return()
  endif()
  get_filename_component(lld_folder ${LEAFKIT_LLD} DIRECTORY)
  # gcc looks for ld.lld in the -B folder first.
  target_link_options(${target} PRIVATE -B${lld_folder} -fuse-ld=lld
    -Wl,--symbol-ordering-file=${list} -Wl,--no-warn-symbol-ordering)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${list})
endfunction()
