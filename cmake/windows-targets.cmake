# The Windows programs: the reader without a book and the reader carrying the
# guide as its "LEAFKIT" resource, both with the hand cursor and the icon;
# and the tests of the Windows backend, run under Wine (scripts/test-windows.sh).

set(LEAFKIT_RESOURCES ${CMAKE_BINARY_DIR}/resources)
set(LEAFKIT_RESOURCE_FILES ${LEAFKIT_RESOURCES}/handpoint.cur ${LEAFKIT_RESOURCES}/leafkit.ico)
add_custom_command(OUTPUT ${LEAFKIT_RESOURCE_FILES}
  COMMAND ${LEAFKIT_HOST_BUILD}/leafkit-tool windows-resources ${LEAFKIT_RESOURCES}
  DEPENDS ${LEAFKIT_HOST_BUILD}/leafkit-tool
  COMMENT "Drawing the cursor and the icon")
add_custom_target(windows-resources DEPENDS ${LEAFKIT_RESOURCE_FILES})

set(LEAFKIT_RESOURCE_SCRIPT ${CMAKE_SOURCE_DIR}/src/platform/win32/leafkit.rc)
set(LEAFKIT_GUIDE ${LEAFKIT_HOST_BUILD}/guide.bin)
file(CONFIGURE OUTPUT ${LEAFKIT_RESOURCES}/guide.rc CONTENT "#include \"leafkit.rc\"
LEAFKIT RCDATA \"${LEAFKIT_GUIDE}\"
" @ONLY)
set_source_files_properties(${LEAFKIT_RESOURCE_SCRIPT} PROPERTIES OBJECT_DEPENDS "${LEAFKIT_RESOURCE_FILES}")
set_source_files_properties(${LEAFKIT_RESOURCES}/guide.rc PROPERTIES
  OBJECT_DEPENDS "${LEAFKIT_RESOURCE_FILES};${LEAFKIT_RESOURCE_SCRIPT};${LEAFKIT_GUIDE}")

function(leafkit_windows_reader name script)
  add_executable(${name} ${CMAKE_SOURCE_DIR}/src/reader/reader.cpp ${script})
  target_include_directories(${name} PRIVATE ${LEAFKIT_RESOURCES} ${CMAKE_SOURCE_DIR}/src/platform/win32)
  target_link_libraries(${name} PRIVATE lk_reader lk_desktop)
  # A GUI program; the release build carries no symbols (half the size).
  target_link_options(${name} PRIVATE -mwindows $<$<CONFIG:Release>:-s>)
  add_dependencies(${name} windows-resources)
endfunction()
leafkit_windows_reader(leafkit-bare ${LEAFKIT_RESOURCE_SCRIPT})
leafkit_windows_reader(leafkit ${LEAFKIT_RESOURCES}/guide.rc)

# The backend's own tests: a console program (GoogleTest reports on stdout).
file(GLOB windows_test_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/win32/*.cpp)
add_executable(win32_tests ${windows_test_sources} ${LEAFKIT_RESOURCE_SCRIPT})
target_include_directories(win32_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests ${LEAFKIT_RESOURCES}
  ${CMAKE_SOURCE_DIR}/src/platform/win32)
target_link_libraries(win32_tests PRIVATE lk_reader lk_desktop GTest::gtest GTest::gtest_main)
add_dependencies(win32_tests windows-resources)
