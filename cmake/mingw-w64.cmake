# Cross build for 64-bit Windows with Debian's MinGW-w64 (posix thread model), linked
# statically so an exe imports only system DLLs; CTest runs the tests under Wine.
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
#         -DVELMORA_WINDOWS_DEPS=/path/to/static/codecs
#
# VELMORA_WINDOWS_DEPS is the install prefix of the static libraries scripts/build-windows
# builds from Debian's source packages (include/, lib/); it is searched before MinGW's own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VELMORA_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VELMORA_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELMORA_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VELMORA_MINGW_TRIPLE}-windres)
set(CMAKE_ASM_NASM_COMPILER nasm)

set(CMAKE_FIND_ROOT_PATH ${VELMORA_WINDOWS_DEPS} /usr/${VELMORA_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# try_compile projects read this file again and need the same search roots.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VELMORA_WINDOWS_DEPS)

# MinGW ships zlib as both libz.dll.a and libz.a: take the static one.
set(ZLIB_USE_STATIC_LIBS ON)
# The C and C++ runtimes and winpthread go into the exe, not beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Wine, with one more try for a process that Wine ends at its start without a word.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
