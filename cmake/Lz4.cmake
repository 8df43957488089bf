# liblz4, which packs LZ4 blocks for --compress lz4 (the device's decoder is our own), as
# the INTERFACE target velmora_lz4: on Windows (and for the web) the static library scripts/build-windows
# makes; on Linux its static archive when the codecs are static (the converter is then one
# static executable), else the shared library found by pkg-config.
add_library(velmora_lz4 INTERFACE)
if(WIN32 OR EMSCRIPTEN)
  find_library(LZ4_LIBRARY NAMES lz4 REQUIRED)
  find_path(LZ4_INCLUDE_DIR lz4hc.h REQUIRED)
  target_link_libraries(velmora_lz4 INTERFACE ${LZ4_LIBRARY})
  target_include_directories(velmora_lz4 INTERFACE ${LZ4_INCLUDE_DIR})
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(LZ4 REQUIRED IMPORTED_TARGET liblz4)
  if(VELMORA_CODECS_STATIC)
    find_library(VELMORA_LZ4_ARCHIVE NAMES liblz4.a HINTS ${LZ4_LIBRARY_DIRS} REQUIRED)
    target_include_directories(velmora_lz4 INTERFACE ${LZ4_INCLUDE_DIRS})
    target_link_libraries(velmora_lz4 INTERFACE "${VELMORA_LZ4_ARCHIVE}")
  else()
    target_link_libraries(velmora_lz4 INTERFACE PkgConfig::LZ4)
  endif()
endif()
