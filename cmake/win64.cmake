# 64-bit Windows (g++-mingw-w64-x86-64-posix, Wine with wine64): plug-ins
# <name>.mexw64. `make check-win64` builds build/win64 with it.
set(PIXGRAPH_MINGW x86_64-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(PIXGRAPH_PLATFORM win64 CACHE STRING "" FORCE)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
