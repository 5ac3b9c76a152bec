# What `cmake --install` lays out beside the two programs (installed by
# src/app) and the data files (installed by the top level), and the Debian
# package `cpack -G DEB` makes of it. The simulators, the stand-in libraries
# and the tests have no install rules: an install never carries them.
if(LUMEN_CORE_ONLY)
  return()
endif()
include(GNUInstallDirs)

if(UNIX AND NOT APPLE)
  # Desktop entry and icon, where desktops look for them.
  install(FILES ${CMAKE_SOURCE_DIR}/data/desktop/lumencerto.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  foreach(_size 48 128 256)
    install(FILES ${CMAKE_SOURCE_DIR}/data/desktop/lumencerto-${_size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps
            RENAME lumencerto.png)
  endforeach()

  # Manual pages, compressed as Debian keeps them: the command-line program's
  # page is written from its own help, so it lists what the program has.
  if(NOT CMAKE_CROSSCOMPILING)
    set(_man ${CMAKE_BINARY_DIR}/man)
    configure_file(${CMAKE_SOURCE_DIR}/data/man/lumencerto.1.in ${_man}/source/lumencerto.1 @ONLY)
    add_custom_command(
      OUTPUT ${_man}/lumencerto-cli.1.gz ${_man}/lumencerto.1.gz
      COMMAND sh ${CMAKE_SOURCE_DIR}/cmake/manpage.sh $<TARGET_FILE:lumencerto-cli> ${PROJECT_VERSION}
              ${_man}/lumencerto-cli.1
      COMMAND gzip -9nf ${_man}/lumencerto-cli.1
      COMMAND ${CMAKE_COMMAND} -E copy ${_man}/source/lumencerto.1 ${_man}/lumencerto.1
      COMMAND gzip -9nf ${_man}/lumencerto.1
      DEPENDS lumencerto-cli ${CMAKE_SOURCE_DIR}/cmake/manpage.sh ${_man}/source/lumencerto.1
      COMMENT "Writing the manual pages"
      VERBATIM)
    add_custom_target(lumen_manpages ALL DEPENDS ${_man}/lumencerto-cli.1.gz ${_man}/lumencerto.1.gz)
    install(FILES ${_man}/lumencerto-cli.1.gz ${_man}/lumencerto.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endif()

# cpack -G DEB: a package apt installs with its dependencies and removes cleanly.
set(CPACK_PACKAGE_NAME lumencerto)
set(CPACK_PACKAGE_VENDOR "LumenCerto")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "collects and converts the punch records of Tarko time clocks")
set(LUMEN_PACKAGE_MAINTAINER "LumenCerto developers" CACHE STRING "Maintainer named in the packages")
set(CPACK_PACKAGE_CONTACT "${LUMEN_PACKAGE_MAINTAINER}")
set(CPACK_STRIP_FILES ON)
if(UNIX AND NOT APPLE)
  set(CPACK_GENERATOR DEB)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The package's long description; CPack puts the summary above it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "LumenCerto collects the punch records of Tarko time clocks (parallel-port
cartridges, USB memory cartridges, serial clocks), keeps a raw copy of every
block it collects, and writes each valid record as one line of a fixed-column
text file whose layout the customer defines. It holds the desktop program
lumencerto and the command-line program lumencerto-cli.")
# The packages of the libraries the programs link, found by dpkg-shlibdeps
# (dpkg-dev). Qt's X11 and offscreen platform plug-ins, loaded at run time,
# come with libqt6gui6, one of them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
