// Figures of the benchmarks through the own host: the rise of the process's
// resident high-water mark (VmHWM, reset through /proc/self/clear_refs) while
// a call runs, which counts every page the call touches, whoever allocated
// it; the bytes of a call's outputs; and the time of calls beside the time of
// a floor, such as one copy of what they return.
#ifndef PIXGRAPH_BENCH_BENCH_CALLS_H
#define PIXGRAPH_BENCH_BENCH_CALLS_H

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "mexhost.h"

namespace pixgraph_bench {

// The plug-in file of name in build/host or, with serial, its single-threaded
// build in build/host/serial; each file is opened once.
inline const mexhost::Plugin &benchPlugin(const std::string &name, bool serial = false) {
  static std::map<std::string, std::unique_ptr<mexhost::Plugin>> loaded;
  const std::string path =
      std::string(serial ? PIXGRAPH_SERIAL_PLUGIN_DIR : PIXGRAPH_PLUGIN_DIR) + "/" + name + ".so";
  auto &slot = loaded[path];
  if (!slot) slot = std::make_unique<mexhost::Plugin>(path);
  return *slot;
}

// The shortest of the times of f, which is run when time() is called; other
// work on the machine only ever adds time.
struct BestTime {
  double seconds = std::numeric_limits<double>::infinity();
  template <class F>
  void time(F &&f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    seconds = std::min(
        seconds, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  double ms() const { return 1e3 * seconds; }
};

// The best times of one call from a plug-in's threaded build and from its
// single-threaded build, timed in turn as run() is called in every
// iteration; report() gives both and serial / threaded as <label>_speedup,
// and a row of the report named row, against target.
struct BuildTimes {
  BestTime threaded, serial;

  void run(benchmark::State &state, const std::string &name, int nlhs,
           const std::vector<const mxArray *> &inputs) {
    // The own host's check of sparse outputs is serial and the same for both
    // builds; left on, it would be timed as part of the plug-in.
    mexhost::CallOptions options;
    options.checkOutputs = false;
    for (bool single : {true, false}) {
      mexhost::CallResult r;
      (single ? serial : threaded).time(
          [&] { r = benchPlugin(name, single).call(nlhs, inputs, options); });
      if (!r.ok) state.SkipWithError(r.errorText.c_str());
    }
  }
  void report(benchmark::State &state, const std::string &label, const std::string &row,
              int threads, double target) const {
    state.counters[label + "_serial_ms"] = serial.ms();
    state.counters[label + "_threads_ms"] = threaded.ms();
    state.counters[label + "_speedup"] = serial.seconds / threaded.seconds;
    reportRow(row + " on " + std::to_string(threads) + " threads", threaded.seconds,
              "the single-threaded build", serial.seconds, target);
  }
};

// Resident bytes now, or the high-water mark, from /proc/self/status.
inline double residentBytes(const char *field) {
  std::ifstream status("/proc/self/status");
  std::string key;
  double kb = 0;
  while (status >> key) {
    if (key == field) {
      status >> kb;
      return kb * 1024.0;
    }
    status.ignore(1 << 12, '\n');
  }
  return 0;
}

// Bytes of the high-water mark's rise while f runs; -1 when it cannot be reset.
// A fixed mmap threshold keeps malloc from serving large blocks out of pages
// that earlier calls freed but left resident, which the mark would not see.
template <class F>
double peakRise(F &&f) {
  mallopt(M_MMAP_THRESHOLD, 1 << 16);
  malloc_trim(0);
  std::ofstream reset("/proc/self/clear_refs");
  if (!(reset << "5" << std::flush)) return -1;
  const double before = residentBytes("VmRSS:");
  f();
  return residentBytes("VmHWM:") - before;
}

inline double outputBytes(const mexhost::CallResult &r) {
  double bytes = 0;
  for (const auto &a : r.outputs)
    if (a) bytes += static_cast<double>(mxGetNumberOfElements(a.get()) * mxGetElementSize(a.get()));
  return bytes;
}

// One copy of every output into fresh memory, as a caller duplicating them
// would: the values, and of a sparse output its row indices and column
// starts too. The caller frees the copies, outside the timing.
inline std::vector<void *> copyOutputs(const mexhost::CallResult &r) {
  std::vector<void *> copies;
  const auto copy = [&copies](const void *data, std::size_t bytes) {
    void *c = std::malloc(bytes);
    if (c == nullptr) std::abort();
    std::memcpy(c, data, bytes);
    benchmark::DoNotOptimize(c);
    copies.push_back(c);
  };
  for (const auto &a : r.outputs) {
    if (!a) continue;
    if (mxIsSparse(a.get())) {
      const std::size_t entries = mxGetJc(a.get())[mxGetN(a.get())];
      copy(mxGetData(a.get()), entries * mxGetElementSize(a.get()));
      copy(mxGetIr(a.get()), entries * sizeof(mwIndex));
      copy(mxGetJc(a.get()), (mxGetN(a.get()) + 1) * sizeof(mwIndex));
    } else {
      copy(mxGetData(a.get()), mxGetNumberOfElements(a.get()) * mxGetElementSize(a.get()));
    }
  }
  benchmark::ClobberMemory();
  return copies;
}

// The seconds of one copy of r's outputs (copyOutputs), the copies freed
// untimed: the floor of timeCalls for a plug-in that only returns arrays.
inline double copySeconds(const mexhost::CallResult &r) {
  const auto t0 = std::chrono::steady_clock::now();
  const std::vector<void *> copies = copyOutputs(r);
  const auto t1 = std::chrono::steady_clock::now();
  for (void *c : copies) std::free(c);
  return std::chrono::duration<double>(t1 - t0).count();
}

struct CallTimes {
  double call = 0, floor = 0;  // seconds over all iterations
};

// One call per iteration of state, timed; after each, outside the
// benchmark's timing, floor(result) runs and returns the seconds of its own
// timed part (what it does after that, such as freeing, is not counted).
template <class Floor>
CallTimes timeCalls(benchmark::State &state, const mexhost::Plugin &plugin, int nlhs,
                    const std::vector<const mxArray *> &inputs, Floor &&floor) {
  using Clock = std::chrono::steady_clock;
  CallTimes times;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    mexhost::CallResult r = plugin.call(nlhs, inputs);
    const auto t1 = Clock::now();
    if (!r.ok) state.SkipWithError(r.errorText.c_str());
    state.PauseTiming();
    times.floor += floor(r);
    r = mexhost::CallResult();
    state.ResumeTiming();
    times.call += std::chrono::duration<double>(t1 - t0).count();
  }
  return times;
}

}  // namespace pixgraph_bench

#endif
