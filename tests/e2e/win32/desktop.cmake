# Setup.exe driven as a desktop user meets it: keys (one at a time, and a burst of them), the
# session's end, a start that fails.
# Setup.cpp and Unit1.cpp without the program's resources: a program whose design cannot be read.
add_executable(setup_nodesign WIN32 "${PROJECT_SOURCE_DIR}/Setup.cpp" "${PROJECT_SOURCE_DIR}/Unit1.cpp")
target_include_directories(setup_nodesign PRIVATE "${PROJECT_SOURCE_DIR}" "${PROJECT_BINARY_DIR}/Setup.gen")
target_link_libraries(setup_nodesign PRIVATE framework)
set_target_properties(setup_nodesign PROPERTIES OUTPUT_NAME NoDesign)

# A prefix of their own: the session's end reaches every window of a prefix, the other tests'
# programs and the desktop's keeper included.
add_wine_group(display-desktop "${CMAKE_BINARY_DIR}/wine-desktop")
add_test_program(desktop_e2e SOURCES desktop_test.cpp presses_test.cpp LIBRARIES e2e_driver SERIAL
  GROUP display-desktop)
add_dependencies(desktop_e2e Setup setup_nodesign)
target_compile_definitions(desktop_e2e PRIVATE
  "SETUP_EXE=\"$<TARGET_FILE:Setup>\""
  "NODESIGN_EXE=\"$<TARGET_FILE:setup_nodesign>\"")
