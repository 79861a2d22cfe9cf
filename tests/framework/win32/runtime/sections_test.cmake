# The release's layout of sections stops the link of a program with a pseudo-relocation, which
# Setup.exe's start-up does not apply, and links the same program without one.
#   cmake -DCXX=COMPILER -DSECTIONS=sections.ld -DPROBE=sections_probe.cpp -DWORK=FOLDER -P sections_test.cmake
file(MAKE_DIRECTORY "${WORK}")
function(link_probe Name)
  execute_process(COMMAND "${CXX}" -static ${ARGN} "${PROBE}" "-Wl,-T,${SECTIONS}"
      -o "${WORK}/${Name}.exe"
    RESULT_VARIABLE Result ERROR_VARIABLE Errors OUTPUT_VARIABLE Output)
  set(${Name}_result "${Result}" PARENT_SCOPE)
  set(${Name}_errors "${Output}${Errors}" PARENT_SCOPE)
endfunction()

link_probe(plain)
if(NOT plain_result EQUAL 0)
  message(FATAL_ERROR "the probe without a pseudo-relocation did not link:\n${plain_errors}")
endif()
link_probe(undeclared -DREAD_UNDECLARED_IMPORT)
if(undeclared_result EQUAL 0)
  message(FATAL_ERROR "the probe with a pseudo-relocation linked")
endif()
if(NOT undeclared_errors MATCHES "pseudo-relocations: data of a library reached without dllimport")
  message(FATAL_ERROR "the probe with a pseudo-relocation failed otherwise:\n${undeclared_errors}")
endif()
message(STATUS "sections.ld: linked without a pseudo-relocation, stopped with one")
