# Installing and packaging. After a build, in the build folder:
#   cpack -G DEB   the Debian package drayko (the client)
#   cpack -G TGZ   the client as an archive for a per-user install (packaging/client/install-for-user)
#
# The client's folder holds the programs as they are built (drayko.exe, update.exe, the web
# extension): the client finds its extension and the updater beside itself. The Debian package
# adds what belongs to a system-wide install only: the launcher in the path, the automation
# object's system-wide D-Bus service and the mark that the package manager owns the folder (the
# updater then leaves new versions to it and takes the installed version from it).

# The date of the release named by the project's version, for the AppStream release list.
set(DRAYKO_RELEASE_DATE "2026-12-15")

set(DRAYKO_CLIENT_DIR lib/drayko)
set(DRAYKO_PACKAGE_PREFIX /usr)
set(DRAYKO_CLIENT_FOLDER ${DRAYKO_PACKAGE_PREFIX}/${DRAYKO_CLIENT_DIR})
# The AppStream id: the platform's web domain reversed (drayko.example gives example.drayko.client).
string(REPLACE "." ";" domain_parts "${DRAYKO_WEB_DOMAIN}")
list(REVERSE domain_parts)
list(JOIN domain_parts "." DRAYKO_APP_ID)
string(APPEND DRAYKO_APP_ID ".client")

# cpack packs what the build made; it does not run a build of everything first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(packaging_source ${PROJECT_SOURCE_DIR}/packaging)
set(packaging_build ${CMAKE_BINARY_DIR}/packaging)

if(DRAYKO_WITH_CLIENT AND DRAYKO_WITH_UPDATER)
  install(TARGETS drayko.exe update RUNTIME DESTINATION ${DRAYKO_CLIENT_DIR} COMPONENT client)
  install(TARGETS draykowebext LIBRARY DESTINATION ${DRAYKO_CLIENT_DIR} COMPONENT client)
  install(FILES ${packaging_source}/client/drayko.desktop DESTINATION share/applications COMPONENT client)
  configure_file(${packaging_source}/client/drayko.metainfo.xml.in
                 ${packaging_build}/${DRAYKO_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${packaging_build}/${DRAYKO_APP_ID}.metainfo.xml DESTINATION share/metainfo COMPONENT client)

  # The icon in the theme's usual sizes, drawn from the one SVG the window icon comes from.
  set(icon_svg ${PROJECT_SOURCE_DIR}/client/icons/drayko.svg)
  set(theme_icons)
  foreach(size IN ITEMS 16 24 32 48 64 128 256 512)
    set(png ${packaging_build}/icons/${size}x${size}/drayko.png)
    add_custom_command(
      OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${packaging_build}/icons/${size}x${size}
      COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${icon_svg}
      DEPENDS ${icon_svg}
      VERBATIM)
    list(APPEND theme_icons ${png})
    install(FILES ${png} DESTINATION share/icons/hicolor/${size}x${size}/apps COMPONENT client)
  endforeach()
  add_custom_target(theme_icons ALL DEPENDS ${theme_icons})
  install(FILES ${icon_svg} DESTINATION share/icons/hicolor/scalable/apps COMPONENT client)

  configure_file(${packaging_source}/client/package.ini.in ${packaging_build}/package.ini @ONLY)
  install(FILES ${packaging_build}/package.ini DESTINATION ${DRAYKO_CLIENT_DIR} COMPONENT system)
  configure_file(${packaging_source}/client/drayko.Application.service.in
                 ${packaging_build}/drayko.Application.service @ONLY)
  install(FILES ${packaging_build}/drayko.Application.service DESTINATION share/dbus-1/services
          COMPONENT system)
  file(CREATE_LINK ../${DRAYKO_CLIENT_DIR}/drayko.exe ${packaging_build}/drayko SYMBOLIC)
  install(FILES ${packaging_build}/drayko DESTINATION bin COMPONENT system)
endif()

set(CPACK_PACKAGE_NAME drayko)
set(CPACK_PACKAGE_VENDOR drayko)
set(CPACK_PACKAGE_CONTACT "drayko developers <packages@${DRAYKO_WEB_DOMAIN}>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX ${DRAYKO_PACKAGE_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_DRAYKO_PACKAGE_NAME drayko)
set(CPACK_DEBIAN_DRAYKO_PACKAGE_SECTION net)
set(CPACK_DEBIAN_DRAYKO_DESCRIPTION "驰港拖车助手: desktop client of the container-haulage platform
 Shippers and forwarders look up haulage rates from a port terminal to a factory,
 place trucking orders and follow them, and keep their account, wallet and
 workmates. Includes the updater update.exe.")
set(CPACK_ARCHIVE_CLIENT_FILE_NAME drayko-${PROJECT_VERSION}-user)
set(CPACK_PROJECT_CONFIG_FILE ${packaging_source}/CPackProject.cmake)
include(CPack)
cpack_add_component_group(drayko)
cpack_add_component(client GROUP drayko)
cpack_add_component(system GROUP drayko)
