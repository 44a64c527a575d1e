# The unit tests (GoogleTest, tests/unit) through the own host, with the test
# plug-ins they drive, and their one CTest entry in this tree: "unit", or the
# name the tree gives them (unit_sanitized, unit_threads, unit_matlab_threads,
# unit_<platform>). The fuzz tree has none: its blocks and threads are cut
# from a few work units, which the thread tests would not recognise.
if(PIXGRAPH_FUZZ)
  return()
endif()
if(NOT PIXGRAPH_PLATFORM)
  find_package(GTest REQUIRED)
endif()
file(GLOB UNIT_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/unit/*.cpp)
add_executable(unit_tests ${UNIT_SOURCES})
target_link_libraries(unit_tests PRIVATE mexhost GTest::gtest GTest::gtest_main Threads::Threads
  ${CMAKE_DL_LIBS})
target_compile_definitions(unit_tests PRIVATE PIXGRAPH_PLUGIN_DIR="${CMAKE_BINARY_DIR}/host"
  PIXGRAPH_SERIAL_PLUGIN_DIR="${PIXGRAPH_SERIAL_DIR}"
  PIXGRAPH_PLUGIN_SUFFIX="${PIXGRAPH_MEX_SUFFIX}" PIXGRAPH_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
if(PIXGRAPH_MATLAB_THREADS)
  target_compile_definitions(unit_tests PRIVATE PIXGRAPH_MATLAB_THREADS)
endif()
target_include_directories(unit_tests PRIVATE ${CMAKE_SOURCE_DIR}/include ${CMAKE_SOURCE_DIR})
add_dependencies(unit_tests ${PIXGRAPH_PLUGINS} ${PIXGRAPH_SERIAL_PLUGINS})
# Test plug-ins: one drives the host itself, one exposes the checked wrappers
# and option helpers call by call.
add_host_plugin(host_probe ${CMAKE_SOURCE_DIR}/tests/unit/fixtures/host_probe.cpp)
add_host_plugin(mex_util_probe ${CMAKE_SOURCE_DIR}/tests/unit/fixtures/mex_util_probe.cpp
  ${CMAKE_SOURCE_DIR}/include/mex_util/checked.cpp ${CMAKE_SOURCE_DIR}/include/mex_util/options.cpp)
add_dependencies(unit_tests host_probe mex_util_probe)
# The routines of the constrained fit one by one.
add_host_plugin(fit_probe ${CMAKE_SOURCE_DIR}/tests/unit/fixtures/fit_probe.cpp
  ${CMAKE_SOURCE_DIR}/fit/block_optimiser.cpp ${CMAKE_SOURCE_DIR}/fit/projections.cpp
  ${CMAKE_SOURCE_DIR}/fit/weighted_projection.cpp)
add_dependencies(unit_tests fit_probe)
# The thread count a plug-in's call is offered, as the plug-ins ask for it.
add_host_plugin(thread_probe ${CMAKE_SOURCE_DIR}/tests/unit/fixtures/thread_probe.cpp)
add_dependencies(unit_tests thread_probe)

if(PIXGRAPH_PLATFORM)
  set(PIXGRAPH_UNIT_TEST unit_${PIXGRAPH_PLATFORM})
  # A Wine prefix of the tree's own, made on the first run; no display, and
  # no offer to install .NET or a browser engine.
  if(WIN32)
    set(PIXGRAPH_UNIT_TEST_ENV
      "WINEPREFIX=${CMAKE_BINARY_DIR}/wine;WINEDEBUG=-all;WINEDLLOVERRIDES=mscoree,mshtml=;DISPLAY=")
  endif()
elseif(PIXGRAPH_MATLAB_THREADS)
  set(PIXGRAPH_UNIT_TEST unit_matlab_threads)
endif()
# Run through CMAKE_CROSSCOMPILING_EMULATOR (Wine) where the toolchain names one.
add_test(NAME ${PIXGRAPH_UNIT_TEST} COMMAND unit_tests)
if(PIXGRAPH_UNIT_TEST_ENV)
  set_tests_properties(${PIXGRAPH_UNIT_TEST} PROPERTIES ENVIRONMENT "${PIXGRAPH_UNIT_TEST_ENV}")
endif()
