# Toolchain for building the Windows x86-64 programs on Debian with MinGW-w64 (package
# g++-mingw-w64-x86-64-posix: the posix thread model, which std::mutex needs), tests run under Wine.
#   cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(OVIX_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${OVIX_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${OVIX_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${OVIX_MINGW_TRIPLET}-windres)

# Libraries and packages come from the MinGW sysroot only, never from the build machine's /usr.
# The header-only libraries the project uses (nlohmann-json, CLI11) are Debian's, reached through a
# small staged root of links to just their headers and CMake package files: putting /usr/include on
# the cross compiler's path would let glibc's headers shadow MinGW's.
set(OVIX_HOST_HEADER_ROOT ${CMAKE_BINARY_DIR}/host-headers)
foreach(link IN ITEMS include/nlohmann include/CLI share/cmake/nlohmann_json share/cmake/CLI11)
  if(EXISTS /usr/${link} AND NOT EXISTS ${OVIX_HOST_HEADER_ROOT}/usr/${link})
    get_filename_component(parent ${OVIX_HOST_HEADER_ROOT}/usr/${link} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK /usr/${link} ${OVIX_HOST_HEADER_ROOT}/usr/${link} SYMBOLIC)
  endif()
endforeach()
set(CMAKE_FIND_ROOT_PATH /usr/${OVIX_MINGW_TRIPLET} ${OVIX_HOST_HEADER_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained .exe: the C++ runtime, libgcc and winpthread linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Wine shows the build machine's root folder as drive Z:, so the build's own absolute paths that
# the programs are given (sample drives, test fixtures) carry that drive, whatever the current
# drive of the program is.
set(OVIX_EMULATOR_ROOT "Z:")

# Test programs run under Wine, in a prefix of the build folder's own (created on first use), with
# Wine's debug chatter off. Set OVIX_WINE to use another Wine.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(OVIX_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
  if(OVIX_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR
        /usr/bin/env WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix WINEDEBUG=-all
        WINEDLLOVERRIDES=mscoree,mshtml= ${OVIX_WINE})
  endif()
endif()
