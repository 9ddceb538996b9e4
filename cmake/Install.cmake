# Installs Tallywren as a desktop program (the command, a menu entry, its
# icon, a manual page and the metadata of software centres) and packs the
# same files as a .deb.
include(GNUInstallDirs)

string(REGEX REPLACE "#.*$" "" default_homepage "${TALLYWREN_INSTRUCTIONS_URL}")
set(TALLYWREN_HOMEPAGE "${default_homepage}" CACHE STRING "Home page named in the package; it serves screenshot.png")
set(TALLYWREN_MAINTAINER "Tallywren developers <maintainers@tallywren.example>" CACHE STRING
    "Maintainer named in the package")
string(REGEX REPLACE "/$" "" homepage_folder "${TALLYWREN_HOMEPAGE}")
set(TALLYWREN_SCREENSHOT_URL "${homepage_folder}/screenshot.png")

# Software centres find the menu entry by the AppStream id, a reversed domain
# name, so the entry carries that name too.
set(TALLYWREN_APP_ID example.tallywren.tallywren)

# The day of this release, as AppStream and Debian's changelog each write it:
# a new release changes both lines together.
set(TALLYWREN_RELEASE_DATE 2026-12-16)
set(TALLYWREN_RELEASE_TIME "Wed, 16 Dec 2026 09:00:00 +0000")

# Debian wants the manual page and the changelog compressed; without the
# file name and time in the header, the same text always gives the same bytes.
function(tallywren_gzip file)
  execute_process(COMMAND gzip -9nc ${file} OUTPUT_FILE ${file}.gz COMMAND_ERROR_IS_FATAL ANY)
endfunction()

set(dist ${CMAKE_BINARY_DIR}/dist)
configure_file(${CMAKE_SOURCE_DIR}/doc/tallywren.1.in ${CMAKE_BINARY_DIR}/doc/tallywren.1 @ONLY)
tallywren_gzip(${CMAKE_BINARY_DIR}/doc/tallywren.1)
configure_file(${CMAKE_SOURCE_DIR}/dist/changelog.in ${dist}/changelog @ONLY)
tallywren_gzip(${dist}/changelog)
configure_file(${CMAKE_SOURCE_DIR}/dist/copyright.in ${dist}/copyright @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/dist/tallywren.metainfo.xml.in ${dist}/${TALLYWREN_APP_ID}.metainfo.xml @ONLY)

install(TARGETS tallywren RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped program loses the compilers' version notes too, as in Debian's
# own packages.
if(CMAKE_OBJCOPY)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/tallywren\"
                      COMMAND_ERROR_IS_FATAL ANY)
    endif()")
endif()
install(FILES ${CMAKE_SOURCE_DIR}/dist/tallywren.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        RENAME ${TALLYWREN_APP_ID}.desktop)
install(FILES ${dist}/${TALLYWREN_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/src/web/assets/tallywren.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
install(FILES ${CMAKE_BINARY_DIR}/doc/tallywren.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${dist}/copyright ${dist}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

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
# Read by PackageTools.cmake, which dates the package by the last commit.
set(CPACK_TALLYWREN_SOURCE_DIR "${CMAKE_SOURCE_DIR}")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/PackageTools.cmake)

include(CPack)
