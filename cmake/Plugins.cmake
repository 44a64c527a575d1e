# The own MEX host (libmexhost) and every plug-in of plugins.txt built against
# it as MATLAB loads one: <tree>/host/<name><suffix>, and the same plug-in
# single-threaded in <tree>/host/serial for the tests and benchmarks that set
# the two side by side. add_host_plugin() serves the test and benchmark
# plug-ins too. Sets PIXGRAPH_PLUGINS (the names, in the file's order),
# PIXGRAPH_SERIAL_PLUGINS, PIXGRAPH_SERIAL_DIR and PIXGRAPH_MEX_SUFFIX.

# PIXGRAPH_MATLAB_THREADS: the plug-ins as MATLAB's own mex compiles them (it
# defines MATLAB_MEX_FILE), against the own host, so that the branches written
# for MATLAB alone, such as asking maxNumCompThreads for the thread count, are
# built and tested.

# ---- the C++ runtime on Windows ----
# A plug-in must need nothing beside the host, so the C++ runtime is linked
# into every DLL and program. 64-bit Windows unwinds through the system's
# tables, so the host's error exit (an exception thrown in libmexhost.dll
# through the plug-in's frames) crosses modules that each carry their own
# runtime. 32-bit MinGW unwinds with DWARF tables that each copy of libgcc
# keeps to itself, so there the unwinder stays the one shared libgcc DLL,
# copied beside the host with the POSIX threads DLL it needs.
if(WIN32)
  # windows.h without its min and max macros, which would rewrite std::min and std::max.
  add_compile_definitions(NOMINMAX)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(PIXGRAPH_MEX_SUFFIX ".mexw64")
    add_link_options(-static)
  else()
    set(PIXGRAPH_MEX_SUFFIX ".mexw32")
    add_link_options(-static-libstdc++ -shared-libgcc)
    foreach(dll libgcc_s_dw2-1.dll libwinpthread-1.dll)
      execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
        OUTPUT_VARIABLE dll_path OUTPUT_STRIP_TRAILING_WHITESPACE)
      file(COPY ${dll_path} DESTINATION ${CMAKE_BINARY_DIR})
    endforeach()
  endif()
else()
  set(PIXGRAPH_MEX_SUFFIX ".so")
endif()

# ---- the own host ----
add_library(mexhost SHARED host/array.cpp host/call.cpp host/builders.cpp)
# mex.h takes its attributes from include/compiler.h.
target_include_directories(mexhost PUBLIC ${CMAKE_SOURCE_DIR}/host/include ${CMAKE_SOURCE_DIR}/include)
target_link_libraries(mexhost PRIVATE ${CMAKE_DL_LIBS})
# On Windows the DLL (a runtime file) sits beside the test program, where the
# system looks for it.
set_target_properties(mexhost PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
if(WIN32)
  # Symbol versions are ELF's: the DLL exports its C interface and test API by
  # name, and not the runtime linked into it, whose unwinder would then clash
  # with each plug-in's own.
  target_link_options(mexhost PRIVATE -Wl,--export-all-symbols
    -Wl,--exclude-libs=libgcc.a:libgcc_eh.a:libstdc++.a:libwinpthread.a:libpthread.a)
else()
  target_link_options(mexhost PRIVATE "-Wl,--version-script=${CMAKE_SOURCE_DIR}/host/mexhost.map")
  set_target_properties(mexhost PROPERTIES LINK_DEPENDS ${CMAKE_SOURCE_DIR}/host/mexhost.map)
endif()

# A plug-in built against the own host as MATLAB loads one, into
# <tree>/host/<name><suffix>: on Linux <name>.so exporting only mexFunction
# and mexVersion (symbol version MEX), on Windows <name>.mexw32 or
# <name>.mexw64 exporting only mexFunction (the one dllexport of mex.h).
function(add_host_plugin name)
  add_library(${name} MODULE ${ARGN} ${CMAKE_SOURCE_DIR}/host/plugin_version.cpp)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/include ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE mexhost Threads::Threads)
  if(PIXGRAPH_SINGLE_THREAD)
    target_compile_definitions(${name} PRIVATE PIXGRAPH_SINGLE_THREAD)
  endif()
  if(PIXGRAPH_MATLAB_THREADS)
    target_compile_definitions(${name} PRIVATE MATLAB_MEX_FILE)
  endif()
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ${PIXGRAPH_MEX_SUFFIX}
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/host)
  if(NOT WIN32)
    target_compile_options(${name} PRIVATE -fvisibility=hidden -ffunction-sections -fdata-sections)
    target_link_options(${name} PRIVATE
      "-Wl,--version-script=${CMAKE_SOURCE_DIR}/host/plugin.map" -Wl,--no-undefined -Wl,--gc-sections)
    set_target_properties(${name} PROPERTIES LINK_DEPENDS ${CMAKE_SOURCE_DIR}/host/plugin.map)
  endif()
  # clang links the ThreadSanitizer runtime into the executable only, which
  # the plug-in then resolves when it is loaded.
  if(PIXGRAPH_TSAN)
    target_link_options(${name} PRIVATE -Wl,-z,undefs)
  endif()
endfunction()

# ---- plug-ins ----
file(STRINGS ${CMAKE_SOURCE_DIR}/plugins.txt PLUGIN_LINES REGEX "^[a-z_0-9]+:")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/plugins.txt)
set(PIXGRAPH_PLUGINS "")
set(PIXGRAPH_SERIAL_PLUGINS "")
set(PIXGRAPH_SERIAL_DIR ${CMAKE_BINARY_DIR}/host/serial)
if(PIXGRAPH_SINGLE_THREAD)
  set(PIXGRAPH_SERIAL_DIR ${CMAKE_BINARY_DIR}/host)
endif()
# The serial twins are for the unit tests and benchmarks; the fuzz tree has neither.
set(PIXGRAPH_SERIAL_TWINS ON)
if(PIXGRAPH_SINGLE_THREAD OR PIXGRAPH_FUZZ)
  set(PIXGRAPH_SERIAL_TWINS OFF)
endif()

# Each plug-in's sources as repository paths (PIXGRAPH_SOURCES_<name>), for
# the Octave builds.
foreach(line IN LISTS PLUGIN_LINES)
  string(REGEX REPLACE "^([a-z_0-9]+):.*$" "\\1" name "${line}")
  string(REGEX REPLACE "^[a-z_0-9]+:[ \t]*" "" srcs "${line}")
  separate_arguments(srcs UNIX_COMMAND "${srcs}")
  list(APPEND PIXGRAPH_PLUGINS ${name})
  set(PIXGRAPH_SOURCES_${name} ${srcs})

  set(abs_srcs "")
  foreach(s IN LISTS srcs)
    list(APPEND abs_srcs ${CMAKE_SOURCE_DIR}/${s})
  endforeach()

  add_host_plugin(${name} ${abs_srcs})
  if(PIXGRAPH_SERIAL_TWINS)
    add_host_plugin(${name}_serial ${abs_srcs})
    target_compile_definitions(${name}_serial PRIVATE PIXGRAPH_SINGLE_THREAD)
    set_target_properties(${name}_serial PROPERTIES OUTPUT_NAME ${name}
      LIBRARY_OUTPUT_DIRECTORY ${PIXGRAPH_SERIAL_DIR})
    list(APPEND PIXGRAPH_SERIAL_PLUGINS ${name}_serial)
  endif()
endforeach()
