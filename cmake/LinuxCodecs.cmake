# The codec libraries on Linux, as the INTERFACE targets velmora_codecs (libjpeg, OpenJPEG,
# libspng, giflib, libwebp, libtiff, zlib) and velmora_spng. Where Debian's static archives are installed and
# libspng's source is at hand (Debian ships libspng without a static archive;
# scripts/install-deps fetches its source into deps/src), they are linked statically, and
# the converter can be one static executable: a small picture's whole conversion takes a
# few milliseconds, and loading and relocating shared libraries would take a third of
# them. Otherwise the shared libraries are used. Sets VELMORA_CODECS_STATIC.
option(VELMORA_STATIC_CODECS "Link the codecs from their static archives where they are installed" ON)
set(VELMORA_SPNG_SOURCE "" CACHE PATH "libspng's source folder, holding spng/spng.c (empty: deps/src/libspng-*)")

# OpenJPEG through pkg-config: Debian's CMake package for it names programs that its
# library package does not install, and CMake warns about each one.
find_package(PkgConfig REQUIRED)
pkg_check_modules(OPENJPEG REQUIRED IMPORTED_TARGET libopenjp2)

set(VELMORA_CODECS_STATIC OFF)
if(VELMORA_STATIC_CODECS)
  set(spng_folder "${VELMORA_SPNG_SOURCE}")
  if(NOT spng_folder)
    file(GLOB spng_sources "${PROJECT_SOURCE_DIR}/deps/src/libspng-*/spng/spng.c")
    if(spng_sources)
      list(GET spng_sources 0 spng_source)
      cmake_path(GET spng_source PARENT_PATH spng_folder)
      cmake_path(GET spng_folder PARENT_PATH spng_folder)
    endif()
  endif()
  find_library(VELMORA_JPEG_ARCHIVE NAMES libjpeg.a)
  find_library(VELMORA_ZLIB_ARCHIVE NAMES libz.a)
  find_library(VELMORA_GIF_ARCHIVE NAMES libgif.a)
  find_library(VELMORA_WEBP_ARCHIVE NAMES libwebp.a)
  find_library(VELMORA_OPENJPEG_ARCHIVE NAMES libopenjp2.a HINTS ${OPENJPEG_LIBRARY_DIRS})
  # Debian's libtiff, with the codecs it was built with.
  find_library(VELMORA_TIFF_ARCHIVE NAMES libtiff.a)
  set(VELMORA_TIFF_DEPENDENCY_ARCHIVES)
  set(tiff_dependencies_found ON)
  foreach(dependency zstd lzma Lerc jbig deflate)
    find_library(VELMORA_${dependency}_ARCHIVE NAMES lib${dependency}.a)
    if(VELMORA_${dependency}_ARCHIVE)
      list(APPEND VELMORA_TIFF_DEPENDENCY_ARCHIVES "${VELMORA_${dependency}_ARCHIVE}")
    else()
      set(tiff_dependencies_found OFF)
    endif()
  endforeach()
  if(spng_folder AND EXISTS "${spng_folder}/spng/spng.c" AND VELMORA_JPEG_ARCHIVE AND VELMORA_ZLIB_ARCHIVE
     AND VELMORA_OPENJPEG_ARCHIVE AND VELMORA_GIF_ARCHIVE AND VELMORA_WEBP_ARCHIVE AND VELMORA_TIFF_ARCHIVE
     AND tiff_dependencies_found)
    set(VELMORA_CODECS_STATIC ON)
  else()
    message(STATUS "Codecs: shared libraries (static ones need libspng's source, from scripts/install-deps)")
  endif()
endif()

add_library(velmora_spng INTERFACE)
add_library(velmora_codecs INTERFACE)
if(VELMORA_CODECS_STATIC)
  message(STATUS "Codecs: static archives, libspng built from ${spng_folder}")
  add_library(spng_from_source STATIC "${spng_folder}/spng/spng.c")
  target_include_directories(spng_from_source SYSTEM PUBLIC "${spng_folder}/spng")
  target_compile_definitions(spng_from_source PUBLIC SPNG_STATIC)
  # Not our code: its warnings are for its own maintainers.
  target_compile_options(spng_from_source PRIVATE -w)
  target_link_libraries(spng_from_source PUBLIC "${VELMORA_ZLIB_ARCHIVE}")
  target_link_libraries(velmora_spng INTERFACE spng_from_source)
  target_include_directories(velmora_codecs INTERFACE ${JPEG_INCLUDE_DIRS})
  target_link_libraries(velmora_codecs INTERFACE "${VELMORA_TIFF_ARCHIVE}" ${VELMORA_TIFF_DEPENDENCY_ARCHIVES}
                        "${VELMORA_JPEG_ARCHIVE}" "${VELMORA_OPENJPEG_ARCHIVE}" velmora_spng
                        "${VELMORA_GIF_ARCHIVE}" "${VELMORA_WEBP_ARCHIVE}" "${VELMORA_ZLIB_ARCHIVE}" m)
else()
  pkg_check_modules(SPNG REQUIRED IMPORTED_TARGET spng)
  pkg_check_modules(WEBP REQUIRED IMPORTED_TARGET libwebp)
  pkg_check_modules(TIFF REQUIRED IMPORTED_TARGET libtiff-4)
  find_library(VELMORA_GIF_LIBRARY NAMES gif REQUIRED)
  target_link_libraries(velmora_spng INTERFACE PkgConfig::SPNG)
  target_link_libraries(velmora_codecs INTERFACE JPEG::JPEG PkgConfig::OPENJPEG velmora_spng "${VELMORA_GIF_LIBRARY}" PkgConfig::WEBP
                        PkgConfig::TIFF ZLIB::ZLIB)
endif()
target_compile_definitions(velmora_codecs INTERFACE VELMORA_HAVE_TIFF)
