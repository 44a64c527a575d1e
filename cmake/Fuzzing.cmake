# PIXGRAPH_FUZZ: the libFuzzer target of tests/fuzz (fuzz_plugins) on a tree
# built with clang, the address and undefined-behaviour sanitizers and
# libFuzzer's coverage instrumentation everywhere, so the fuzzer is steered by
# what happens inside the host and the plug-ins; and a short fuzz run of every
# plug-in as this tree's tests. PIXGRAPH_FUZZ_COVERAGE adds clang's
# source-based coverage, for measuring what a corpus reaches (make
# fuzz-coverage). With PIXGRAPH_SMALL_GRAINS (make's fuzz trees) the blocked
# and threaded paths run on the fuzzer's small inputs.
if(NOT PIXGRAPH_FUZZ)
  return()
endif()
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "PIXGRAPH_FUZZ needs clang: configure with CC=clang CXX=clang++")
endif()
if(NOT PIXGRAPH_SANITIZE)
  message(FATAL_ERROR "PIXGRAPH_FUZZ needs PIXGRAPH_SANITIZE=ON")
endif()
# Every target is defined by now, so the instrumentation is added target by
# target; a directory-wide option here would reach none of them.
get_property(fuzz_tree DIRECTORY PROPERTY BUILDSYSTEM_TARGETS)
foreach(t IN LISTS fuzz_tree)
  get_target_property(t_type ${t} TYPE)
  if(t_type MATCHES "^(SHARED_LIBRARY|MODULE_LIBRARY|STATIC_LIBRARY|EXECUTABLE)$")
    target_compile_options(${t} PRIVATE -fsanitize=fuzzer-no-link)
    if(PIXGRAPH_FUZZ_COVERAGE)
      target_compile_options(${t} PRIVATE -fprofile-instr-generate -fcoverage-mapping)
      target_link_options(${t} PRIVATE -fprofile-instr-generate)
    endif()
  endif()
  # clang links the sanitizer and coverage runtimes into the executable
  # only, so a plug-in resolves them when it is loaded: -z undefs lifts
  # add_host_plugin's --no-undefined in this tree.
  if(t_type STREQUAL "MODULE_LIBRARY")
    target_link_options(${t} PRIVATE -Wl,-z,undefs)
  endif()
endforeach()

add_executable(fuzz_plugins ${CMAKE_SOURCE_DIR}/tests/fuzz/fuzz_plugins.cpp)
target_compile_options(fuzz_plugins PRIVATE -fsanitize=fuzzer)
target_link_options(fuzz_plugins PRIVATE -fsanitize=fuzzer)
target_link_libraries(fuzz_plugins PRIVATE mexhost)
target_include_directories(fuzz_plugins PRIVATE ${CMAKE_SOURCE_DIR}/include ${CMAKE_SOURCE_DIR})
target_compile_definitions(fuzz_plugins PRIVATE PIXGRAPH_PLUGIN_DIR="${CMAKE_BINARY_DIR}/host")
add_dependencies(fuzz_plugins ${PIXGRAPH_PLUGINS})

# A short fuzz run of every plug-in from its seeds: 20000 calls or 15 s.
foreach(name IN LISTS PIXGRAPH_PLUGINS)
  add_test(NAME fuzz_smoke_${name}
    COMMAND ${CMAKE_SOURCE_DIR}/tests/fuzz/run_fuzz.sh $<TARGET_FILE:fuzz_plugins> ${name}
            ${CMAKE_BINARY_DIR}/smoke 15 20000)
  set_tests_properties(fuzz_smoke_${name} PROPERTIES ENVIRONMENT PIXGRAPH_FUZZ_FRESH=1
    TIMEOUT 120)
endforeach()
