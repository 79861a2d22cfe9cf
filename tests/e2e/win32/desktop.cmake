# Setup.exe driven as a desktop user meets it: keys (one at a time, and a burst of them), the
# session's end, a start that fails.

# A prefix of their own: the session's end reaches every window of a prefix, the other tests'
# programs and the desktop's keeper included.
add_wine_group(display-desktop "${CMAKE_BINARY_DIR}/wine-desktop")
add_test_program(desktop_e2e SOURCES desktop_test.cpp presses_test.cpp LIBRARIES e2e_driver SERIAL
  GROUP display-desktop)
add_dependencies(desktop_e2e Setup)
target_compile_definitions(desktop_e2e PRIVATE
  "SETUP_EXE=\"$<PATH:RELATIVE_PATH,$<TARGET_FILE:Setup>,${CMAKE_BINARY_DIR}>\"")
