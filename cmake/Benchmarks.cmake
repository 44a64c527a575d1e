# The own-host benchmarks (Google Benchmark, bench/*.cpp) as bench_host, when
# the library is installed; `make bench` runs them and the Octave ones. Not in
# the sanitizer and fuzz trees, whose times would mean nothing.
if(NOT PIXGRAPH_BENCH OR PIXGRAPH_SANITIZE OR PIXGRAPH_TSAN OR PIXGRAPH_FUZZ)
  return()
endif()
find_package(benchmark QUIET)
file(GLOB BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp)
if(NOT benchmark_FOUND OR NOT BENCH_SOURCES)
  return()
endif()
add_executable(bench_host ${BENCH_SOURCES})
target_link_libraries(bench_host PRIVATE mexhost benchmark::benchmark benchmark::benchmark_main)
target_compile_definitions(bench_host PRIVATE PIXGRAPH_PLUGIN_DIR="${CMAKE_BINARY_DIR}/host"
  PIXGRAPH_SERIAL_PLUGIN_DIR="${PIXGRAPH_SERIAL_DIR}")
target_include_directories(bench_host PRIVATE ${CMAKE_SOURCE_DIR}/include ${CMAKE_SOURCE_DIR})
add_dependencies(bench_host ${PIXGRAPH_PLUGINS} ${PIXGRAPH_SERIAL_PLUGINS})
# The least a plug-in returning a large output costs through the own host.
add_host_plugin(output_floor ${CMAKE_SOURCE_DIR}/bench/fixtures/output_floor.cpp)
add_dependencies(bench_host output_floor)
# Eigen is a point of comparison for the operator benchmarks only.
find_package(Eigen3 3.3 QUIET NO_MODULE)
if(TARGET Eigen3::Eigen)
  target_link_libraries(bench_host PRIVATE Eigen3::Eigen)
  target_compile_definitions(bench_host PRIVATE PIXGRAPH_HAVE_EIGEN)
endif()
