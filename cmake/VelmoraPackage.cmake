# `cpack -G DEB` in a build folder: a Debian package of everything `cmake --install` puts
# in place (both programs, the desktop entry, the icon, the man pages, the completion),
# declaring the shared libraries it needs as found by dpkg-shlibdeps (from dpkg-dev), with
# Velmora's licence and those of the libraries linked in (cmake/Licences.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/Licences.cmake)
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VENDOR "Velmora")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "Turns a picture file (BMP, XPM, PNG, PBM/PGM/PPM, ICO, CUR, ICNS, JPEG) into a raw\n"
    "240 x 220 RGB565 frame for a small display device: a window program, velmora, and\n"
    "a command-line converter, velmora-convert.")
set(CPACK_PACKAGE_CONTACT "Velmora developers <velmora@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
find_program(VELMORA_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(VELMORA_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  message(STATUS "dpkg-shlibdeps not found (package dpkg-dev): a Debian package would not list its libraries")
endif()
include(CPack)
