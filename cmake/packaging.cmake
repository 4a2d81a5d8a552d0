# What `cmake --install` puts where, and the Debian package `cpack -G DEB` makes of it.
include(GNUInstallDirs)

install(TARGETS aqx RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")

# setup is no command for the PATH: an author copies it onto the distribution medium
# beside a Setup.ini, where it finds everything else (its resources are built in).
set(AQX_SETUP_INSTALL_DIR "${CMAKE_INSTALL_LIBEXECDIR}/aqx")
install(TARGETS setup RUNTIME DESTINATION "${AQX_SETUP_INSTALL_DIR}")
# It ships on every medium, so its size counts: stripped even when the install is not
# asked to strip.
if(CMAKE_STRIP)
  install(CODE "
    set(aqx_setup \"${AQX_SETUP_INSTALL_DIR}/setup\")
    if(NOT IS_ABSOLUTE \"\${aqx_setup}\")
      set(aqx_setup \"\${CMAKE_INSTALL_PREFIX}/\${aqx_setup}\")
    endif()
    message(STATUS \"Stripping: \$ENV{DESTDIR}\${aqx_setup}\")
    execute_process(COMMAND \"${CMAKE_STRIP}\" \"\$ENV{DESTDIR}\${aqx_setup}\"
                    COMMAND_ERROR_IS_FATAL ANY)
  ")
endif()

# The pages carry the project's version in their title line.
foreach(page aqx.1 setup.1)
  configure_file(man/${page} "${PROJECT_BINARY_DIR}/man/${page}" @ONLY)
  install(FILES "${PROJECT_BINARY_DIR}/man/${page}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
endforeach()
install(FILES README.md DESTINATION "${CMAKE_INSTALL_DOCDIR}")

set(AQX_PACKAGE_CONTACT "aqx maintainers <maintainers@aqx.invalid>" CACHE STRING
    "Maintainer named in the Debian package")
set(CPACK_PACKAGE_NAME aqx)
set(CPACK_PACKAGE_CONTACT "${AQX_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "self-contained setup program and its authoring tool")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "setup installs an application from a distribution folder described by
one plain text file, Setup.ini: welcome, license and destination
dialogs, the files copied from a tree or unpacked from archives as one
transaction that is rolled back on failure, and the post-install
actions. It can also run unattended.
.
aqx checks setup scripts, compresses them, renders images as the
installer loads them, and builds, lists, tests and extracts the
installer's archives. The installer is kept in /usr/libexec/aqx, to be
copied beside a Setup.ini.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Depends from the shared libraries the binaries use (dpkg-shlibdeps, from dpkg-dev).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The interface fonts resolve to Liberation Sans when it is there; a Windows program named
# by a script's "Run" starts through wine.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation2")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "wine")
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/compress-man-pages.cmake")
include(CPack)
