# The Octave builds of every plug-in, made by mkoctfile itself with the flags
# of octave_flags.txt (which matlab/pixgraph_build.m reads too), and their
# tests. The plain tree builds <tree>/octave/<name>.mex beside each help file
# and runs the Octave suite, the quality of the examples, the build and setup
# scripts, the help examples, the package and segment_folder; a
# PIXGRAPH_SANITIZE tree builds the sanitized twins
# (AddressSanitizer, UBSan) into <tree>/octave and runs the suite on them.
# The other trees have no Octave builds.
find_program(MKOCTFILE mkoctfile)
find_program(OCTAVE_CLI octave-cli)
option(PIXGRAPH_REQUIRE_OCTAVE "Fail when Octave's mkoctfile is missing (make check)" OFF)
if(PIXGRAPH_REQUIRE_OCTAVE AND NOT (MKOCTFILE AND OCTAVE_CLI))
  message(FATAL_ERROR "mkoctfile or octave-cli not found: install octave and liboctave-dev "
                      "(tools/install_deps.sh does)")
endif()
if(NOT (MKOCTFILE AND PIXGRAPH_OCTAVE) OR PIXGRAPH_TSAN OR PIXGRAPH_FUZZ OR
   PIXGRAPH_MATLAB_THREADS)
  return()
endif()

# octave_flags.txt: "name: value" lines into OCTAVE_FLAGS_<name>.
set(flag_file ${CMAKE_SOURCE_DIR}/octave_flags.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${flag_file})
file(STRINGS ${flag_file} flag_lines REGEX "^[a-z_]+:")
foreach(line IN LISTS flag_lines)
  string(REGEX REPLACE "^([a-z_]+):.*$" "\\1" key "${line}")
  string(REGEX REPLACE "^[a-z_]+:[ \t]*" "" value "${line}")
  separate_arguments(OCTAVE_FLAGS_${key} UNIX_COMMAND "${value}")
endforeach()
# mkoctfile takes CXXFLAGS and LDFLAGS from the environment in place of its
# own, so its own come first, as the build script keeps them too.
foreach(var CXXFLAGS LDFLAGS)
  execute_process(COMMAND ${MKOCTFILE} -p ${var} OUTPUT_VARIABLE own_${var}
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
endforeach()
list(JOIN OCTAVE_FLAGS_cxxflags " " flags_cxx)
list(JOIN OCTAVE_FLAGS_ldflags_linux " " flags_ld)
set(octave_cxxflags "${own_CXXFLAGS} ${flags_cxx} -Wall -Wextra -Werror")
set(octave_ldflags "${own_LDFLAGS} ${flags_ld}")
set(OCTAVE_OUT ${CMAKE_BINARY_DIR}/octave)
set(comment "")
if(PIXGRAPH_SANITIZE)
  list(JOIN PIXGRAPH_SAN_FLAGS " " san)
  string(APPEND octave_cxxflags " -O1 ${san}")
  string(APPEND octave_ldflags " ${san}")
  set(comment " (AddressSanitizer, UBSan)")
endif()
set(octave_defines "")
if(PIXGRAPH_SINGLE_THREAD)
  set(octave_defines -DPIXGRAPH_SINGLE_THREAD)
endif()
set(octave_depends "")
foreach(f IN LISTS OCTAVE_FLAGS_sources OCTAVE_FLAGS_depends_linux)
  list(APPEND octave_depends ${CMAKE_SOURCE_DIR}/${f})
endforeach()
# The Octave builds are custom commands and see no dependency scan: every
# header of include/ and beside the plug-in sources counts.
file(GLOB_RECURSE octave_headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/include/*.h)
file(GLOB plugin_dir_headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/*/*.h)
list(APPEND octave_depends ${octave_headers} ${plugin_dir_headers})

# mkoctfile --mex of the repository paths srcs into out, from the repository
# root, so the result is what `mex` in Octave makes and __FILE__ is a
# repository path.
function(add_octave_build name out)
  set(abs_srcs "")
  foreach(s IN LISTS ARGN)
    list(APPEND abs_srcs ${CMAKE_SOURCE_DIR}/${s})
  endforeach()
  get_filename_component(folder ${out} DIRECTORY)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${CMAKE_COMMAND} -E env "CXXFLAGS=${octave_cxxflags}" "LDFLAGS=${octave_ldflags}"
            ${MKOCTFILE} --mex ${OCTAVE_FLAGS_args} ${octave_defines} -o ${out} ${ARGN}
            ${OCTAVE_FLAGS_sources}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    DEPENDS ${abs_srcs} ${octave_depends}
    COMMENT "mkoctfile --mex ${name}${comment}"
    VERBATIM)
endfunction()

set(octave_outputs "")
foreach(name IN LISTS PIXGRAPH_PLUGINS)
  add_octave_build(${name} ${OCTAVE_OUT}/${name}.mex ${PIXGRAPH_SOURCES_${name}})
  list(APPEND octave_outputs ${OCTAVE_OUT}/${name}.mex)
  # The help text sits beside the plug-in, where `help <name>` finds it.
  set(help_src ${CMAKE_SOURCE_DIR}/matlab/${name}.m)
  if(EXISTS ${help_src})
    add_custom_command(OUTPUT ${OCTAVE_OUT}/${name}.m
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${help_src} ${OCTAVE_OUT}/${name}.m
      DEPENDS ${help_src} ${OCTAVE_OUT}/${name}.mex)
    list(APPEND octave_outputs ${OCTAVE_OUT}/${name}.m)
  endif()
endforeach()
# The deliberate fault of the sanitized run's own check, built the same way.
if(PIXGRAPH_SANITIZE)
  set(canary_out ${CMAKE_BINARY_DIR}/octave-canary/read_past_input.mex)
  add_octave_build(read_past_input ${canary_out} tests/octave/fixtures/read_past_input.cpp)
  list(APPEND octave_outputs ${canary_out})
endif()
add_custom_target(octave_plugins ALL DEPENDS ${octave_outputs})
# The same plug-ins as oct-files on Octave's own arrays (<tree>/octave-native).
include(OctaveNative)

if(NOT OCTAVE_CLI)
  return()
endif()
set(octave_run ${OCTAVE_CLI} --no-gui --norc --no-history --quiet)
if(NOT PIXGRAPH_SANITIZE)
  add_test(NAME octave COMMAND ${octave_run} ${CMAKE_SOURCE_DIR}/tests/octave/run_tests.m
                               ${OCTAVE_OUT})
  # The same suite on the Octave-native build.
  add_test(NAME octave_native COMMAND ${octave_run} ${CMAKE_SOURCE_DIR}/tests/octave/run_tests.m
                                      ${OCTAVE_NATIVE_OUT})
  # The segmentation examples on one development scene of each kind.
  add_test(NAME quality COMMAND ${octave_run} ${CMAKE_SOURCE_DIR}/tests/quality/test_quality.m
                                ${OCTAVE_OUT})
  set_tests_properties(quality PROPERTIES TIMEOUT 300)
  # The toolbox as MATLAB and Octave users meet it: the build and setup
  # scripts in a copy of the tree, the examples of every help text.
  add_test(NAME build_script COMMAND ${octave_run}
           ${CMAKE_SOURCE_DIR}/tests/toolbox/test_build_script.m ${CMAKE_SOURCE_DIR})
  add_test(NAME help_examples COMMAND ${octave_run}
           ${CMAKE_SOURCE_DIR}/tests/toolbox/run_help_examples.m ${OCTAVE_OUT} ${CMAKE_SOURCE_DIR})
  # The Octave package, made, installed into a temporary prefix and loaded.
  add_test(NAME package COMMAND ${octave_run} ${CMAKE_SOURCE_DIR}/tests/toolbox/test_package.m
                                ${CMAKE_SOURCE_DIR})
  # segment_folder as a process: killed mid-folder and run again, on one
  # worker and on three; short of memory for one image; and its job-array
  # script on a one-node Slurm cluster that the test brings up and takes
  # down (skipped without Slurm).
  foreach(workers 1 3)
    add_test(NAME segment_folder_interrupt_${workers}
      COMMAND bash ${CMAKE_SOURCE_DIR}/tests/folder/test_interrupt.sh ${OCTAVE_OUT} ${workers})
    set_tests_properties(segment_folder_interrupt_${workers} PROPERTIES TIMEOUT 900)
  endforeach()
  add_test(NAME segment_folder_out_of_memory
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/folder/test_out_of_memory.sh ${OCTAVE_OUT})
  set_tests_properties(segment_folder_out_of_memory PROPERTIES TIMEOUT 900)
  add_test(NAME segment_folder_slurm
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/folder/test_slurm.sh ${OCTAVE_OUT})
  # Its own limit, 150 s, ends it first and stops the daemons.
  set_tests_properties(segment_folder_slurm PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 240)
  # One OpenBLAS thread per Octave: tests run side by side, and OpenBLAS's
  # spinning threads on every core starve the plug-ins' (the Makefile says why).
  set_property(TEST octave octave_native quality build_script help_examples package
               segment_folder_interrupt_1 segment_folder_interrupt_3
               segment_folder_out_of_memory segment_folder_slurm
               APPEND PROPERTY ENVIRONMENT OPENBLAS_NUM_THREADS=1)
  return()
endif()

# The suite on the sanitized builds: Octave's 64-bit indices and its arrays
# around them. Octave itself is not instrumented, so it loads the runtimes
# first and its own leaks are not looked for.
execute_process(COMMAND ${MKOCTFILE} -p CXX OUTPUT_VARIABLE octave_cxx
                OUTPUT_STRIP_TRAILING_WHITESPACE)
set(san_preload "")
foreach(runtime libasan.so libubsan.so)
  execute_process(COMMAND ${octave_cxx} -print-file-name=${runtime}
                  OUTPUT_VARIABLE runtime_path OUTPUT_STRIP_TRAILING_WHITESPACE)
  string(APPEND san_preload " ${runtime_path}")
endforeach()
string(STRIP "${san_preload}" san_preload)
set(san_env
  "LD_PRELOAD=${san_preload};ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
add_test(NAME octave_sanitized COMMAND ${octave_run} ${CMAKE_SOURCE_DIR}/tests/octave/run_tests.m
                                       ${OCTAVE_OUT})
set_tests_properties(octave_sanitized PROPERTIES ENVIRONMENT "${san_env};OPENBLAS_NUM_THREADS=1")
add_test(NAME octave_native_sanitized COMMAND ${octave_run}
         ${CMAKE_SOURCE_DIR}/tests/octave/run_tests.m ${OCTAVE_NATIVE_OUT})
set_tests_properties(octave_native_sanitized PROPERTIES
                     ENVIRONMENT "${san_env};OPENBLAS_NUM_THREADS=1")
# The same loading, on a plug-in that reads one element past an array of
# Octave's: the run must see it, or the sanitized suite checks nothing.
add_test(NAME octave_sanitized_sees_faults COMMAND ${octave_run} --eval
         "addpath('${CMAKE_BINARY_DIR}/octave-canary'); read_past_input([1 2 3]);")
set_tests_properties(octave_sanitized_sees_faults PROPERTIES ENVIRONMENT "${san_env}"
  PASS_REGULAR_EXPRESSION "AddressSanitizer: heap-buffer-overflow")
