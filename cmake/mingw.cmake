# What the two Windows toolchain files share: Windows cross-built with the
# MinGW-w64 compilers of PIXGRAPH_MINGW (the target triplet), POSIX thread
# model because GoogleTest needs std::mutex, which GCC 12 has only there;
# libraries and headers from the MinGW tree alone; tests run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${PIXGRAPH_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PIXGRAPH_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${PIXGRAPH_MINGW}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${PIXGRAPH_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
