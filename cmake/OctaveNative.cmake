# The Octave-native build: every plug-in of plugins.txt as an oct-file,
# <tree>/octave-native/<name>.oct beside its help file, its gateway run by
# host/octave_native on Octave's own arrays, so that what it returns is
# handed to Octave without the zero-fill and copy of Octave's MEX interface
# (build/octave, the .mex files). The same sources and flags as every other
# target of the tree (the sanitized tree's sanitizers too), against
# host/octave_native/mex.h in place of a host's. Included by Octave.cmake
# where it builds the .mex files; sets OCTAVE_NATIVE_OUT.
execute_process(COMMAND ${MKOCTFILE} -p INCFLAGS OUTPUT_VARIABLE native_incflags
                OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${MKOCTFILE} -p OCTLIBDIR OUTPUT_VARIABLE native_libdir
                OUTPUT_STRIP_TRAILING_WHITESPACE)
separate_arguments(native_incflags UNIX_COMMAND "${native_incflags}")
set(native_octave_includes "")
foreach(flag IN LISTS native_incflags)
  if(flag MATCHES "^-I(.+)$")
    list(APPEND native_octave_includes ${CMAKE_MATCH_1})
  endif()
endforeach()
find_library(OCTINTERP_LIBRARY octinterp PATHS ${native_libdir} NO_DEFAULT_PATH)
find_library(OCTAVE_LIBRARY octave PATHS ${native_libdir} NO_DEFAULT_PATH)
if(NOT (OCTINTERP_LIBRARY AND OCTAVE_LIBRARY))
  message(FATAL_ERROR "liboctinterp or liboctave not found in ${native_libdir}")
endif()

set(OCTAVE_NATIVE_OUT ${CMAKE_BINARY_DIR}/octave-native)
# Octave's headers as system headers: their warnings are not ours.
add_library(octave_native_host STATIC ${CMAKE_SOURCE_DIR}/host/octave_native/native_host.cpp)
target_include_directories(octave_native_host PUBLIC ${CMAKE_SOURCE_DIR}/host/octave_native
                           ${CMAKE_SOURCE_DIR}/include)
target_include_directories(octave_native_host SYSTEM PUBLIC ${native_octave_includes})
target_link_libraries(octave_native_host PUBLIC ${OCTINTERP_LIBRARY} ${OCTAVE_LIBRARY}
                      Threads::Threads)
if(PIXGRAPH_SINGLE_THREAD)
  target_compile_definitions(octave_native_host PUBLIC PIXGRAPH_SINGLE_THREAD)
endif()

set(native_outputs "")
foreach(name IN LISTS PIXGRAPH_PLUGINS)
  set(abs_srcs "")
  foreach(s IN LISTS PIXGRAPH_SOURCES_${name})
    list(APPEND abs_srcs ${CMAKE_SOURCE_DIR}/${s})
  endforeach()
  set(target ${name}_octave_native)
  add_library(${target} MODULE ${abs_srcs} ${CMAKE_SOURCE_DIR}/host/octave_native/native_entry.cpp)
  # host/octave_native first, so that its mex.h is the one a gateway includes
  target_include_directories(${target} BEFORE PRIVATE ${CMAKE_SOURCE_DIR}/host/octave_native
                             ${CMAKE_SOURCE_DIR}/include ${CMAKE_SOURCE_DIR})
  target_compile_definitions(${target} PRIVATE PIXGRAPH_NATIVE_NAME=${name})
  target_link_libraries(${target} PRIVATE octave_native_host)
  # Octave finds the function by its installer, G<name>; nothing else is
  # exported, so that the calls inside bind to this file's own.
  set(map ${CMAKE_BINARY_DIR}/octave-native-maps/${name}.map)
  file(WRITE ${map} "{\n  global:\n    G${name};\n  local:\n    *;\n};\n")
  target_link_options(${target} PRIVATE "-Wl,--version-script=${map}" -Wl,-Bsymbolic)
  set_target_properties(${target} PROPERTIES PREFIX "" SUFFIX ".oct" OUTPUT_NAME ${name}
    LIBRARY_OUTPUT_DIRECTORY ${OCTAVE_NATIVE_OUT} LINK_DEPENDS ${map})
  list(APPEND native_outputs ${target})
  # the help text beside it, copied again whenever it changes
  set(help_src ${CMAKE_SOURCE_DIR}/matlab/${name}.m)
  if(EXISTS ${help_src})
    add_custom_command(OUTPUT ${OCTAVE_NATIVE_OUT}/${name}.m
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${help_src} ${OCTAVE_NATIVE_OUT}/${name}.m
      DEPENDS ${help_src} ${target})
    list(APPEND native_outputs ${OCTAVE_NATIVE_OUT}/${name}.m)
  endif()
endforeach()
add_custom_target(octave_native ALL DEPENDS ${native_outputs})
