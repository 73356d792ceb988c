# Installing and packaging. After a build, in the build folder:
#   cpack -G DEB   the Debian packages: drayko (the client) and platform-server (the stand-in
#                  server as a system service)
#   cpack -G TGZ   the client as an archive for a per-user install, with its install command
#                  (packaging/client/install-for-user) at the top
#
# The client's folder holds the programs as they are built (drayko.exe, update.exe, the web
# extension): the client finds its extension and the updater beside itself. The Debian package
# adds what belongs to a system-wide install only: the launcher in the path, the automation
# object's system-wide D-Bus service, the manual page, the Debian changelog and lintian's
# overrides, and the mark that the package manager owns the folder (the updater then leaves new
# versions to it and takes the installed version from it). packaging/StagedPrograms.cmake
# strips, signs and finds the dependencies of the programs as CPack has laid them out.

set(DRAYKO_PACKAGE_MAINTAINER "drayko developers <packages@${DRAYKO_WEB_DOMAIN}>" CACHE STRING
  "Maintainer of the Debian packages (name <address>)")
set(DRAYKO_HOMEPAGE "https://www.${DRAYKO_WEB_DOMAIN}/" CACHE STRING "Home page of the product, for the packages")
set(DRAYKO_SCREENSHOT_URL "${DRAYKO_HOMEPAGE}screenshots/home.png" CACHE STRING
  "Address of the client's screenshot that the AppStream file names")

# The Debian changelog gives the package's version with its Debian revision and the release
# date (for the AppStream release list and, as dpkg-buildpackage does, the time stamps of the
# packages' files).
set(packaging_source ${PROJECT_SOURCE_DIR}/packaging)
set(packaging_build ${CMAKE_BINARY_DIR}/packaging)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${packaging_source}/changelog)
file(STRINGS ${packaging_source}/changelog changelog_lines)
list(GET changelog_lines 0 changelog_head)
if(NOT changelog_head MATCHES "^drayko \\(([^)]+)-([^-)]+)\\) ")
  message(FATAL_ERROR "packaging/changelog: its first line names no version with a Debian revision")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/changelog: its newest entry is ${CMAKE_MATCH_1}, the project is ${PROJECT_VERSION}")
endif()
set(DRAYKO_DEBIAN_REVISION ${CMAKE_MATCH_2})
list(FILTER changelog_lines INCLUDE REGEX "^ -- ")
list(GET changelog_lines 0 changelog_trailer)
string(REGEX REPLACE "^ -- .*>  " "" changelog_date "${changelog_trailer}")
execute_process(COMMAND date -u -d "${changelog_date}" +%s OUTPUT_VARIABLE DRAYKO_RELEASE_EPOCH
  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND date -u -d "@${DRAYKO_RELEASE_EPOCH}" +%F OUTPUT_VARIABLE DRAYKO_RELEASE_DATE
  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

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

# Debian keeps changelogs and manual pages compressed with the time stamp left out.
set(compressed_files)
function(drayko_gzip source output)
  add_custom_command(
    OUTPUT ${output}
    COMMAND sh -c "gzip -9n -c \"$1\" >\"$2\"" sh ${source} ${output}
    DEPENDS ${source}
    VERBATIM)
  set(compressed_files ${compressed_files} ${output} PARENT_SCOPE)
endfunction()
drayko_gzip(${packaging_source}/changelog ${packaging_build}/changelog.Debian.gz)

if(DRAYKO_WITH_CLIENT AND DRAYKO_WITH_UPDATER)
  install(TARGETS drayko.exe update RUNTIME DESTINATION ${DRAYKO_CLIENT_DIR} COMPONENT client)
  install(TARGETS draykowebext LIBRARY DESTINATION ${DRAYKO_CLIENT_DIR} COMPONENT client)
  install(FILES ${packaging_source}/client/drayko.desktop DESTINATION share/applications COMPONENT client)
  configure_file(${packaging_source}/client/drayko.metainfo.xml.in
                 ${packaging_build}/${DRAYKO_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${packaging_build}/${DRAYKO_APP_ID}.metainfo.xml DESTINATION share/metainfo COMPONENT client)
  # The licences of the client and of the page's libraries it carries travel with the per-user
  # archive too.
  configure_file(${packaging_source}/client/copyright.in ${packaging_build}/client/copyright @ONLY)
  install(FILES ${packaging_build}/client/copyright DESTINATION share/doc/drayko COMPONENT client)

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
  drayko_gzip(${packaging_source}/client/drayko.1 ${packaging_build}/client/drayko.1.gz)
  install(FILES ${packaging_build}/client/drayko.1.gz DESTINATION share/man/man1 COMPONENT system)
  install(FILES ${packaging_build}/changelog.Debian.gz DESTINATION share/doc/drayko COMPONENT system)
  install(FILES ${packaging_source}/client/lintian-overrides DESTINATION share/lintian/overrides
          RENAME drayko COMPONENT system)
  # The per-user archive's install command, at the top of the unpacked archive, with the Debian
  # packages of the libraries the programs load, for its check of what a system lacks.
  install(PROGRAMS ${packaging_source}/client/install-for-user DESTINATION . COMPONENT user)
  set(library_packages ${packaging_build}/client/library-packages)
  add_custom_command(
    OUTPUT ${library_packages}
    COMMAND sh -c "sh \"$0\" \"$@\" >${library_packages}" ${packaging_source}/client/library-packages.sh
            $<TARGET_FILE:drayko.exe> $<TARGET_FILE:update> $<TARGET_FILE:draykowebext>
    DEPENDS ${packaging_source}/client/library-packages.sh
            $<TARGET_FILE:drayko.exe> $<TARGET_FILE:update> $<TARGET_FILE:draykowebext>
    VERBATIM)
  add_custom_target(library_packages ALL DEPENDS ${library_packages})
  add_dependencies(library_packages drayko.exe update draykowebext)
  install(FILES ${library_packages} DESTINATION . COMPONENT user)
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
  drayko_gzip(${packaging_source}/server/platform-server.1 ${packaging_build}/server/platform-server.1.gz)
  install(FILES ${packaging_build}/server/platform-server.1.gz DESTINATION share/man/man1 COMPONENT server)
  configure_file(${packaging_source}/server/copyright.in ${packaging_build}/server/copyright @ONLY)
  install(FILES ${packaging_build}/server/copyright ${packaging_build}/changelog.Debian.gz
          DESTINATION share/doc/platform-server COMPONENT server)
  install(FILES ${packaging_source}/server/lintian-overrides DESTINATION share/lintian/overrides
          RENAME platform-server COMPONENT server)
  configure_file(${packaging_source}/server/postinst.in ${packaging_build}/server/postinst @ONLY)
  configure_file(${packaging_source}/server/postrm.in ${packaging_build}/server/postrm @ONLY)
  file(WRITE ${packaging_build}/server/conffiles "${DRAYKO_SERVER_CONFIG}\n")
  list(APPEND CPACK_COMPONENTS_ALL server)
endif()
add_custom_target(compressed_package_files ALL DEPENDS ${compressed_files})

set(CPACK_PACKAGE_NAME drayko)
set(CPACK_PACKAGE_VENDOR drayko)
set(CPACK_PACKAGE_CONTACT ${DRAYKO_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX ${DRAYKO_PACKAGE_PREFIX})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${DRAYKO_DEBIAN_REVISION})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${DRAYKO_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${DRAYKO_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_DRAYKO_PACKAGE_NAME drayko)
set(CPACK_DEBIAN_DRAYKO_PACKAGE_SECTION net)
# The page's style sheet names these fonts first: without a Chinese font every character of the
# page is a box. Names and emoji typed into the page need a colour emoji font.
set(CPACK_DEBIAN_DRAYKO_PACKAGE_DEPENDS "fonts-wqy-microhei | fonts-noto-cjk")
set(CPACK_DEBIAN_DRAYKO_PACKAGE_RECOMMENDS "fonts-noto-color-emoji")
set(CPACK_DEBIAN_DRAYKO_DESCRIPTION "desktop client of the container-haulage platform
Shippers and forwarders look up haulage rates from a port terminal to a
factory, place trucking orders and follow them, and keep their account,
wallet and workmates in 驰港拖车助手. Includes the updater update.exe.")
set(CPACK_DEBIAN_SERVER_PACKAGE_NAME platform-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION net)
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS adduser)
set(CPACK_DEBIAN_SERVER_DESCRIPTION "stand-in platform server of drayko, as a system service
A real stand-in for the container-haulage platform's server, for
development, demos and tests, run by systemd as platform-server.service
under a system user of its own with its data in ${DRAYKO_SERVER_DATA}.")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
  ${packaging_build}/server/postinst ${packaging_source}/server/prerm ${packaging_build}/server/postrm
  ${packaging_build}/server/conffiles)
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# What packaging/StagedPrograms.cmake needs at packaging time. The signing settings are those of
# the target sign-programs; `cpack -D CPACK_DRAYKO_SIGNING_KEY=…` can name others for one run.
set(CPACK_PRE_BUILD_SCRIPTS ${packaging_source}/StagedPrograms.cmake)
set(CPACK_DRAYKO_STRIP ${CMAKE_STRIP})
set(CPACK_DRAYKO_SIGN_SCRIPT ${PROJECT_SOURCE_DIR}/scripts/sign-programs.sh)
set(CPACK_DRAYKO_SIGNING_KEY ${DRAYKO_SIGNING_KEY})
set(CPACK_DRAYKO_SIGNING_CERT ${DRAYKO_SIGNING_CERT})
set(CPACK_DRAYKO_SIGNING_CHAIN ${DRAYKO_SIGNING_CHAIN})
set(CPACK_DRAYKO_SIGNING_PASS ${DRAYKO_SIGNING_PASS})
set(CPACK_DRAYKO_RELEASE_EPOCH ${DRAYKO_RELEASE_EPOCH})
set(CPACK_PROJECT_CONFIG_FILE ${packaging_source}/CPackProject.cmake)
include(CPack)
cpack_add_component_group(drayko)
cpack_add_component(client GROUP drayko)
cpack_add_component(system GROUP drayko)
cpack_add_component(server)
