# 32-bit Windows (g++-mingw-w64-i686-posix, Wine with wine32): plug-ins
# <name>.mexw32. `make check-win32` builds build/win32 with it.
set(PIXGRAPH_MINGW i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(PIXGRAPH_PLATFORM win32 CACHE STRING "" FORCE)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
