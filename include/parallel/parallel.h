// Work split into blocks that a few threads share inside one call. The blocks
// are fixed by the problem alone (its size and pattern); the thread count only
// decides which thread runs which block, so no result depends on it. Threads
// start and join inside runBlocks, and none of them ever calls the host.
// Built with PIXGRAPH_SINGLE_THREAD, the same blocks run on the calling thread
// and no thread library is used.
#ifndef PIXGRAPH_PARALLEL_PARALLEL_H
#define PIXGRAPH_PARALLEL_PARALLEL_H

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <new>

#if !defined(PIXGRAPH_SINGLE_THREAD)
#include <system_error>
#include <thread>
#if defined(__linux__)
#include <sched.h>
#endif
#if defined(__unix__) || defined(__APPLE__)
#include <pthread.h>
#define PIXGRAPH_POSIX_THREADS 1
#endif
#endif

namespace pixgraph {
namespace parallel {

// More threads than blocks would idle, and no kernel has more blocks.
constexpr int kMaxThreads = 256;

// The leading positive integer of an OMP_NUM_THREADS value ("8" or the list
// "8,4"), capped at kMaxThreads; 0 when the text is not of that form.
inline int parseThreadCount(const char *text) {
  if (text == nullptr) return 0;
  while (*text == ' ' || *text == '\t') ++text;
  long value = 0;
  const char *digit = text;
  for (; *digit >= '0' && *digit <= '9'; ++digit) {
    value = std::min<long>(10 * value + (*digit - '0'), kMaxThreads);
  }
  if (digit == text) return 0;
  while (*digit == ' ' || *digit == '\t') ++digit;
  if (*digit != '\0' && *digit != ',') return 0;
  return static_cast<int>(value);
}

// The threads a call may use where the host does not say: OMP_NUM_THREADS
// when it holds a positive count, else the CPUs this process may run on.
// Read at every call, so a change between calls takes effect.
inline int environmentThreads() {
#if defined(PIXGRAPH_SINGLE_THREAD)
  return 1;
#else
  const int requested = parseThreadCount(std::getenv("OMP_NUM_THREADS"));
  if (requested > 0) return requested;
#if defined(__linux__)
  cpu_set_t cpus;
  if (sched_getaffinity(0, sizeof cpus, &cpus) == 0) {
    const int count = CPU_COUNT(&cpus);
    if (count > 0) return std::min(count, kMaxThreads);
  }
#endif
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 ? static_cast<int>(std::min<unsigned>(cores, kMaxThreads)) : 1;
#endif
}

// How a kernel's work is cut: into blocks of at least blockWork units (at
// most maxBlocks of them), and given to one thread per threadWork units, so
// that a small call starts no thread and a thread's share outweighs its start
// (some tens of microseconds).
struct Grain {
  std::uint64_t blockWork;
  int maxBlocks;
  std::uint64_t threadWork;
};

#if !defined(PIXGRAPH_SMALL_GRAINS)
// Kernels that stream through memory at about a nanosecond per unit (an
// entry or element): a thread per tenth of a millisecond.
constexpr Grain kStreamingGrain = {std::uint64_t(1) << 16, 64, std::uint64_t(1) << 17};
// Kernels that spend tens of nanoseconds per unit (the affinity weights):
// many blocks, so that threads finish together.
constexpr Grain kComputeGrain = {std::uint64_t(1) << 13, 256, std::uint64_t(1) << 13};
#else
// The fuzz trees' grains: blocks of a few units and a thread for a few more,
// so that the inputs a fuzzer makes (tens of elements) are cut into blocks
// and shared among threads, as only large inputs are in a release build.
constexpr Grain kStreamingGrain = {4, 64, 8};
constexpr Grain kComputeGrain = {2, 256, 4};
#endif

// The block count for work units: fixed by the work alone.
inline int blockCount(std::uint64_t work, const Grain &grain) {
  const std::uint64_t blocks = work / grain.blockWork;
  return static_cast<int>(std::max<std::uint64_t>(
      1, std::min<std::uint64_t>(blocks, static_cast<std::uint64_t>(grain.maxBlocks))));
}

// The threads worth starting for work units split into blocks, when
// available threads may run.
inline int threadsFor(std::uint64_t work, int blocks, int available, const Grain &grain) {
  const std::uint64_t useful = std::max<std::uint64_t>(1, work / grain.threadWork);
  return static_cast<int>(
      std::min<std::uint64_t>({useful, static_cast<std::uint64_t>(std::max(blocks, 1)),
                               static_cast<std::uint64_t>(std::max(available, 1))}));
}

// Items (columns, rows, groups) cut into blocks: block b holds items
// bounds[b] .. bounds[b+1]-1.
struct Blocks {
  static constexpr int kMaxBlocks = 256;
  int count = 1;
  std::uint64_t work = 0;
  std::size_t bounds[kMaxBlocks + 1] = {};
};

// items cut into blocks of about equal size, the bounds multiples of align
// (but the last), at most one block per item; work is the units they hold.
inline Blocks blocksEvenly(std::size_t items, std::uint64_t work, const Grain &grain,
                           std::size_t align = 1) {
  Blocks blocks;
  blocks.work = work;
  const std::size_t units = items / align + (items % align != 0);
  blocks.count = static_cast<int>(std::max<std::size_t>(
      1, std::min<std::size_t>(units, static_cast<std::size_t>(blockCount(work, grain)))));
  for (int b = 0; b <= blocks.count; ++b) {
    const std::size_t unit =
        static_cast<std::size_t>(static_cast<unsigned long long>(units) * static_cast<unsigned>(b) /
                                 static_cast<unsigned>(blocks.count));
    blocks.bounds[b] = std::min(items, unit * align);
  }
  return blocks;
}

// The work of the items 0 .. count-1 (columns) whose entries start at
// starts (count + 1 values): their entries and one unit for each item.
template <class Index>
std::uint64_t entryWork(const Index *starts, std::size_t count) {
  return static_cast<std::uint64_t>(starts[count] - starts[0]) + count;
}

// Those items cut into parts blocks of about equal work, the work before
// item c being entryWork(starts, c). starts must not decrease; the bounds
// never decrease and end at count whatever starts holds.
template <class Index>
Blocks blocksByEntries(const Index *starts, std::size_t count, int parts) {
  Blocks blocks;
  blocks.work = entryWork(starts, count);
  blocks.count = parts;
  const std::uint64_t total = blocks.work;
  const auto n = static_cast<unsigned>(parts);
  blocks.bounds[0] = 0;
  for (unsigned b = 1; b < n; ++b) {
    // floor(total * b / n) without overflow.
    const std::uint64_t target = total / n * b + total % n * b / n;
    // The first item whose work before it reaches the target.
    std::size_t lo = blocks.bounds[b - 1], hi = count;
    while (lo < hi) {
      const std::size_t mid = lo + (hi - lo) / 2;
      if (entryWork(starts, mid) < target) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    blocks.bounds[b] = lo;
  }
  blocks.bounds[n] = count;
  return blocks;
}

// As many blocks as grain gives for their work.
template <class Index>
Blocks blocksByEntries(const Index *starts, std::size_t count, const Grain &grain) {
  return blocksByEntries(starts, count, blockCount(entryWork(starts, count), grain));
}

#if defined(PIXGRAPH_POSIX_THREADS)
// A thread of runBlocks on a stack of kStackBytes. The C library keeps the
// stacks of ended threads for the next ones up to some tens of megabytes
// (glibc: 40 MiB), five of its default 8 MiB stacks: fifteen threads then map
// and unmap ten stacks at every start, 1.1 ms a start inside Octave against
// 0.27 ms on 2 MiB stacks, which twenty threads find kept. The tasks need
// little stack (macOS gives its threads 512 KiB); the stack also holds the
// thread-local storage of every library loaded, hence the margin.
class Thread {
 public:
  static constexpr std::size_t kStackBytes = std::size_t(2) << 20;

  Thread() = default;
  Thread(const Thread &) = delete;
  Thread &operator=(const Thread &) = delete;
  Thread(Thread &&other) noexcept : id_(other.id_), running_(other.running_) {
    other.running_ = false;
  }
  Thread &operator=(Thread &&other) noexcept {
    join();
    id_ = other.id_;
    running_ = other.running_;
    other.running_ = false;
    return *this;
  }
  ~Thread() { join(); }

  // Runs work(), which must outlive the thread and not throw; throws
  // std::system_error when the system has no thread to give.
  template <class Work>
  static Thread start(const Work &work) {
    pthread_attr_t attributes;
    int status = pthread_attr_init(&attributes);
    if (status == 0) {
      pthread_attr_setstacksize(&attributes, kStackBytes);
      Thread thread;
      status = pthread_create(&thread.id_, &attributes, &Thread::run<Work>,
                              const_cast<void *>(static_cast<const void *>(&work)));
      pthread_attr_destroy(&attributes);
      if (status == 0) {
        thread.running_ = true;
        return thread;
      }
    }
    throw std::system_error(status, std::generic_category(), "pthread_create");
  }

  void join() {
    if (running_) pthread_join(id_, nullptr);
    running_ = false;
  }

 private:
  template <class Work>
  static void *run(void *work) {
    (*static_cast<const Work *>(work))();
    return nullptr;
  }

  pthread_t id_{};
  bool running_ = false;
};

// How runBlocks starts a thread: a Thread, which throws std::system_error
// when the system has none to give.
struct StartThread {
  template <class Work>
  Thread operator()(const Work &work) const {
    return Thread::start(work);
  }
};
#elif !defined(PIXGRAPH_SINGLE_THREAD)
// How runBlocks starts a thread: std::thread, which throws std::system_error
// when the system has none to give.
struct StartThread {
  template <class Work>
  std::thread operator()(const Work &work) const {
    return std::thread(work);
  }
};
#endif

// Runs task(b) for every block b of 0 .. blocks-1 on up to threads threads,
// the calling thread among them, and returns when every thread has joined.
// Blocks are handed out in ascending order as threads come free, so a task
// may wait for a lower block (see BlockFlags). A thread that cannot be
// started (start throws std::system_error or std::bad_alloc) leaves its share
// to the others. An exception in a task stops the handing out; the first one
// is rethrown on the calling thread after the join.
template <class Start, class Task>
void runBlocksWith(const Start &start, int blocks, int threads, Task &&task) {
  const int team = std::min(std::max(threads, 1), std::min(blocks, kMaxThreads));
#if !defined(PIXGRAPH_SINGLE_THREAD)
  if (team > 1) {
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    std::atomic_flag errorTaken = ATOMIC_FLAG_INIT;
    std::exception_ptr error;
    const auto work = [&]() noexcept {
      while (!failed.load(std::memory_order_relaxed)) {
        const int b = next.fetch_add(1, std::memory_order_relaxed);
        if (b >= blocks) return;
        try {
          task(b);
        } catch (...) {
          if (!errorTaken.test_and_set()) error = std::current_exception();
          failed.store(true, std::memory_order_relaxed);
        }
      }
    };
    decltype(start(work)) helpers[kMaxThreads - 1];
    int started = 0;
    for (; started < team - 1; ++started) {
      try {
        helpers[started] = start(work);
      } catch (const std::system_error &) {
        break;
      } catch (const std::bad_alloc &) {
        break;
      }
    }
    work();
    for (int t = 0; t < started; ++t) helpers[t].join();
    if (error) std::rethrow_exception(error);
    return;
  }
#else
  (void)start;
  (void)team;
#endif
  for (int b = 0; b < blocks; ++b) task(b);
}

template <class Task>
void runBlocks(int blocks, int threads, Task &&task) {
#if !defined(PIXGRAPH_SINGLE_THREAD)
  runBlocksWith(StartThread(), blocks, threads, task);
#else
  runBlocksWith(0, blocks, threads, task);
#endif
}

// One count per block of the passes made over it, for work that runs every
// block once a pass (a pass a group of columns, say): a task of pass p waits
// until a block has done p passes. Each block's passes end in order. Waiting
// is safe because runBlocks hands blocks out in ascending order and a task
// waits only on tasks handed out before it: every one of them is already
// running on some thread.
class PassCounts {
 public:
  static constexpr int kMaxBlocks = 256;

  void raise(int b, int passes) { counts_[b].store(passes, std::memory_order_release); }
  void waitFor(int b, int passes) const {
    while (counts_[b].load(std::memory_order_acquire) < passes) {
#if !defined(PIXGRAPH_SINGLE_THREAD)
      std::this_thread::yield();
#endif
    }
  }

 private:
  std::atomic<int> counts_[kMaxBlocks] = {};
};

// One flag per block, raised when the block's first part is written (one
// pass); a task of a later part waits on the flags of the blocks it reads.
class BlockFlags {
 public:
  static constexpr int kMaxBlocks = PassCounts::kMaxBlocks;

  void raise(int b) { passes_.raise(b, 1); }
  void waitFor(int b) const { passes_.waitFor(b, 1); }

 private:
  PassCounts passes_;
};

}  // namespace parallel
}  // namespace pixgraph

#endif
