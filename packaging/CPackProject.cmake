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
