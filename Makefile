# Front door of the build. `make` builds every plug-in for the own host and for
# Octave; `make check` installs what is missing, builds, and runs all tests;
# `make bench` runs the benchmarks; `make demo` runs the segmentation example.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all deps configure check sanitized bench demo clean

all: configure
	cmake --build $(BUILD) -j $(JOBS)

configure:
	@cmake -S . -B $(BUILD) -DPIXGRAPH_SANITIZE=OFF -DPIXGRAPH_OCTAVE=ON $(CMAKE_FLAGS) >/dev/null

deps:
	@bash tools/install_deps.sh

# The unit tests again, on a tree built with AddressSanitizer and UBSan.
sanitized: configure
	@cmake -S . -B $(BUILD)/asan -DPIXGRAPH_SANITIZE=ON -DPIXGRAPH_OCTAVE=OFF -DPIXGRAPH_BENCH=OFF >/dev/null
	cmake --build $(BUILD)/asan -j $(JOBS) --target unit_tests

check: deps
	$(MAKE) all sanitized CMAKE_FLAGS="-DPIXGRAPH_REQUIRE_OCTAVE=ON $(CMAKE_FLAGS)"
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: deps all
	$(BUILD)/bench_host
	octave-cli --no-gui --norc --quiet bench/octave/run_bench.m $(BUILD)/octave

demo: deps all
	@if [ -f examples/segment_example.m ]; then \
	  octave-cli --no-gui --norc --quiet examples/segment_example.m $(BUILD)/octave; \
	else \
	  echo "The segmentation example is not built yet: it needs the eigen-solver operators."; exit 1; \
	fi

clean:
	rm -rf $(BUILD)
