# The sanitizer trees: PIXGRAPH_SANITIZE (AddressSanitizer and UBSan, any
# compiler; build/asan under make) and PIXGRAPH_TSAN (ThreadSanitizer, clang;
# build/tsan). Each compiles everything of its tree with its sanitizer and
# names the run of the unit tests there (PIXGRAPH_UNIT_TEST and its
# environment, PIXGRAPH_UNIT_TEST_ENV, registered by UnitTests.cmake).
set(PIXGRAPH_UNIT_TEST unit)
set(PIXGRAPH_UNIT_TEST_ENV "")

# The same flags for the own-host targets and the sanitized Octave builds.
set(PIXGRAPH_SAN_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all
  -fno-omit-frame-pointer)
set(PIXGRAPH_SAN_ENV
  "ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")

if(PIXGRAPH_SANITIZE)
  add_compile_options(${PIXGRAPH_SAN_FLAGS})
  # GCC's sanitizer instrumentation makes -Wmaybe-uninitialized misfire inside
  # the standard library (std::regex); the plain build keeps the warning.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-maybe-uninitialized)
  endif()
  add_link_options(${PIXGRAPH_SAN_FLAGS})
  set(PIXGRAPH_UNIT_TEST unit_sanitized)
  set(PIXGRAPH_UNIT_TEST_ENV "${PIXGRAPH_SAN_ENV}")
endif()

if(PIXGRAPH_TSAN)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "PIXGRAPH_TSAN needs clang: configure with CC=clang CXX=clang++")
  endif()
  if(PIXGRAPH_SANITIZE)
    message(FATAL_ERROR "PIXGRAPH_TSAN and PIXGRAPH_SANITIZE are trees of their own")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
  set(PIXGRAPH_UNIT_TEST unit_threads)
  set(PIXGRAPH_UNIT_TEST_ENV "TSAN_OPTIONS=halt_on_error=1")
endif()
