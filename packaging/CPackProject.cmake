# Per generator: the archive for a per-user install holds the client's own files only, without
# the system-wide launcher, D-Bus service and package mark.
if(CPACK_GENERATOR STREQUAL "TGZ")
  set(CPACK_COMPONENTS_ALL client)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_GROUPING IGNORE)
endif()
