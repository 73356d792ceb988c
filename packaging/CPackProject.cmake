# Per generator: the Debian packages hold the components Packaging.cmake lists; the archive for
# a per-user install holds the client's own files, without the system-wide launcher, D-Bus
# service and package mark, and the install command at its top, all under one top folder.
if(CPACK_GENERATOR STREQUAL "TGZ")
  set(CPACK_COMPONENTS_ALL client user)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  set(CPACK_PACKAGING_INSTALL_PREFIX "")
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(CPACK_PACKAGE_FILE_NAME drayko-${CPACK_PACKAGE_VERSION}-user)
endif()

# The packages' time stamps: the release date of the newest changelog entry, as
# dpkg-buildpackage sets it, unless the one who packs sets SOURCE_DATE_EPOCH. The same build
# then gives the same package files.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} ${CPACK_DRAYKO_RELEASE_EPOCH})
endif()
