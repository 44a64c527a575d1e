// The pieces of the threaded kernels on their own: reading OMP_NUM_THREADS,
// the cuts into blocks, runBlocks handing out every block once and bringing
// a task's exception back to the caller, the blocked symmetric product and
// row sums against the one-thread kernels, for the three index types and for
// a matrix stored with both triangles, and the block product in groups of
// columns against the vector product on each column.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <string>
#include <limits>
#include <vector>

#include "operators/sym_row_sums_kernel.h"
#include "parallel/parallel.h"
#include "sparse_kernels/symmetric_blocks.h"
#include "thread_env.h"

namespace parallel = pixgraph::parallel;

TEST(Parallel, ThreadCountFromTheEnvironment) {
  struct Case {
    const char *text;
    int want;
  };
  const Case cases[] = {{"8", 8},
                        {" 3 ", 3},
                        {"4,2", 4},
                        {"1", 1},
                        {"0", 0},
                        {"-2", 0},
                        {"", 0},
                        {"x", 0},
                        {"7x", 0},
                        {"2.5", 0},
                        {"99999999999", parallel::kMaxThreads},
                        {nullptr, 0}};
  for (const Case &c : cases)
    EXPECT_EQ(parallel::parseThreadCount(c.text), c.want) << (c.text ? c.text : "null");

  {
    threads::Scoped scoped(5);
    EXPECT_EQ(parallel::environmentThreads(), 5);
  }
  // Without a usable value: the CPUs this process may run on, at least one.
  threads::Scoped unset(nullptr);
  const int cores = parallel::environmentThreads();
  EXPECT_GE(cores, 1);
  threads::Scoped bad("many");
  EXPECT_EQ(parallel::environmentThreads(), cores);
}

TEST(Parallel, BlocksCoverEveryItemInOrder) {
  const parallel::Grain grain = {100, 8, 200};
  auto expectCover = [](const parallel::Blocks &b, std::size_t items, const std::string &what) {
    ASSERT_GE(b.count, 1) << what;
    EXPECT_EQ(b.bounds[0], 0u) << what;
    EXPECT_EQ(b.bounds[b.count], items) << what;
    for (int k = 0; k < b.count; ++k) EXPECT_LE(b.bounds[k], b.bounds[k + 1]) << what;
  };
  // Evenly: one block per 100 units, at most 8, at most one per item, and
  // bounds at multiples of the alignment.
  struct Even {
    std::size_t items, work, align;
    int count;
  };
  for (const Even &e :
       {Even{0, 0, 1, 1}, Even{10, 99, 1, 1}, Even{10, 250, 1, 2}, Even{3, 5000, 1, 3},
        Even{1000, 5000, 1, 8}, Even{1000, 5000, 16, 8}, Even{20, 5000, 16, 2}}) {
    const std::string what = std::to_string(e.items) + " items, work " + std::to_string(e.work);
    const parallel::Blocks b = parallel::blocksEvenly(e.items, e.work, grain, e.align);
    EXPECT_EQ(b.count, e.count) << what;
    expectCover(b, e.items, what);
    for (int k = 1; k < b.count; ++k) EXPECT_EQ(b.bounds[k] % e.align, 0u) << what;
  }
  // By entries: every block holds about an equal share of entries plus items.
  std::vector<std::int32_t> starts = {0};
  for (int c = 0; c < 300; ++c) starts.push_back(starts.back() + (c % 7 == 0 ? 40 : 1));
  const parallel::Blocks b = parallel::blocksByEntries(starts.data(), 300, grain);
  EXPECT_EQ(b.count, 8);
  expectCover(b, 300, "by entries");
  const double share = static_cast<double>(b.work) / b.count;
  for (int k = 0; k < b.count; ++k) {
    const double work = (starts[b.bounds[k + 1]] - starts[b.bounds[k]]) +
                        static_cast<double>(b.bounds[k + 1] - b.bounds[k]);
    EXPECT_NEAR(work, share, 41.0) << "block " << k;
  }
  // A decreasing start still gives bounds that cover every item in order.
  const std::vector<std::int32_t> broken = {0, 500, 3, 2, 900, 1000};
  expectCover(parallel::blocksByEntries(broken.data(), 5, 4), 5, "decreasing starts");
}

TEST(Parallel, RunBlocksRunsEveryBlockOnce) {
  for (int blocks : {1, 2, 5, 64, 256}) {
    for (int count : {1, 2, 7, 15, 300}) {
      std::vector<std::atomic<int>> runs(static_cast<std::size_t>(blocks));
      parallel::runBlocks(blocks, count, [&](int b) { runs[static_cast<std::size_t>(b)]++; });
      for (int b = 0; b < blocks; ++b)
        ASSERT_EQ(runs[static_cast<std::size_t>(b)].load(), 1)
            << blocks << " blocks, " << count << " threads, block " << b;
    }
  }
  bool ran = false;
  parallel::runBlocks(0, 4, [&](int) { ran = true; });
  EXPECT_FALSE(ran);
}

TEST(Parallel, ThreadsThatCannotStartLeaveTheirShareToTheOthers) {
  // The system gives the first `available` threads, then refuses.
  struct Refusing {
    int *available;
    std::thread operator()(const std::function<void()> &work) const {
      if ((*available)-- <= 0)
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      return std::thread(work);
    }
  };
  for (int available : {0, 1, 3}) {
    std::vector<std::atomic<int>> runs(64);
    int left = available;
    parallel::runBlocksWith(Refusing{&left}, 64, 15,
                            [&](int b) { runs[static_cast<std::size_t>(b)]++; });
    for (int b = 0; b < 64; ++b)
      ASSERT_EQ(runs[static_cast<std::size_t>(b)].load(), 1) << available << " threads, block " << b;
  }
}

// The threads runBlocks starts give every task room on their stacks: a
// quarter of a megabyte of locals, far more than any kernel takes.
TEST(Parallel, ThreadsGiveTheirTasksRoomOnTheStack) {
  std::vector<std::atomic<int>> runs(30);
  parallel::runBlocks(30, 15, [&](int b) {
    volatile char room[256 * 1024];
    for (std::size_t k = 0; k < sizeof room; k += 1024) room[k] = static_cast<char>(b);
    runs[static_cast<std::size_t>(b)] += room[sizeof room - 1024] == static_cast<char>(b);
  });
  for (int b = 0; b < 30; ++b) EXPECT_EQ(runs[static_cast<std::size_t>(b)].load(), 1) << b;
}

TEST(Parallel, AnExceptionInABlockReachesTheCallerAfterTheJoin) {
  for (int count : {1, 2, 15}) {
    std::atomic<int> finished{0};
    try {
      parallel::runBlocks(64, count, [&](int b) {
        if (b == 5) throw std::runtime_error("block 5");
        finished++;
      });
      ADD_FAILURE() << "no exception with " << count << " threads";
    } catch (const std::runtime_error &e) {
      EXPECT_STREQ(e.what(), "block 5");
    }
    // Blocks before the failing one were handed out first and ran.
    EXPECT_GE(finished.load(), 5) << count << " threads";
  }
}

TEST(Parallel, LaterBlocksWaitForTheFlagsOfEarlierOnes) {
  // Block b + 8 reads what block b wrote.
  for (int count : {1, 2, 7, 15}) {
    std::vector<int> written(8, 0), read(8, -1);
    parallel::BlockFlags flags;
    parallel::runBlocks(16, count, [&](int task) {
      if (task < 8) {
        written[static_cast<std::size_t>(task)] = task + 100;
        flags.raise(task);
      } else {
        flags.waitFor(task - 8);
        read[static_cast<std::size_t>(task - 8)] = written[static_cast<std::size_t>(task - 8)];
      }
    });
    for (int b = 0; b < 8; ++b) EXPECT_EQ(read[static_cast<std::size_t>(b)], b + 100);
  }
}

namespace {

template <class Index>
struct Symmetric {
  threads::Pattern<Index> pattern;
  std::vector<double> pr, x;
};

template <class Index>
Symmetric<Index> symmetricCase(int nr, int nc, int r, bool full) {
  Symmetric<Index> s;
  s.pattern = threads::bandPattern<Index>(nr, nc, r, full);
  s.pr.resize(s.pattern.ir.size());
  for (std::size_t k = 0; k < s.pr.size(); ++k) s.pr[k] = threads::hashValue(k) - 0.25;
  s.x.resize(s.pattern.n);
  for (std::size_t i = 0; i < s.x.size(); ++i) s.x[i] = threads::hashValue(i + 99) - 0.5;
  return s;
}

bool sameBits(const std::vector<double> &a, const std::vector<double> &b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// The product and the row sums over the blocks against the one-thread
// kernels: equal up to rounding (relative to the sum of the magnitudes
// that meet in a row), and equal bit for bit whatever the thread count.
bool samePlan(const pixgraph::SymmetricBlocks &a, const pixgraph::SymmetricBlocks &b) {
  if (a.count != b.count || a.work != b.work) return false;
  for (int k = 0; k < a.count; ++k)
    if (a.columns[k] != b.columns[k] || a.rowFirst[k] != b.rowFirst[k] ||
        a.rowEnd[k] != b.rowEnd[k] || a.offset[k] != b.offset[k])
      return false;
  return a.columns[a.count] == b.columns[b.count] && a.offset[a.count] == b.offset[b.count];
}

template <class Index>
void checkBlockedKernels(int nr, int nc, int r, bool full) {
  const Symmetric<Index> s = symmetricCase<Index>(nr, nc, r, full);
  const Index n = static_cast<Index>(s.pattern.n);
  const Index *ir = s.pattern.ir.data(), *jc = s.pattern.jc.data();
  const std::string what = std::to_string(nr) + " x " + std::to_string(nc) + " radius " +
                           std::to_string(r) + (full ? ", both triangles" : "");

  std::vector<double> serial(s.pattern.n), magnitude(s.pattern.n);
  pixgraph::CSRsymm_VecMult_CAB_double_tril<Index>(n, s.pr.data(), ir, jc, s.x.data(),
                                                   serial.data());
  std::vector<double> absPr(s.pr.size()), absX(s.x.size());
  for (std::size_t k = 0; k < s.pr.size(); ++k) absPr[k] = std::fabs(s.pr[k]);
  for (std::size_t i = 0; i < s.x.size(); ++i) absX[i] = std::fabs(s.x[i]);
  pixgraph::CSRsymm_VecMult_CAB_double_tril<Index>(n, absPr.data(), ir, jc, absX.data(),
                                                   magnitude.data());
  std::vector<double> serialSums(s.pattern.n, 0.0), absSums(s.pattern.n, 0.0);
  pixgraph::symRowSums<Index>(serialSums.data(), ir, jc, s.pr.data(), n);
  pixgraph::symRowSums<Index>(absSums.data(), ir, jc, absPr.data(), n);

  const pixgraph::SymmetricBlocks plan = pixgraph::planSymmetricBlocks<Index>(n, ir, jc, false);
  const pixgraph::SymmetricBlocks sumPlan = pixgraph::planSymmetricBlocks<Index>(n, ir, jc, true);
  ASSERT_GT(plan.count, 1) << what;
  ASSERT_GT(sumPlan.count, 1) << what;
  std::vector<double> first, firstSums;
  for (int count : threads::counts()) {
    // The plan made on count threads is the plan made on one.
    EXPECT_TRUE(samePlan(pixgraph::planSymmetricBlocks<Index>(n, ir, jc, false, count), plan))
        << what << ", plan on " << count << " threads";
    EXPECT_TRUE(samePlan(pixgraph::planSymmetricBlocks<Index>(n, ir, jc, true, count), sumPlan))
        << what << ", plan of the sums on " << count << " threads";
    // Work buffers holding what an earlier use left: the blocks clear them.
    const double stale = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> work(plan.workLength(), stale), y(s.pattern.n, -1.0);
    pixgraph::CSRsymm_VecMult_CAB_double_tril_blocks<Index>(plan, count, n, s.pr.data(), ir, jc,
                                                            s.x.data(), work.data(), y.data());
    std::vector<double> sumWork(sumPlan.workLength(), stale), d(s.pattern.n, 0.0);
    pixgraph::symRowSumsBlocks<Index>(sumPlan, count, d.data(), ir, jc, s.pr.data(), n,
                                      sumWork.data());
    if (first.empty()) {
      for (std::size_t i = 0; i < y.size(); ++i)
        ASSERT_NEAR(y[i], serial[i], 1e-14 * magnitude[i]) << what << ", row " << i;
      for (std::size_t i = 0; i < d.size(); ++i)
        ASSERT_NEAR(d[i], serialSums[i], 1e-14 * absSums[i]) << what << ", sum " << i;
      first = y;
      firstSums = d;
    } else {
      EXPECT_TRUE(sameBits(y, first)) << what << ", product with " << count << " threads";
      EXPECT_TRUE(sameBits(d, firstSums)) << what << ", sums with " << count << " threads";
    }
  }
}

}  // namespace

TEST(Parallel, BlockedSymmetricKernelsMatchOneThread) {
  checkBlockedKernels<std::int32_t>(200, 150, 4, false);
  checkBlockedKernels<std::int64_t>(120, 100, 5, false);
  checkBlockedKernels<std::size_t>(150, 90, 5, false);
  // The whole symmetric matrix stored: every block also writes rows before
  // its first column; the row sums skip those entries.
  checkBlockedKernels<std::int32_t>(140, 100, 4, true);
}

namespace {

// symmetricCase with every stride-th column also reaching the last row, as
// far links do: every block's part then runs to the end of the matrix.
template <class Index>
Symmetric<Index> farLinkCase(int nr, int nc, int r, int stride) {
  Symmetric<Index> s = symmetricCase<Index>(nr, nc, r, false);
  const std::size_t n = s.pattern.n;
  std::vector<Index> jc = {0}, ir;
  for (std::size_t c = 0; c < n; ++c) {
    ir.insert(ir.end(), s.pattern.ir.begin() + static_cast<std::ptrdiff_t>(s.pattern.jc[c]),
              s.pattern.ir.begin() + static_cast<std::ptrdiff_t>(s.pattern.jc[c + 1]));
    if (c % static_cast<std::size_t>(stride) == 0 && static_cast<std::size_t>(ir.back()) < n - 1)
      ir.push_back(static_cast<Index>(n - 1));
    jc.push_back(static_cast<Index>(ir.size()));
  }
  s.pattern.jc = jc;
  s.pattern.ir = ir;
  s.pr.resize(ir.size());
  for (std::size_t k = 0; k < s.pr.size(); ++k) s.pr[k] = threads::hashValue(k + 7) - 0.25;
  return s;
}

// values sandwiched between two guards of a value no kernel writes.
template <class T = double>
struct Guarded {
  static constexpr std::size_t kGuard = 16;
  static constexpr T kMark = -12345;
  std::vector<T> store;
  Guarded(std::size_t length, T fill) : store(length + 2 * kGuard, kMark) {
    std::fill(store.begin() + kGuard, store.end() - kGuard, fill);
  }
  T *data() { return store.data() + kGuard; }
  bool guardsKept() const {
    for (std::size_t k = 0; k < kGuard; ++k)
      if (store[k] != kMark || store[store.size() - 1 - k] != kMark) return false;
    return true;
  }
};

// The block product of s for a table of column counts and group widths
// against the vector product with the same plan on each column, bit for bit,
// on every thread count: into stale work and result buffers of exactly the
// length the product asks for, and in place (Y the storage of X). The same
// for the products of float columns, whose every value is the double
// product's on the same values rounded once (the vector product too, its
// sums of one block in the work buffer).
template <class Index>
void checkBlockProduct(const Symmetric<Index> &s, const std::string &what) {
  const Index n = static_cast<Index>(s.pattern.n);
  const std::size_t rows = s.pattern.n;
  const Index *ir = s.pattern.ir.data(), *jc = s.pattern.jc.data();
  const pixgraph::SymmetricBlocks plan = pixgraph::planSymmetricBlocks<Index>(n, ir, jc, false);
  struct Case {
    std::size_t columns, width;  // width 0: the plan's choice
  };
  // The plan's choice, by rows in one group, one column a group, the
  // kernel's steps of four and two and a last group narrower than the others.
  const Case cases[] = {{2, 0}, {5, 0}, {13, 0}, {13, 4}, {13, 5}, {9, 1},
                        {7, 2}, {6, 3}, {12, 8}, {17, 16}, {4, 4}};
  const double stale = std::numeric_limits<double>::quiet_NaN();
  for (const Case &c : cases) {
    const std::string where =
        what + ", " + std::to_string(c.columns) + " columns " +
        (pixgraph::productByColumns(plan, c.columns, c.width)
             ? std::string("one by one")
             : "in groups of " + std::to_string(pixgraph::groupWidth(plan, c.columns, c.width)));
    std::vector<double> X(rows * c.columns), want(rows * c.columns);
    for (std::size_t e = 0; e < X.size(); ++e) X[e] = threads::hashValue(e + 5 * c.columns) - 0.5;
    std::vector<double> vectorWork(std::max<std::size_t>(1, plan.workLength()));
    for (std::size_t j = 0; j < c.columns; ++j)
      pixgraph::CSRsymm_VecMult_CAB_double_tril_blocks<Index>(
          plan, 1, n, s.pr.data(), ir, jc, X.data() + j * rows, vectorWork.data(),
          want.data() + j * rows);
    const std::size_t length = pixgraph::blockWorkLength(plan, rows, c.columns, c.width);
    for (int count : threads::counts()) {
      for (const bool inPlace : {false, true}) {
        const std::string form =
            where + " on " + std::to_string(count) + " threads" + (inPlace ? ", in place" : "");
        Guarded<> work(length, stale), Y(X.size(), stale);
        if (inPlace) std::copy(X.begin(), X.end(), Y.data());
        pixgraph::CSRsymm_MatMult_CAB_double_tril_blocks<Index>(
            plan, count, n, c.columns, s.pr.data(), ir, jc, inPlace ? Y.data() : X.data(),
            work.data(), Y.data(), c.width);
        EXPECT_TRUE(work.guardsKept()) << form << ": written outside the work buffer";
        EXPECT_TRUE(Y.guardsKept()) << form << ": written outside the result";
        for (std::size_t j = 0; j < c.columns; ++j)
          EXPECT_EQ(std::memcmp(Y.data() + j * rows, want.data() + j * rows, rows * sizeof(double)),
                    0)
              << form << ", column " << j;
      }
    }
    // Floats: X rounded, the double product on it rounded once.
    std::vector<float> Xs(X.size()), wantSingle(X.size());
    std::vector<double> widened(X.size()), product(X.size());
    for (std::size_t e = 0; e < X.size(); ++e) widened[e] = Xs[e] = static_cast<float>(X[e]);
    for (std::size_t j = 0; j < c.columns; ++j)
      pixgraph::CSRsymm_VecMult_CAB_double_tril_blocks<Index>(
          plan, 1, n, s.pr.data(), ir, jc, widened.data() + j * rows, vectorWork.data(),
          product.data() + j * rows);
    for (std::size_t e = 0; e < X.size(); ++e) wantSingle[e] = static_cast<float>(product[e]);
    const auto expectSingle = [&](const float *got, std::size_t j, const std::string &form) {
      EXPECT_EQ(std::memcmp(got, wantSingle.data() + j * rows, rows * sizeof(float)), 0)
          << form << ", column " << j;
    };
    {
      Guarded<> work(plan.singleWorkLength(), stale);
      Guarded<float> y(rows, std::numeric_limits<float>::quiet_NaN());
      pixgraph::CSRsymm_VecMult_CAB_single_tril_blocks<Index>(plan, 2, n, s.pr.data(), ir, jc,
                                                              Xs.data(), work.data(), y.data());
      EXPECT_TRUE(work.guardsKept() && y.guardsKept()) << where << ": the vector product of floats";
      expectSingle(y.data(), 0, where + ": the vector product of floats");
    }
    const std::size_t singleLength =
        pixgraph::blockWorkLengthSingle(plan, rows, c.columns, c.width);
    for (int count : threads::counts()) {
      for (const bool inPlace : {false, true}) {
        const std::string form = where + ", floats on " + std::to_string(count) + " threads" +
                                 (inPlace ? ", in place" : "");
        Guarded<> work(singleLength, stale);
        Guarded<float> Y(X.size(), std::numeric_limits<float>::quiet_NaN());
        if (inPlace) std::copy(Xs.begin(), Xs.end(), Y.data());
        pixgraph::CSRsymm_MatMult_CAB_single_tril_blocks<Index>(
            plan, count, n, c.columns, s.pr.data(), ir, jc, inPlace ? Y.data() : Xs.data(),
            work.data(), Y.data(), c.width);
        EXPECT_TRUE(work.guardsKept()) << form << ": written outside the work buffer";
        EXPECT_TRUE(Y.guardsKept()) << form << ": written outside the result";
        for (std::size_t j = 0; j < c.columns; ++j) expectSingle(Y.data() + j * rows, j, form);
      }
    }
  }
}

}  // namespace

TEST(Parallel, BlockProductInGroupsGivesEachColumnTheVectorBits) {
  // Far links: every block's part runs to the last row.
  const Symmetric<std::int32_t> far = farLinkCase<std::int32_t>(160, 120, 4, 50);
  const pixgraph::SymmetricBlocks plan = pixgraph::planSymmetricBlocks<std::int32_t>(
      static_cast<std::int32_t>(far.pattern.n), far.pattern.ir.data(), far.pattern.jc.data(),
      false);
  ASSERT_GT(plan.count, 2);
  EXPECT_GT(plan.workLength(), 3 * far.pattern.n);
  checkBlockProduct(far, "far links");
  checkBlockProduct(farLinkCase<std::int64_t>(90, 80, 4, 7), "far links, 64-bit indices");
  // Column 0 reaching every row holds half the work, the others no entries:
  // the second block holds no column, and the first, long in the making,
  // reads X over the rows whose sums are made first.
  Symmetric<std::int32_t> star;
  {
    const std::size_t n = 140000;
    star.pattern.n = n;
    star.pattern.jc = {0};
    for (std::size_t r = 0; r < n; ++r) star.pattern.ir.push_back(static_cast<std::int32_t>(r));
    star.pattern.jc.push_back(static_cast<std::int32_t>(n));
    for (std::size_t c = 1; c < n; ++c) star.pattern.jc.push_back(static_cast<std::int32_t>(n));
    star.pr.resize(star.pattern.ir.size());
    for (std::size_t k = 0; k < star.pr.size(); ++k) star.pr[k] = threads::hashValue(k + 3) - 0.5;
    star.x.resize(n);
    const pixgraph::SymmetricBlocks starPlan = pixgraph::planSymmetricBlocks<std::int32_t>(
        static_cast<std::int32_t>(n), star.pattern.ir.data(), star.pattern.jc.data(), false);
    ASSERT_GT(starPlan.count, 2);
    EXPECT_EQ(starPlan.columns[1], starPlan.columns[2]);
  }
  checkBlockProduct(star, "a star");
  // A band: every group in one pass.
  checkBlockProduct(symmetricCase<std::size_t>(150, 90, 5, false), "band");
  // Both triangles stored: every block also writes rows before its first column.
  checkBlockProduct(symmetricCase<std::int32_t>(120, 100, 3, true), "both triangles");
  // One block: each column the vector product, on its own thread.
  const Symmetric<std::int32_t> small = symmetricCase<std::int32_t>(30, 20, 2, false);
  const pixgraph::SymmetricBlocks smallPlan = pixgraph::planSymmetricBlocks<std::int32_t>(
      static_cast<std::int32_t>(small.pattern.n), small.pattern.ir.data(), small.pattern.jc.data(),
      false);
  ASSERT_EQ(smallPlan.count, 1);
  checkBlockProduct(small, "one block");
  // A chain (two entries a column, an odd count of rows) cut into blocks: by
  // columns, each block of columns with its parts and copy (of floats, an
  // odd count of them).
  const Symmetric<std::int32_t> chain = symmetricCase<std::int32_t>(50001, 1, 1, false);
  const pixgraph::SymmetricBlocks chainPlan = pixgraph::planSymmetricBlocks<std::int32_t>(
      static_cast<std::int32_t>(chain.pattern.n), chain.pattern.ir.data(), chain.pattern.jc.data(),
      false);
  ASSERT_GT(chainPlan.count, 1);
  ASSERT_TRUE(pixgraph::productByColumns(chainPlan, 2));
  checkBlockProduct(chain, "a chain");
}

// How the block product takes its columns. By columns for one block, and
// for few entries a row with as many columns as blocks, each block of columns
// with its parts and a copy of a column, as many as the budget holds; by rows
// otherwise, in groups: all columns in one pass while their parts fit the
// budget, else as many multiples of four as fit, four at the least, never
// more than the columns, and wide enough that the groups stay countable,
// the work buffer holding x and one group's parts.
TEST(Parallel, BlockProductByColumnsOrByRowsInGroups) {
  // count blocks over n columns, of entries entries and parts doubles
  const auto makePlan = [](int count, std::size_t n, std::size_t entries, std::size_t parts) {
    pixgraph::SymmetricBlocks plan{};
    plan.count = count;
    plan.work = entries + n;
    for (int b = 0; b <= count; ++b) {
      plan.columns[b] = n * static_cast<std::size_t>(b) / static_cast<std::size_t>(count);
      plan.offset[b] = parts * static_cast<std::size_t>(b) / static_cast<std::size_t>(count);
    }
    return plan;
  };
  const std::size_t n = 1000, budget = pixgraph::kGroupParts, most = pixgraph::kMaxGroups;
  const std::size_t byColumns = 0;  // want: the width, or byColumns
  struct Case {
    const char *what;
    int count;
    std::size_t entries, parts, columns, width, want, length, blocks;
  };
  const Case cases[] = {
      {"one block", 1, 100 * n, 0, 12, 0, byColumns, 12 * n, 12},
      {"one block, an explicit width", 1, 100 * n, 0, 12, 4, byColumns, 12 * n, 12},
      {"one block of a million rows: three copies fit", 1, 0, 0, 12, 0, byColumns, 0, 3},
      {"few entries, as many columns as blocks", 4, 4 * n, 2 * n, 4, 0, byColumns, 3 * n, 1},
      {"few entries, fewer columns than blocks", 4, 4 * n, 2 * n, 3, 0, 3, 3 * n + 6 * n, 4},
      {"few entries, an explicit width", 4, 4 * n, 2 * n, 12, 4, 4, 12 * n + 8 * n, 12},
      {"more entries", 2, 4 * n + 1, 2 * n, 12, 0, 12, 12 * n + 24 * n, 2},
      {"parts of all columns within the budget", 2, 50 * n, budget / 12, 12, 0, 12,
       12 * n + budget / 12 * 12, 2},
      {"room for five columns", 2, 50 * n, budget / 5, 12, 0, 4, 12 * n + budget / 5 * 4, 6},
      {"room for nine columns", 2, 50 * n, budget / 9, 12, 0, 8, 12 * n + budget / 9 * 8, 4},
      {"room for nine of eight columns", 2, 50 * n, budget / 9, 8, 0, 8, 8 * n + budget / 9 * 8, 2},
      {"room for fewer than four", 2, 50 * n, budget / 2, 12, 0, 4, 12 * n + budget / 2 * 4, 6},
      {"fewer columns than four", 2, 50 * n, budget / 2, 3, 0, 3, 3 * n + budget / 2 * 3, 2},
      {"an explicit width", 2, 50 * n, budget, 12, 5, 5, 12 * n + budget * 5, 6},
      {"an explicit width beyond the columns", 2, 50 * n, budget, 12, 20, 12, 12 * n + budget * 12,
       2},
      {"too many groups", 2, 50 * n, 10, 4 * most + 1, 1, 5, (4 * most + 1) * n + 50, 256},
  };
  for (const Case &c : cases) {
    const std::size_t rows = c.entries == 0 ? std::size_t(1) << 20 : n;
    const pixgraph::SymmetricBlocks plan = makePlan(c.count, rows, c.entries, c.parts);
    const bool columns = pixgraph::productByColumns(plan, c.columns, c.width);
    EXPECT_EQ(columns, c.want == byColumns) << c.what;
    if (!columns) {
      EXPECT_EQ(pixgraph::groupWidth(plan, c.columns, c.width), c.want) << c.what;
    }
    const std::size_t length = c.entries == 0 ? 3 * rows : c.length;
    EXPECT_EQ(pixgraph::blockWorkLength(plan, rows, c.columns, c.width), length) << c.what;
    EXPECT_EQ(pixgraph::blockProductSize(plan, c.columns, c.width).count, c.blocks) << c.what;
  }
}

TEST(Parallel, SymmetricBlocksKeepTheirWorkBufferSmall) {
  // A band: 16 blocks, parts a little longer than the blocks' own rows.
  const auto band = threads::bandPattern<std::int32_t>(200, 150, 4);
  const pixgraph::SymmetricBlocks plan = pixgraph::planSymmetricBlocks<std::int32_t>(
      static_cast<std::int32_t>(band.n), band.ir.data(), band.jc.data(), false);
  EXPECT_EQ(plan.count, 16);
  EXPECT_LT(plan.workLength(), band.n + 16 * 5 * 200);
  // Every column reaching the last row, so every part runs to the end: 16
  // blocks would need 8.5 n doubles, 8 need 4.5 n, both above the budget of
  // 2 n + entries / 4 = 3.5 n, and 4 need 2.5 n.
  const std::size_t n = 200000;
  std::vector<std::int32_t> jc = {0}, ir;
  for (std::size_t c = 0; c < n; ++c) {
    for (std::size_t r = c; r < std::min(c + 5, n - 1); ++r) ir.push_back(static_cast<int>(r));
    ir.push_back(static_cast<int>(n - 1));
    jc.push_back(static_cast<std::int32_t>(ir.size()));
  }
  const pixgraph::SymmetricBlocks wide = pixgraph::planSymmetricBlocks<std::int32_t>(
      static_cast<std::int32_t>(n), ir.data(), jc.data(), false);
  EXPECT_EQ(wide.count, 4);
  EXPECT_LE(wide.workLength(), 2 * n + ir.size() / 4);
  EXPECT_EQ(wide.columns[wide.count], n);
}
