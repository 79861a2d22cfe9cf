# Run by cpack on what it has staged, before it makes the package (CPACK_PRE_BUILD_SCRIPTS).
# - The Linux program is stripped as Debian's tools strip it: symbols, the compiler's comment
#   and the notes section go.
# - The Windows program is signed when a certificate is given (tools/sign, SETUP_SIGN_PKCS12);
#   without one it stays unsigned, and this says so.
# - Every file and folder gets the time of the last commit (packaging/cpack-project.cmake), and
#   the mode a package needs whatever the builder's umask: folders and programs 0755, every
#   other file 0644. (Folders that the install makes on its way take the umask: under 077 they
#   were 0700, and so were the system's own folders that dpkg made from them.)
set(Stage "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
if(NOT IS_DIRECTORY "${Stage}")
  message(FATAL_ERROR "stage.cmake: no staged files at '${Stage}'")
endif()

if(CPACK_GENERATOR STREQUAL "DEB")
  file(GLOB_RECURSE Programs "${Stage}/usr/bin/*")
  foreach(Program IN LISTS Programs)
    execute_process(COMMAND strip --remove-section=.comment --remove-section=.note
      --strip-unneeded "${Program}" COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
else()
  set(Exe "${Stage}/Setup.exe")
  if(DEFINED ENV{SETUP_SIGN_PKCS12} AND NOT "$ENV{SETUP_SIGN_PKCS12}" STREQUAL "")
    execute_process(COMMAND "${CMAKE_CURRENT_LIST_DIR}/../tools/sign" "${Exe}" "${Exe}.signed"
      COMMAND_ERROR_IS_FATAL ANY)
    file(RENAME "${Exe}.signed" "${Exe}")
  else()
    message(STATUS "Setup.exe is NOT signed: no certificate given "
                   "(SETUP_SIGN_PKCS12, see the README's \"Releases\")")
  endif()
endif()

execute_process(COMMAND find "${Stage}" -type d -exec chmod 0755 {} +
  COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND find "${Stage}" -type f -exec chmod 0644 {} +
  COMMAND_ERROR_IS_FATAL ANY)
if(CPACK_GENERATOR STREQUAL "DEB")
  file(GLOB_RECURSE Programs "${Stage}/usr/bin/*")
else()
  set(Programs "${Stage}/Setup.exe")
endif()
file(CHMOD ${Programs} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
  WORLD_READ WORLD_EXECUTE)

execute_process(COMMAND find "${Stage}" -exec touch -h -d "@${CPACK_SETUP_SOURCE_DATE_EPOCH}" {} +
  COMMAND_ERROR_IS_FATAL ANY)
