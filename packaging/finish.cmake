# Run by cpack on each package it has made (CPACK_POST_BUILD_SCRIPTS).
# A zip's entries carry, in extra fields, the user and group ids of whoever built it: the zip is
# written again without them (packaging/plain-zip.py), so that it has the same bytes whoever
# builds it.
foreach(Package IN LISTS CPACK_PACKAGE_FILES)
  if(Package MATCHES "\\.zip$")
    execute_process(COMMAND "${CPACK_SETUP_PYTHON}" "${CMAKE_CURRENT_LIST_DIR}/plain-zip.py"
      "${Package}" COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
# A .deb is an ar archive whose member headers carry the modes of the files cpack wrote them from,
# which follow the builder's umask (0600 under 077): they are set to 0644 here, so that the
# package has the same bytes whatever the umask. The headers are text; each one is 60 bytes: name
# 16, time 12, owner 6, group 6, mode 8, size 10, end 2.
foreach(Package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT Package MATCHES "\\.deb$")
    continue()
  endif()
  file(SIZE "${Package}" Size)
  file(READ "${Package}" Magic LIMIT 8)
  if(NOT Magic STREQUAL "!<arch>\n")
    message(FATAL_ERROR "finish.cmake: ${Package} is not an ar archive")
  endif()
  set(Header 8)
  while(Header LESS Size)
    math(EXPR ModeAt "${Header} + 40")
    file(READ "${Package}" Mode OFFSET ${ModeAt} LIMIT 8)
    math(EXPR SizeAt "${Header} + 48")
    file(READ "${Package}" MemberSize OFFSET ${SizeAt} LIMIT 10)
    string(STRIP "${MemberSize}" MemberSize)
    string(STRIP "${Mode}" Mode)
    if(NOT MemberSize MATCHES "^[0-9]+$" OR NOT Mode MATCHES "^100[0-7][0-7][0-7]$")
      message(FATAL_ERROR "finish.cmake: ${Package} has a member header it cannot read at ${Header}")
    endif()
    if(NOT Mode STREQUAL "100644")
      execute_process(COMMAND sh -c "printf '100644  ' | dd of=\"$1\" bs=1 seek=\"$2\" conv=notrunc status=none"
        sh "${Package}" ${ModeAt} COMMAND_ERROR_IS_FATAL ANY)
    endif()
    # Members start at even offsets.
    math(EXPR Header "${Header} + 60 + ${MemberSize} + (${MemberSize} % 2)")
  endwhile()
endforeach()
