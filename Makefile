# Front door of the build. `make` builds every plug-in for the own host and for
# Octave; `make check` installs what is missing, builds, and runs all tests on
# every platform; `make bench` runs the benchmarks; `make demo` runs the
# segmentation example; `make package` makes the Octave package
# build/pixgraph-<version>.tar.gz.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
# The platforms `make check` covers beside 64-bit Linux (cmake/<platform>.cmake).
PLATFORMS ?= linux32 win32 win64
# Octave's OpenBLAS keeps a thread per core spinning between its calls, on the
# cores the plug-ins' threads then want: the examples' dense steps are small,
# and on one BLAS thread the demo ran 1.3 x faster here (20 x on a busy
# machine). Set it yourself to override.
export OPENBLAS_NUM_THREADS ?= 1

.PHONY: all deps configure check sanitized threads matlab-threads bench demo quality clean package

all: configure
	cmake --build $(BUILD) -j $(JOBS)

configure:
	@cmake -S . -B $(BUILD) -DPIXGRAPH_SANITIZE=OFF -DPIXGRAPH_OCTAVE=ON $(CMAKE_FLAGS) >/dev/null

deps:
	@bash tools/install_deps.sh

# The trees of `make check`, each built from this source and holding its own
# tests (cmake/*.cmake): the plain one, then these.
# The unit tests and the Octave builds with AddressSanitizer and UBSan.
sanitized:
	@cmake -S . -B $(BUILD)/asan -DPIXGRAPH_SANITIZE=ON -DPIXGRAPH_OCTAVE=ON -DPIXGRAPH_BENCH=OFF \
	  $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD)/asan -j $(JOBS)

# The unit tests on a clang tree built with ThreadSanitizer.
threads:
	@CC=clang CXX=clang++ cmake -S . -B $(BUILD)/tsan -DPIXGRAPH_TSAN=ON -DPIXGRAPH_OCTAVE=OFF \
	  -DPIXGRAPH_BENCH=OFF >/dev/null
	cmake --build $(BUILD)/tsan -j $(JOBS)

# The unit tests on plug-ins compiled as MATLAB's mex compiles them, which
# ask the host's maxNumCompThreads for their threads.
matlab-threads:
	@cmake -S . -B $(BUILD)/matlab-threads -DPIXGRAPH_MATLAB_THREADS=ON -DPIXGRAPH_OCTAVE=OFF \
	  -DPIXGRAPH_BENCH=OFF >/dev/null
	cmake --build $(BUILD)/matlab-threads -j $(JOBS)

# Every platform: 64-bit Linux (the trees above and the fuzz tree, whose
# tests are a short fuzz run of every plug-in), then the unit tests of each
# of PLATFORMS. Every tree's tests run, and any failure fails the check.
check: check-linux64 $(addprefix check-,$(PLATFORMS))

LINUX64_TREES = $(BUILD) $(BUILD)/asan $(BUILD)/tsan $(BUILD)/matlab-threads $(FUZZ_BUILD)
check-linux64: deps
	$(MAKE) all sanitized threads matlab-threads fuzz-build \
	  CMAKE_FLAGS="-DPIXGRAPH_REQUIRE_OCTAVE=ON $(CMAKE_FLAGS)"
	@status=0; for tree in $(LINUX64_TREES); do \
	  echo "== ctest in $$tree"; (cd $$tree && ctest --output-on-failure -j $(JOBS)) || status=1; \
	done; exit $$status

# The own host, every plug-in and the unit tests for 32-bit x86 Linux (-m32)
# and, cross-built with MinGW-w64 and run under Wine, 32-bit and 64-bit
# Windows: build/<platform> with the toolchain file cmake/<platform>.cmake.
.PHONY: check-linux64 $(addprefix check-,$(PLATFORMS))
$(addprefix check-,$(PLATFORMS)): check-%: deps
	@cmake -S . -B $(BUILD)/$* -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/$*.cmake >/dev/null
	cmake --build $(BUILD)/$* -j $(JOBS)
	cd $(BUILD)/$* && ctest --output-on-failure

# Both suites record their figures (bench/bench_report.h, bench/octave/report_row.m);
# bench/report.m turns them into $(BUILD)/bench/report.md and ratios.png, also
# when a suite stops early. BENCH_FLAGS go to bench_host (--benchmark_filter=...).
BENCH_FLAGS ?=
bench: deps all
	@mkdir -p $(BUILD)/bench && rm -f $(BUILD)/bench/*.tsv
	@status=0; \
	PIXGRAPH_BENCH_RECORDS=$(BUILD)/bench/host.tsv $(BUILD)/bench_host $(BENCH_FLAGS) || status=1; \
	PIXGRAPH_BENCH_RECORDS=$(BUILD)/bench/octave.tsv octave-cli --no-gui --norc --no-history --quiet \
	  bench/octave/run_bench.m $(BUILD)/octave || status=1; \
	octave-cli --no-gui --norc --no-history --quiet bench/report.m $(BUILD)/bench || status=1; \
	exit $$status

# The segmentation example on the bundled sample: build/examples/coins_segments.png.
demo:
	@bash tools/install_deps.sh demo
	@$(MAKE) --no-print-directory configure
	cmake --build $(BUILD) -j $(JOBS) --target octave_plugins
	octave-cli --no-gui --norc --no-history --quiet tools/segment_demo.m $(BUILD)/octave $(BUILD)/examples

# The quality report on the development scenes (tests/quality), ours beside
# scikit-learn's spectral clustering: $(BUILD)/quality/report.md and sheet.png.
# The peer runs between two Octave steps, so that no shell command is built
# inside Octave.
quality:
	@bash tools/install_deps.sh quality
	@$(MAKE) --no-print-directory configure
	cmake --build $(BUILD) -j $(JOBS) --target octave_plugins
	octave-cli --no-gui --norc --no-history --quiet tests/quality/run_quality.m $(BUILD)/octave $(BUILD)/quality ours
	/usr/bin/python3 tests/quality/peer_scikit_learn.py $(BUILD)/quality
	octave-cli --no-gui --norc --no-history --quiet tests/quality/run_quality.m $(BUILD)/octave $(BUILD)/quality report

clean:
	rm -rf $(BUILD)

# For `pkg install`: it compiles the plug-ins itself, so nothing is built here.
package:
	@bash tools/make_package.sh $(BUILD)

# The libFuzzer target on every plug-in of plugins.txt (or FUZZ_PLUGINS), for
# FUZZ_SECONDS each or FUZZ_RUNS executions, whichever ends first, FUZZ_JOBS
# plug-ins at a time, in a clang tree with the sanitizers whose blocks and
# threads are cut from a few work units, so that the fuzzer's small inputs
# run the threaded paths (build/fuzz, PIXGRAPH_SMALL_GRAINS). New
# inputs go to build/fuzz/corpus/<name>, findings to build/fuzz/findings/<name>,
# logs to build/fuzz/logs/<name>.log; tests/fuzz/corpus/<name> holds the seeds.
# A long campaign: make fuzz FUZZ_RUNS=1000000 FUZZ_SECONDS=3600 FUZZ_JOBS=5
FUZZ_SECONDS ?= 60
FUZZ_RUNS ?= -1
FUZZ_JOBS ?= 1
FUZZ_BUILD ?= $(BUILD)/fuzz
FUZZ_PLUGINS ?= $(shell sed -n 's/^\([a-z_0-9]*\):.*/\1/p' plugins.txt)
FUZZ_FLAGS ?=

.PHONY: fuzz fuzz-build
fuzz-build:
	@command -v clang++ >/dev/null || { echo "the fuzz target needs clang++ (Debian package clang)"; exit 1; }
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DPIXGRAPH_FUZZ=ON -DPIXGRAPH_SANITIZE=ON \
	  -DPIXGRAPH_SMALL_GRAINS=ON -DPIXGRAPH_OCTAVE=OFF -DPIXGRAPH_BENCH=OFF >/dev/null
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_plugins

fuzz: fuzz-build
	@printf '%s\n' $(FUZZ_PLUGINS) | xargs -P $(FUZZ_JOBS) -I{} tests/fuzz/run_fuzz.sh \
	  $(FUZZ_BUILD)/fuzz_plugins {} $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_RUNS) $(FUZZ_FLAGS) || \
	  { echo "fuzzing found problems (the lines above name them)"; exit 1; }

# The source coverage of the plug-ins' own files that the corpus of make fuzz
# (and the seeds) reaches, replayed on a tree built for clang's coverage.
.PHONY: fuzz-coverage
fuzz-coverage:
	@CC=clang CXX=clang++ cmake -S . -B $(BUILD)/fuzz-coverage -DPIXGRAPH_FUZZ=ON \
	  -DPIXGRAPH_FUZZ_COVERAGE=ON -DPIXGRAPH_SANITIZE=ON -DPIXGRAPH_SMALL_GRAINS=ON \
	  -DPIXGRAPH_OCTAVE=OFF -DPIXGRAPH_BENCH=OFF >/dev/null
	cmake --build $(BUILD)/fuzz-coverage -j $(JOBS) --target fuzz_plugins
	@tests/fuzz/corpus_coverage.sh $(BUILD)/fuzz-coverage $(FUZZ_BUILD)/corpus $(FUZZ_PLUGINS)
