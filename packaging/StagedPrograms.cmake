# Run by CPack once it has laid out the files of a package generator's packages, before it packs
# them (CPACK_PRE_BUILD_SCRIPTS). Every program file (ELF) is stripped as Debian's dh_strip
# does; for the Debian packages, dpkg-shlibdeps finds each package's dependencies from its
# programs; last, with signing configured, the client's
# program files (.exe, .so) are signed, so that the signature update.exe checks is the last thing
# written to them and no stripping removes it.
#
# CPack's own stripping (CPACK_STRIP_FILES) stays off: it strips after the install step has
# copied the signed programs. Its own dependency step (CPACK_DEBIAN_PACKAGE_SHLIBDEPS) stays off
# too: it also adds ldconfig calls for any library under /usr/lib, which the client's private web
# extension does not need.

file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
set(programs)
foreach(file IN LISTS staged)
  if(IS_SYMLINK "${file}")
    continue()
  endif()
  file(READ "${file}" magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")
    list(APPEND programs "${file}")
  endif()
endforeach()
if(NOT programs)
  return()
endif()

function(drayko_run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "${command}:\n${output}")
  endif()
endfunction()

foreach(program IN LISTS programs)
  if(program MATCHES "\\.so$")
    drayko_run(${CPACK_DRAYKO_STRIP} --remove-section=.comment --remove-section=.note --strip-unneeded "${program}")
  else()
    drayko_run(${CPACK_DRAYKO_STRIP} --remove-section=.comment --remove-section=.note "${program}")
  endif()
endforeach()

if(CPACK_GENERATOR STREQUAL "DEB")
  # One folder per package; dpkg-shlibdeps wants to run beside a debian/control.
  file(GLOB packages LIST_DIRECTORIES true RELATIVE "${CPACK_TEMPORARY_DIRECTORY}" "${CPACK_TEMPORARY_DIRECTORY}/*")
  set(shlibdeps_dir "${CPACK_TOPLEVEL_DIRECTORY}/shlibdeps")
  file(WRITE "${shlibdeps_dir}/debian/control" "Source: drayko\n\nPackage: drayko\nArchitecture: any\n")
  foreach(package IN LISTS packages)
    set(package_programs ${programs})
    list(FILTER package_programs INCLUDE REGEX "^${CPACK_TEMPORARY_DIRECTORY}/${package}/")
    if(NOT package_programs)
      continue()
    endif()
    list(TRANSFORM package_programs PREPEND "-e")
    execute_process(COMMAND dpkg-shlibdeps -O ${package_programs}
      WORKING_DIRECTORY "${shlibdeps_dir}"
      RESULT_VARIABLE result OUTPUT_VARIABLE substvars ERROR_VARIABLE errors)
    if(NOT result EQUAL 0 OR NOT substvars MATCHES "shlibs:Depends=([^\n]*)")
      message(FATAL_ERROR "dpkg-shlibdeps for ${package}:\n${errors}")
    endif()
    string(TOUPPER "${package}" name)
    if(CPACK_DEBIAN_${name}_PACKAGE_DEPENDS)
      set(CPACK_DEBIAN_${name}_PACKAGE_DEPENDS "${CPACK_DEBIAN_${name}_PACKAGE_DEPENDS}, ${CMAKE_MATCH_1}")
    else()
      set(CPACK_DEBIAN_${name}_PACKAGE_DEPENDS "${CMAKE_MATCH_1}")
    endif()
  endforeach()
endif()

if(CPACK_DRAYKO_SIGNING_KEY AND CPACK_DRAYKO_SIGNING_CERT)
  set(signed ${programs})
  list(FILTER signed INCLUDE REGEX "\\.(exe|so)$")
  set(sign_args --key "${CPACK_DRAYKO_SIGNING_KEY}" --cert "${CPACK_DRAYKO_SIGNING_CERT}")
  if(CPACK_DRAYKO_SIGNING_CHAIN)
    list(APPEND sign_args --chain "${CPACK_DRAYKO_SIGNING_CHAIN}")
  endif()
  if(CPACK_DRAYKO_SIGNING_PASS)
    list(APPEND sign_args --pass "${CPACK_DRAYKO_SIGNING_PASS}")
  endif()
  if(signed)
    drayko_run(bash "${CPACK_DRAYKO_SIGN_SCRIPT}" ${sign_args} ${signed})
  endif()
endif()
