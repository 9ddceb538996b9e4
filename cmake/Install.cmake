# Installs Tallywren as a desktop program (the command, a menu entry, its
# icon and a manual page) and packs the same files as a .deb.
include(GNUInstallDirs)

configure_file(${CMAKE_SOURCE_DIR}/doc/tallywren.1.in ${CMAKE_BINARY_DIR}/doc/tallywren.1 @ONLY)

install(TARGETS tallywren RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/dist/tallywren.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/src/web/assets/tallywren.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
install(FILES ${CMAKE_BINARY_DIR}/doc/tallywren.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

string(REGEX REPLACE "#.*$" "" default_homepage "${TALLYWREN_INSTRUCTIONS_URL}")
set(TALLYWREN_HOMEPAGE "${default_homepage}" CACHE STRING "Home page named in the package")
set(TALLYWREN_MAINTAINER "Tallywren developers <maintainers@tallywren.example>" CACHE STRING
    "Maintainer named in the package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tallywren)
set(CPACK_PACKAGE_VENDOR Tallywren)
set(CPACK_PACKAGE_CONTACT "${TALLYWREN_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "check-in, commit, break and checkout reminders for students")
set(CPACK_PACKAGE_DESCRIPTION
    "Tallywren runs quietly in the background and reminds a student to do the
school's attendance check-in, to commit or push and take a break while working
in Visual Studio Code, and to check out near the end of the school day. Its
interface is one local web page, opened in the normal browser.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TALLYWREN_HOMEPAGE}")
# The program opens the page and every link through xdg-open; notifications
# and the focus query are extras it does without.
set(CPACK_DEBIAN_PACKAGE_DEPENDS xdg-utils)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS libnotify-bin)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS xdotool)
# dpkg-shlibdeps adds the shared libraries the binary links, with their
# versions, whichever way it was linked.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/PackageTools.cmake)

include(CPack)
