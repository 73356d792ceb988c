# Installing and packaging. After a build, in the build folder:
#   cpack -G DEB   the Debian packages: drayko (the client) and platform-server (the stand-in
#                  server as a system service)
#   cpack -G TGZ   the client as an archive for a per-user install, with its install command
#                  (packaging/client/install-for-user) at the top
#
# The client's folder holds the programs as they are built (drayko.exe, update.exe, the web
# extension): the client finds its extension and the updater beside itself. The Debian package
# adds what belongs to a system-wide install only: the launcher in the path, the automation
# object's system-wide D-Bus service and the mark that the package manager owns the folder (the
# updater then leaves new versions to it and takes the installed version from it).

# The date of the release named by the project's version, for the AppStream release list.
set(DRAYKO_RELEASE_DATE "2026-12-15")

set(DRAYKO_CLIENT_DIR lib/drayko)
set(DRAYKO_SERVER_DIR lib/drayko-server)
set(DRAYKO_SERVER_USER drayko-server)
set(DRAYKO_SERVER_DATA /var/lib/drayko-server)
set(DRAYKO_SERVER_CONFIG /etc/drayko-server/platform-server.conf)
set(DRAYKO_PACKAGE_PREFIX /usr)
set(DRAYKO_CLIENT_FOLDER ${DRAYKO_PACKAGE_PREFIX}/${DRAYKO_CLIENT_DIR})
set(DRAYKO_SERVER_FOLDER ${DRAYKO_PACKAGE_PREFIX}/${DRAYKO_SERVER_DIR})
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
  # The per-user archive's install command, at the top of the unpacked archive.
  install(PROGRAMS ${packaging_source}/client/install-for-user DESTINATION . COMPONENT user)
  list(APPEND CPACK_COMPONENTS_ALL client system)
endif()

if(DRAYKO_WITH_SERVER)
  install(TARGETS platform-server RUNTIME DESTINATION ${DRAYKO_SERVER_DIR} COMPONENT server)
  configure_file(${packaging_source}/server/platform-server.in ${packaging_build}/server/platform-server @ONLY)
  install(PROGRAMS ${packaging_build}/server/platform-server DESTINATION bin COMPONENT server)
  configure_file(${packaging_source}/server/platform-server.service.in
                 ${packaging_build}/server/platform-server.service @ONLY)
  install(FILES ${packaging_build}/server/platform-server.service DESTINATION lib/systemd/system
          COMPONENT server)
  install(FILES ${packaging_source}/server/platform-server.conf DESTINATION /etc/drayko-server
          COMPONENT server)
  configure_file(${packaging_source}/server/postinst.in ${packaging_build}/server/postinst @ONLY)
  file(WRITE ${packaging_build}/server/conffiles "${DRAYKO_SERVER_CONFIG}\n")
  list(APPEND CPACK_COMPONENTS_ALL server)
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
set(CPACK_DEBIAN_SERVER_PACKAGE_NAME platform-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION net)
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS adduser)
set(CPACK_DEBIAN_SERVER_DESCRIPTION "drayko stand-in platform server, as a system service
 A real stand-in for the container-haulage platform's server, for development,
 demos and tests, run by systemd as platform-server.service under a system user
 of its own with its data in ${DRAYKO_SERVER_DATA}.")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
  ${packaging_build}/server/postinst ${packaging_source}/server/prerm ${packaging_source}/server/postrm
  ${packaging_build}/server/conffiles)
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PROJECT_CONFIG_FILE ${packaging_source}/CPackProject.cmake)
include(CPack)
cpack_add_component_group(drayko)
cpack_add_component(client GROUP drayko)
cpack_add_component(system GROUP drayko)
cpack_add_component(server)
