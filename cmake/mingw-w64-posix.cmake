# Cross build for 64-bit Windows with MinGW-w64 (posix threads), tests run
# under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# Only the MinGW sysroot is searched for headers, libraries and packages.
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained .exe: libstdc++, libgcc and winpthread linked in, so
# Wine needs no MinGW DLLs next to it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tools/wine-run.sh)

# Asio and {fmt} are header-only and platform-neutral; the cross compiler
# gets them through a folder that holds nothing but links to them, so it
# never sees the rest of the host's /usr/include.
set(_deps_include ${CMAKE_BINARY_DIR}/deps-include)
foreach(_dep asio asio.hpp fmt)
  if(NOT EXISTS ${_deps_include}/${_dep})
    file(MAKE_DIRECTORY ${_deps_include})
    file(CREATE_LINK /usr/include/${_dep} ${_deps_include}/${_dep} SYMBOLIC)
  endif()
endforeach()
set(ASIO_INCLUDE_DIR ${_deps_include} CACHE PATH "Asio headers for the cross build")
set(FMT_INCLUDE_DIR ${_deps_include} CACHE PATH "{fmt} headers for the cross build")
