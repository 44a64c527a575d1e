// Every plug-in that shares its work among threads, through the own host, on
// inputs large enough for fifteen threads: the same bits for 1, 2, 7 and 15
// threads and from the single-threaded build, in place as well as into new
// outputs; the block form of the products, each column the bits of the
// vector call; the window list cut into blocks of image columns against a
// list built here; and every failed allocation of a call with a work buffer
// ending cleanly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "block_form.h"
#include "discretise/broadcast_vector_op_kernel.h"
#include "discretise/label_block_sums_kernel.h"
#include "discretise/row_argmax_kernel.h"
#include "gateway_checks.h"
#include "graph/window_pair_map_kernel.h"
#include "operators/block_dense_kernel.h"
#include "operators/coarse_correction_kernel.h"
#include "operators/diag_scale_sparse_kernel.h"
#include "operators/node_groups.h"
#include "operators/projected_sym_product_kernel.h"
#include "operators/unit_norm_columns_kernel.h"
#include "parallel/parallel.h"
#include "sparse_kernels/symmetric_blocks.h"
#include "thread_env.h"

using namespace mexhost;
using gateway::args;
namespace parallel = pixgraph::parallel;

namespace {

const Plugin &serialPlugin(const std::string &name) {
  static std::map<std::string, std::unique_ptr<Plugin>> loaded;
  auto &slot = loaded[name];
  if (!slot) {
    slot = std::make_unique<Plugin>(std::string(PIXGRAPH_SERIAL_PLUGIN_DIR) + "/" + name +
                                    PIXGRAPH_PLUGIN_SUFFIX);
  }
  return *slot;
}

bool sameBytes(const void *a, const void *b, std::size_t bytes) {
  return bytes == 0 || (a != nullptr && b != nullptr && std::memcmp(a, b, bytes) == 0);
}

// The same class, shape, storage and bits of every value.
bool sameArray(const mxArray *a, const mxArray *b) {
  if (a == nullptr || b == nullptr) return a == b;
  if (mxGetClassID(a) != mxGetClassID(b) || mxGetM(a) != mxGetM(b) || mxGetN(a) != mxGetN(b) ||
      mxIsSparse(a) != mxIsSparse(b) || mxIsComplex(a) != mxIsComplex(b))
    return false;
  const std::size_t size = mxGetElementSize(a);
  if (mxIsSparse(a)) {
    const std::size_t n = mxGetN(a), entries = static_cast<std::size_t>(mxGetJc(a)[n]);
    return sameBytes(mxGetJc(a), mxGetJc(b), (n + 1) * sizeof(mwIndex)) &&
           sameBytes(mxGetIr(a), mxGetIr(b), entries * sizeof(mwIndex)) &&
           sameBytes(mxGetPr(a), mxGetPr(b), entries * size) &&
           (!mxIsComplex(a) || sameBytes(mxGetPi(a), mxGetPi(b), entries * size));
  }
  const std::size_t bytes = mxGetNumberOfElements(a) * size;
  return sameBytes(mxGetData(a), mxGetData(b), bytes) &&
         (!mxIsComplex(a) || sameBytes(mxGetImagData(a), mxGetImagData(b), bytes));
}

using Inputs = std::function<std::vector<ArrayPtr>()>;

// What a call gave: its outputs, or (in place) the input it wrote.
struct Outcome {
  std::vector<ArrayPtr> arrays;
  std::vector<ArrayPtr> keep;  // the inputs, alive while arrays point into them
};

// options.maxNumCompThreads answers a plug-in built as MATLAB's mex builds
// it, which asks it once (threads::hostQuestions); a serial build never asks.
Outcome run(const Plugin &p, int nlhs, const Inputs &make, int written, const std::string &what,
            const CallOptions &options, const std::vector<std::string> &asked) {
  Outcome o;
  o.keep = make();
  CallResult r = p.call(nlhs, gateway::raw(o.keep), options);
  EXPECT_TRUE(r.ok) << what << ": " << r.errorText;
  EXPECT_EQ(r.leftBlocks, 0) << what;
  EXPECT_EQ(r.leftArrays, 0) << what;
  EXPECT_EQ(r.calledBack, asked) << what;
  if (written >= 0) {
    o.arrays.push_back(std::move(o.keep[static_cast<std::size_t>(written)]));
  } else {
    for (ArrayPtr &a : r.outputs) o.arrays.push_back(std::move(a));
  }
  return o;
}

// The call at every thread count of the tests and from the single-threaded
// build gives the same bits; written names the input that a call without
// outputs overwrites (-1: compare the outputs).
void expectSameBits(const std::string &name, int nlhs, const Inputs &make, const std::string &what,
                    int written = -1) {
  const Outcome serial =
      run(serialPlugin(name), nlhs, make, written, what + ", serial build", CallOptions(), {});
  for (int count : threads::counts()) {
    // The count from the host's answer where it is asked, else from the environment.
    threads::Scoped scoped(count);
    const ArrayPtr answer = scalar(count);
    CallOptions options;
    options.maxNumCompThreads = answer.get();
    const std::string at = what + " with " + std::to_string(count) + " threads";
    const Outcome o = run(plugin(name), nlhs, make, written, at, options, threads::hostQuestions());
    ASSERT_EQ(o.arrays.size(), serial.arrays.size()) << at;
    for (std::size_t k = 0; k < o.arrays.size(); ++k)
      EXPECT_TRUE(sameArray(o.arrays[k].get(), serial.arrays[k].get())) << at << ", output " << k;
  }
}

// The work is large enough that fifteen threads share it.
void expectFifteenThreads(std::uint64_t work, int blocks, const parallel::Grain &grain,
                          const std::string &what) {
  EXPECT_GE(blocks, 15) << what;
  EXPECT_EQ(parallel::threadsFor(work, blocks, 15, grain), 15) << what;
}

std::vector<double> hashed(std::size_t count, std::uint64_t seed, double lo, double hi) {
  std::vector<double> v(count);
  for (std::size_t k = 0; k < count; ++k) v[k] = lo + (hi - lo) * threads::hashValue(k + seed);
  return v;
}

// The lower triangle of the pixel graph of a 220 x 150 image within radius
// 5 (about two million entries) with values in (-0.25, 0.75].
ArrayPtr bandMatrix() {
  const auto p = threads::bandPattern<mwIndex>(220, 150, 5);
  const std::vector<double> pr = hashed(p.ir.size(), 7, -0.25, 0.75);
  const auto n = static_cast<mwSize>(p.n);
  return sparse(n, n, p.jc, p.ir, pr);
}

std::size_t bandOrder() { return 220 * 150; }

// bandMatrix with an entry in its last row from every 300th column as well:
// the last rows are then reached by every block, so a row's parts are summed
// from many blocks, and their order shows in the bits.
ArrayPtr farReachingMatrix() {
  const auto band = threads::bandPattern<mwIndex>(220, 150, 5);
  const std::size_t n = band.n;
  std::vector<mwIndex> jc = {0}, ir;
  for (std::size_t c = 0; c < n; ++c) {
    ir.insert(ir.end(), band.ir.begin() + band.jc[c], band.ir.begin() + band.jc[c + 1]);
    if (c % 300 == 0 && static_cast<std::size_t>(ir.back()) < n - 1)
      ir.push_back(static_cast<mwIndex>(n - 1));
    jc.push_back(static_cast<mwIndex>(ir.size()));
  }
  return sparse(static_cast<mwSize>(n), static_cast<mwSize>(n), jc, ir,
                hashed(ir.size(), 9, -0.25, 0.75));
}

// A new sparse array holding what a holds, its imaginary values too.
ArrayPtr copyOf(const mxArray *a) {
  const SparseCopy s = readSparse(a);
  return sparse(static_cast<mwSize>(s.rows), static_cast<mwSize>(s.cols),
                std::vector<mwIndex>(s.jc.begin(), s.jc.end()),
                std::vector<mwIndex>(s.ir.begin(), s.ir.end()), s.pr, s.pi);
}

// Constraints on the n pixels of bandMatrix, indicators of disjoint sets
// of pixels: A'*A is diagonal, and R its square root.
struct Constraints {
  std::vector<mwIndex> ajc = {0}, air, rjc = {0}, rir;
  std::vector<double> apr, rpr;
  std::size_t n, k;
  // Three constraints, row p in constraint p % 3; with tiles, runs of six
  // rows as the tiles of an image, every seventh row in none, so that the
  // projections of a block are shared among threads by constraints.
  explicit Constraints(std::size_t pixels, bool tiles = false)
      : n(pixels), k(tiles ? (pixels + 5) / 6 : 3) {
    for (std::size_t c = 0; c < k; ++c) {
      for (std::size_t p = tiles ? 6 * c : c; p < (tiles ? std::min(n, 6 * c + 6) : n);
           p += tiles ? 1 : 3) {
        if (tiles && p % 7 == 6) continue;
        air.push_back(static_cast<mwIndex>(p));
        apr.push_back(1.0);
      }
      ajc.push_back(static_cast<mwIndex>(air.size()));
      rir.push_back(static_cast<mwIndex>(c));
      rjc.push_back(static_cast<mwIndex>(c + 1));
      rpr.push_back(std::sqrt(static_cast<double>(ajc[c + 1] - ajc[c])));
    }
  }
  ArrayPtr A() const {
    return sparse(static_cast<mwSize>(n), static_cast<mwSize>(k), ajc, air, apr);
  }
  ArrayPtr R() const {
    return sparse(static_cast<mwSize>(k), static_cast<mwSize>(k), rjc, rir, rpr);
  }
};

// The symmetric kernels cut W, of order n, into blocks enough for fifteen threads.
void expectSymmetricBlocksForFifteen(const mxArray *W, std::size_t n) {
  const pixgraph::SymmetricBlocks plan = pixgraph::planSymmetricBlocks<mwIndex>(
      static_cast<mwIndex>(n), mxGetIr(W), mxGetJc(W), false);
  expectFifteenThreads(plan.work, plan.count, pixgraph::kSymmetricGrain, "W");
}

// The block forms of lower_sym_product on W and of projected_sym_product on
// W with each pair (A, R) of constraints, as their inputs around x.
using ProductForms = std::vector<std::pair<const char *, block_form::Inputs>>;
ProductForms productForms(
    const mxArray *W, const std::vector<std::pair<const mxArray *, const mxArray *>> &constraints) {
  using Raw = std::vector<const mxArray *>;
  ProductForms forms = {{"lower_sym_product", [W](const mxArray *x) { return Raw{x, W}; }}};
  for (const auto &c : constraints) {
    forms.push_back({"projected_sym_product", [W, c](const mxArray *x) {
                       return Raw{x, W, c.first, c.second};
                     }});
  }
  return forms;
}

// Every form's block call on the n x b X, at every thread count, against
// the vector calls on its columns.
void expectBlockBitsAtEveryCount(const ProductForms &forms, std::size_t n, std::size_t b,
                                 const std::vector<double> &X, const std::string &what) {
  for (const auto &product : forms) {
    const std::vector<double> want =
        block_form::vectorCalls(product.first, n, b, X, product.second);
    for (int count : threads::counts()) {
      threads::Scoped scoped(count);
      block_form::expectBlockBits(
          product.first, n, b, X, product.second, want,
          std::string(product.first) + ", " + what + " with " + std::to_string(count) + " threads");
    }
  }
}

}  // namespace

TEST(Threads, SymmetricProductsAndRowSums) {
  const ArrayPtr W = bandMatrix();
  const std::size_t n = bandOrder();
  expectSymmetricBlocksForFifteen(W.get(), n);
  auto x = [n] { return column(hashed(n, 3, -0.5, 0.5)); };
  auto copyW = [&W] { return copyOf(W.get()); };
  expectSameBits(
      "lower_sym_product", 1, [&] { return args(x(), copyW()); }, "lower_sym_product");
  expectSameBits(
      "sym_row_sums", 1, [&] { return args(copyW()); }, "sym_row_sums");

  const Constraints c(n);
  expectSameBits(
      "projected_sym_product", 1, [&] { return args(x(), copyW(), c.A(), c.R()); },
      "projected_sym_product");
}

// The block form of both products: at every thread count each column has the
// bits of the vector call on it, for one column, two, an odd count and more
// than sixteen; the parts of the last pass the group budget, so its columns
// go in groups, the last of them narrower.
TEST(Threads, BlockProductsGiveEachColumnTheBitsOfTheVectorCall) {
  const ArrayPtr W = farReachingMatrix();
  const std::size_t n = bandOrder();
  expectSymmetricBlocksForFifteen(W.get(), n);
  {
    const pixgraph::SymmetricBlocks plan = pixgraph::planSymmetricBlocks<mwIndex>(
        static_cast<mwIndex>(n), mxGetIr(W.get()), mxGetJc(W.get()), false);
    const std::size_t width = pixgraph::groupWidth(plan, 17);
    EXPECT_GT(pixgraph::saturatingProduct(plan.workLength(), 17), pixgraph::kGroupParts);
    EXPECT_LT(width, std::size_t(17));
    EXPECT_NE(17 % width, std::size_t(0));
    EXPECT_EQ(pixgraph::groupWidth(plan, 5), std::size_t(5));
  }
  const Constraints c(n), tiles(n, true);
  const ArrayPtr A = c.A(), R = c.R(), tileA = tiles.A(), tileR = tiles.R();
  {
    const pixgraph::SparseArrays<mwIndex> a = {static_cast<mwIndex>(n),
                                               static_cast<mwIndex>(tiles.k), mxGetPr(tileA.get()),
                                               mxGetIr(tileA.get()), mxGetJc(tileA.get())};
    const parallel::Blocks blocks = pixgraph::tileBlocks(a, 17);
    // the tiles' projections of 17 columns are shared among four threads
    EXPECT_GE(parallel::threadsFor(blocks.work, blocks.count, 15, pixgraph::kConstraintGrain), 4);
  }
  const ProductForms forms =
      productForms(W.get(), {{A.get(), R.get()}, {tileA.get(), tileR.get()}});
  for (const std::size_t b : {1, 2, 5, 17}) {
    const std::vector<double> X = hashed(n * b, 40 + b, -0.5, 0.5);
    expectBlockBitsAtEveryCount(forms, n, b, X, "b = " + std::to_string(b));
  }
}

// Products by columns, each column with the bits of the vector call, the
// columns shared among threads, for both products, projected_sym_product in
// place on disjoint constraints: a plan of one block (a matrix of few
// entries), and a matrix of few entries a row cut into blocks.
TEST(Threads, ProductsByColumnsShareTheirColumns) {
  const std::size_t b = 13;
  struct Case {
    const char *what;
    std::size_t n, stride;  // an entry below the diagonal every stride columns
    bool oneBlock;
  };
  const Case cases[] = {{"one block", 40000, 100, true}, {"blocks", 140000, 1, false}};
  for (const Case &c : cases) {
    const std::size_t n = c.n;
    std::vector<mwIndex> jc = {0}, ir;
    for (std::size_t col = 0; col < n; ++col) {
      ir.push_back(static_cast<mwIndex>(col));
      if (col % c.stride == 0 && col + 37 < n) ir.push_back(static_cast<mwIndex>(col + 37));
      jc.push_back(static_cast<mwIndex>(ir.size()));
    }
    const ArrayPtr W = sparse(static_cast<mwSize>(n), static_cast<mwSize>(n), jc, ir,
                              hashed(ir.size(), 13, -0.5, 1.0));
    const pixgraph::SymmetricBlocks plan = pixgraph::planSymmetricBlocks<mwIndex>(
        static_cast<mwIndex>(n), ir.data(), jc.data(), false);
    EXPECT_EQ(plan.count == 1, c.oneBlock) << c.what;
    EXPECT_TRUE(pixgraph::productByColumns(plan, b)) << c.what;
    const pixgraph::SymmetricSize size = pixgraph::blockProductSize(plan, b);
    EXPECT_GE(parallel::threadsFor(size.work, size.count, 15, pixgraph::kSymmetricGrain), 4)
        << c.what;
    const Constraints tiles(n, true);
    const ArrayPtr A = tiles.A(), R = tiles.R();
    const std::vector<double> X = hashed(n * b, 61, -0.5, 0.5);
    expectBlockBitsAtEveryCount(productForms(W.get(), {{A.get(), R.get()}}), n, b, X, c.what);
  }
}

TEST(Threads, DiagonalScaling) {
  const ArrayPtr W = bandMatrix();
  const std::size_t n = bandOrder();
  const parallel::Blocks blocks =
      pixgraph::diagScaleBlocks(static_cast<mwIndex>(n), mxGetJc(W.get()));
  expectFifteenThreads(blocks.work, blocks.count, parallel::kStreamingGrain, "S");
  auto d = [n](std::uint64_t seed) { return column(hashed(n, seed, 0.5, 2.0)); };
  auto copyW = [&W] { return copyOf(W.get()); };
  expectSameBits(
      "diag_scale_sparse", 1, [&] { return args(copyW(), d(1), d(2)); }, "both sides");
  expectSameBits(
      "diag_scale_sparse", 1, [&] { return args(copyW(), dense(0, 0, {}), d(2)); }, "columns only");
  // Complex S: the imaginary values are scaled in their own pass.
  const SparseCopy s = readSparse(W.get());
  const std::vector<mwIndex> jc(s.jc.begin(), s.jc.end()), ir(s.ir.begin(), s.ir.end());
  const std::vector<double> pi = hashed(ir.size(), 11, -1.0, 1.0);
  auto complexW = [&] {
    return sparse(static_cast<mwSize>(n), static_cast<mwSize>(n), jc, ir, s.pr, pi);
  };
  expectSameBits(
      "diag_scale_sparse", 1, [&] { return args(complexW(), d(1), dense(0, 0, {})); },
      "complex, rows only");
}

TEST(Threads, AffinityModes) {
  // A 90 x 70 image, radius 3: about 150 thousand entries, enough blocks of
  // weights for fifteen threads.
  const int nr = 90, nc = 70, n = nr * nc, bins = 4;
  const auto p = threads::bandPattern<std::uint32_t>(nr, nc, 3);
  const parallel::Blocks blocks =
      parallel::blocksByEntries(p.jc.data(), p.n, parallel::kComputeGrain);
  expectFifteenThreads(blocks.work, blocks.count, parallel::kComputeGrain, "pattern");
  const std::vector<double> rows(p.ir.begin(), p.ir.end()), starts(p.jc.begin(), p.jc.end());
  const auto un = static_cast<std::size_t>(n);
  std::vector<double> nodes(un), phase = hashed(un, 5, 0.0, 3.0);
  for (std::size_t k = 0; k < un; ++k) {
    nodes[k] = static_cast<double>(k + 1);
    phase[k] = std::floor(phase[k]);
  }
  auto image = [&](std::uint64_t seed) { return dense(nr, nc, hashed(un, seed, 0.0, 1.0)); };
  auto histograms = [&] { return denseND({n, 1, bins}, hashed(un * bins, 21, 0.0, 1.0)); };
  auto contour = [&](std::vector<Field> f) {
    f.emplace_back("ephase", dense(nr, nc, phase));
    f.emplace_back("isPhase", scalar(1));
    return f;
  };
  struct Mode {
    const char *name;
    std::function<std::vector<Field>()> fields;
  };
  const Mode modes[] = {
      {"F", [&] { return fields("F", dense(n, 3, hashed(un * 3, 1, 0.0, 2.0))); }},
      {"IC", [&] { return contour(fields("emag", image(2))); }},
      {"hist",
       [&] { return contour(fields("F", histograms(), "hist", image(3), "map", column(nodes))); }},
      {"multiscale",
       [&] {
         return contour(fields("emag", image(4), "F", denseND({nr, nc, 2}, hashed(un * 2, 8, 0, 1)),
                               "location", column(nodes)));
       }},
      {"multiscale_option",
       [&] {
         return contour(fields("mode2", string("mixed"), "emag", image(4), "F",
                               denseND({nr, nc, 2}, hashed(un * 2, 8, 0, 1)), "location",
                               column(nodes)));
       }},
      {"multiscale_hist",
       [&] {
         return contour(fields("F", histograms(), "hist", image(3), "map", column(nodes),
                               "location", column(nodes)));
       }},
  };
  for (const Mode &m : modes) {
    auto inputs = [&] {
      std::vector<Field> f = m.fields();
      f.insert(f.begin(), Field("mode", string(m.name)));
      return args(uint32Column(rows), uint32Column(starts), structure(std::move(f)));
    };
    // One question, for the weights: the check of a pattern this size is one thread's work.
    expectSameBits("pixel_pair_weights", 1, inputs, std::string("mode ") + m.name);
  }
}

// The rows of a large pattern are checked in blocks that threads share; the
// fault reported is still the first in storage order, for every count.
TEST(Threads, PatternCheckReportsTheFirstFault) {
  const auto p = threads::bandPattern<std::uint32_t>(220, 150, 5);
  const int n = static_cast<int>(p.n);
  const parallel::Blocks blocks =
      parallel::blocksByEntries(p.jc.data(), p.n, parallel::kStreamingGrain);
  expectFifteenThreads(blocks.work, blocks.count, parallel::kStreamingGrain, "pattern");
  // A column early in the pattern and one late in it, in different blocks.
  const int early = 4000, late = 30000;
  ASSERT_LT(p.jc[early + 1], p.jc[late]);
  struct Case {
    std::vector<std::pair<int, double>> faults;  // (column, its second row's new value)
    std::string id, text;
  };
  const std::string order = "pixel_pair_weights:rowOrder", range = "pixel_pair_weights:rowIndex";
  auto second = [&](int column) { return static_cast<double>(p.ir[p.jc[column] + 1]); };
  const Case cases[] = {
      {{{late, -1}, {early, 0}},
       order,
       "Row indices of column 4000 must ascend strictly, but 0 follows " +
           std::to_string(p.ir[p.jc[early]]) + "."},
      {{{early, n}, {late, 0}},
       range,
       "Row index " + std::to_string(n) + " in column 4000 lies outside 0 to " +
           std::to_string(n - 1) + "."},
      {{{late, -1}},
       range,
       "Row index -1 in column 30000 lies outside 0 to " + std::to_string(n - 1) + "."},
      {{{late, second(late) - 1}},
       order,
       "Row indices of column 30000 must ascend strictly, but " + std::to_string(p.ir[p.jc[late]]) +
           " follows " + std::to_string(p.ir[p.jc[late]]) + "."},
  };
  const std::vector<double> starts(p.jc.begin(), p.jc.end());
  for (int count : threads::counts()) {
    threads::Scoped scoped(count);
    std::vector<gateway::Refusal> refusals;
    for (const Case &c : cases) {
      std::vector<double> rows(p.ir.begin(), p.ir.end());
      for (const auto &f : c.faults) rows[p.jc[static_cast<std::size_t>(f.first)] + 1] = f.second;
      refusals.push_back(
          {c.text + " (" + std::to_string(count) + " threads)",
           args(int32Column(rows), int32Column(starts),
                structure(fields("mode", string("F"), "F", dense(n, 1, hashed(p.n, 3, 0, 1))))),
           gateway::exactly(c.id, c.text), 1, -1});
    }
    gateway::expectRefused("pixel_pair_weights", refusals);
  }
}

namespace {

// The unsampled window list of an nr x nc image, built here pixel by pixel:
// the pixel, the rows below it in its column within ri, then the window's
// rows in each of the next ci columns.
void expectWindowList(const CallResult &r, int nr, int nc, int ri, int ci,
                      const std::string &what) {
  ASSERT_TRUE(r.ok) << what << ": " << r.errorText;
  const auto *rows = static_cast<const std::uint32_t *>(mxGetData(r.out(0)));
  const auto *starts = static_cast<const std::uint32_t *>(mxGetData(r.out(1)));
  std::size_t k = 0;
  for (int c = 0; c < nc; ++c)
    for (int j = 0; j < nr; ++j) {
      const std::size_t p = static_cast<std::size_t>(j + c * nr);
      ASSERT_EQ(starts[p], k) << what << ", pixel " << p;
      for (int col = c; col <= std::min(c + ci, nc - 1); ++col)
        for (int row = col == c ? j : std::max(0, j - ri); row <= std::min(j + ri, nr - 1); ++row)
          ASSERT_EQ(rows[k++], static_cast<std::uint32_t>(row + col * nr)) << what;
    }
  EXPECT_EQ(starts[static_cast<std::size_t>(nr) * nc], k) << what;
  EXPECT_EQ(mxGetNumberOfElements(r.out(0)), k) << what;
}

}  // namespace

TEST(Threads, WindowListsInBlocksOfColumns) {
  struct Shape {
    double nr, nc, ri, ci;
  };
  // A radius wider than the image, a tall narrow image, and a wide short one.
  for (const Shape &s : {Shape{1000, 40, 2, 50}, Shape{20000, 3, 30, 1}, Shape{12, 9000, 3, 2}}) {
    const std::string what = std::to_string(static_cast<int>(s.nr)) + " x " +
                             std::to_string(static_cast<int>(s.nc)) + ", radii " +
                             std::to_string(static_cast<int>(s.ri)) + " " +
                             std::to_string(static_cast<int>(s.ci));
    auto inputs = [&] { return args(dense(1, 2, {s.nr, s.nc}), dense(1, 2, {s.ri, s.ci})); };
    {
      threads::Scoped fifteen(15);
      const std::vector<ArrayPtr> in = inputs();
      expectWindowList(plugin("window_pair_map").call(2, gateway::raw(in)), static_cast<int>(s.nr),
                       static_cast<int>(s.nc), static_cast<int>(s.ri), static_cast<int>(s.ci),
                       what);
    }
    expectSameBits("window_pair_map", 2, inputs, what);
  }
  pixgraph::PairWindow shape;
  shape.nr = 1000;
  shape.nc = 40;
  shape.ri = 2;
  shape.ci = 50;
  const parallel::Blocks blocks = pixgraph::windowBlocks(shape, pixgraph::countWindowPairs(shape));
  EXPECT_EQ(blocks.count, 40);
  EXPECT_EQ(parallel::threadsFor(blocks.work, blocks.count, 15, parallel::kStreamingGrain), 15);
}

TEST(Threads, DenseKernels) {
  const std::size_t m = 150000, k = 16;
  auto X = [&] { return dense(m, k, hashed(m * k, 31, -1.0, 1.0)); };
  const parallel::Blocks columns = pixgraph::unitNormBlocks(m, k);
  expectFifteenThreads(columns.work, columns.count, parallel::kStreamingGrain, "columns");
  expectSameBits(
      "unit_norm_columns", 1, [&] { return args(X()); }, "unit_norm_columns");
  expectSameBits(
      "unit_norm_columns", 0, [&] { return args(X()); }, "unit_norm_columns in place", 0);

  // Scores with ties and NaNs: the first column of the maximum, NaN never wins.
  auto scores = [&] {
    std::vector<double> v = hashed(m * k, 41, 0.0, 4.0);
    for (std::size_t e = 0; e < v.size(); ++e) {
      v[e] = std::floor(v[e]);
      if (e % 97 == 0) v[e] = std::numeric_limits<double>::quiet_NaN();
    }
    return dense(m, k, v);
  };
  const parallel::Blocks rows = pixgraph::rowArgmaxBlocks(m, k);
  expectFifteenThreads(rows.work, rows.count, parallel::kStreamingGrain, "rows");
  expectSameBits(
      "row_argmax", 1, [&] { return args(scores()); }, "row_argmax");

  auto labels = [&] {
    std::vector<double> l(m);
    for (std::size_t i = 0; i < m; ++i) l[i] = static_cast<double>(1 + (i * 7 + i / 5) % k);
    return numeric(mxINT32_CLASS, m, 1, l);
  };
  const parallel::Blocks sums = pixgraph::labelBlockSumBlocks(m, k);
  expectFifteenThreads(sums.work, sums.count, parallel::kStreamingGrain, "label sums");
  expectSameBits(
      "label_block_sums", 1, [&] { return args(labels(), X()); }, "label_block_sums");

  using pixgraph::BroadcastDirection;
  const parallel::Blocks groups = pixgraph::broadcastBlocks(BroadcastDirection::col, m, k);
  expectFifteenThreads(groups.work, groups.count, parallel::kStreamingGrain, "groups");
  auto v = [](std::size_t length) { return column(hashed(length, 51, 0.5, 1.5)); };
  auto op = [&](ArrayPtr a, ArrayPtr factor, const char *direction) {
    return args(std::move(a), std::move(factor), string(".*"), string(direction));
  };
  expectSameBits(
      "broadcast_vector_op", 1, [&] { return op(X(), v(m), "col"); }, "col");
  expectSameBits(
      "broadcast_vector_op", 1, [&] { return op(X(), v(k), "row"); }, "row");
  expectSameBits(
      "broadcast_vector_op", 0, [&] { return op(X(), v(m), "col"); }, "col in place", 0);
  auto complexSingle = [&] {
    const std::vector<double> re = hashed(m * k, 61, -1, 1), im = hashed(m * k, 62, -1, 1);
    ArrayPtr a(mxCreateNumericMatrix(static_cast<mwSize>(m), static_cast<mwSize>(k), mxSINGLE_CLASS,
                                     mxCOMPLEX));
    auto *ar = static_cast<float *>(mxGetData(a.get()));
    auto *ai = static_cast<float *>(mxGetImagData(a.get()));
    for (std::size_t e = 0; e < m * k; ++e) {
      ar[e] = static_cast<float>(re[e]);
      ai[e] = static_cast<float>(im[e]);
    }
    ArrayPtr f(mxCreateNumericMatrix(static_cast<mwSize>(k), 1, mxSINGLE_CLASS, mxCOMPLEX));
    for (std::size_t e = 0; e < k; ++e) {
      static_cast<float *>(mxGetData(f.get()))[e] = 0.5f + 0.1f * static_cast<float>(e);
      static_cast<float *>(mxGetImagData(f.get()))[e] = -0.25f * static_cast<float>(e);
    }
    return op(std::move(a), std::move(f), "row");
  };
  expectSameBits("broadcast_vector_op", 1, complexSingle, "complex single, row");
  expectSameBits("broadcast_vector_op", 0, complexSingle, "complex single, row, in place", 0);
}

// The products of a tall, thin block: A'*B, A'*A, A*K, A*K in place and
// added into columns of Y.
TEST(Threads, BlockDenseProducts) {
  const std::size_t m = 150000, p = 16, q = 12;
  auto A = [&] { return dense(m, p, hashed(m * p, 71, -1.0, 1.0)); };
  auto B = [&] { return dense(m, q, hashed(m * q, 73, -1.0, 1.0)); };
  auto K = [&] { return dense(p, q, hashed(p * q, 79, -1.0, 1.0)); };
  for (bool symmetric : {false, true}) {
    const parallel::Blocks rows = pixgraph::gramBlocks(m, p, symmetric ? p : q, symmetric);
    expectFifteenThreads(rows.work, rows.count, parallel::kStreamingGrain, "gram rows");
  }
  const parallel::Blocks rows = pixgraph::combineBlocks(m, p, q);
  expectFifteenThreads(rows.work, rows.count, parallel::kStreamingGrain, "combine rows");
  expectSameBits(
      "block_gram", 1, [&] { return args(A(), B()); }, "block_gram(A, B)");
  expectSameBits(
      "block_gram", 1, [&] { return args(A()); }, "block_gram(A)");
  expectSameBits(
      "block_combine", 1, [&] { return args(A(), K()); }, "block_combine(A, K)");
  expectSameBits(
      "block_combine", 0, [&] { return args(A(), K()); }, "block_combine(A, K) in place", 0);
  expectSameBits(
      "block_combine", 0,
      [&] { return args(A(), K(), dense(m, q + 3, hashed(m * (q + 3), 83, -1.0, 1.0)), scalar(3)); },
      "block_combine(A, K, Y, 3), added into Y", 2);
}

// The projected product written into columns of Y, on both kinds of
// constraints: the serial build's bits at every thread count.
TEST(Threads, ProjectedProductWrittenIntoY) {
  const std::size_t n = bandOrder(), b = 12;
  const Constraints c(n), tiles(n, true);
  for (const Constraints *k : {&c, &tiles}) {
    auto make = [&] {
      return args(dense(n, b, hashed(n * b, 97, -0.5, 0.5)), farReachingMatrix(), k->A(), k->R(),
                  dense(n, b + 2, hashed(n * (b + 2), 101, -1.0, 1.0)), scalar(2));
    };
    expectSameBits(
        "projected_sym_product", 0, make,
        std::string("projected_sym_product into Y, ") + (k == &c ? "shared constraints" : "tiles"),
        4);
  }
}

// Single columns: the projected product returned, written into a single Y
// from single and from double columns, and in place in single storage, on
// rows in one constraint each, on tiles and on constraints that share rows,
// for one vector and twelve: the serial build's bits at every thread count.
TEST(Threads, ProjectedProductOfSingleColumns) {
  const std::size_t n = bandOrder();
  const Constraints c(n), tiles(n, true);
  // every row in the first constraint, the even rows in the second too
  std::vector<mwIndex> air;
  for (std::size_t p = 0; p < n; ++p) air.push_back(static_cast<mwIndex>(p));
  for (std::size_t p = 0; p < n; p += 2) air.push_back(static_cast<mwIndex>(p));
  const double all = static_cast<double>(n), even = static_cast<double>((n + 1) / 2);
  const auto sharedA = [&] {
    return sparse(static_cast<mwSize>(n), 2,
                  {0, static_cast<mwIndex>(n), static_cast<mwIndex>(air.size())}, air,
                  std::vector<double>(air.size(), 1.0));
  };
  const auto sharedR = [&] {
    return sparse(2, 2, {0, 1, 3}, {0, 0, 1},
                  {std::sqrt(all), even / std::sqrt(all), std::sqrt(even - even * even / all)});
  };
  struct Kind {
    const char *what;
    std::function<ArrayPtr()> A, R;
  };
  const Kind kinds[] = {{"rows in one constraint", [&] { return c.A(); }, [&] { return c.R(); }},
                        {"tiles", [&] { return tiles.A(); }, [&] { return tiles.R(); }},
                        {"shared rows", sharedA, sharedR}};
  const auto singles = [](std::size_t rows, std::size_t columns, std::uint64_t seed) {
    return numeric(mxSINGLE_CLASS, static_cast<mwSize>(rows), static_cast<mwSize>(columns),
                   hashed(rows * columns, seed, -0.5, 0.5));
  };
  for (const Kind &k : kinds) {
    for (const std::size_t b : {1, 12}) {
      const std::string what = std::string(k.what) + ", b = " + std::to_string(b);
      expectSameBits(
          "projected_sym_product", 1,
          [&] { return args(singles(n, b, 97), farReachingMatrix(), k.A(), k.R()); },
          "single " + what);
      expectSameBits(
          "projected_sym_product", 0,
          [&] {
            return args(singles(n, b, 97), farReachingMatrix(), k.A(), k.R(),
                        singles(n, b + 2, 101), scalar(2));
          },
          "single into single Y, " + what, 4);
      expectSameBits(
          "projected_sym_product", 0,
          [&] {
            return args(dense(n, b, hashed(n * b, 97, -0.5, 0.5)), farReachingMatrix(), k.A(),
                        k.R(), singles(n, b + 2, 101), scalar(2));
          },
          "double into single Y, " + what, 4);
      // in place: x the very columns written
      const ArrayPtr W = farReachingMatrix(), A = k.A(), R = k.R(), one = scalar(1);
      const auto inPlace = [&](const Plugin &p) {
        ArrayPtr Y = singles(n, b, 97);
        const CallResult r = p.call(0, {Y.get(), W.get(), A.get(), R.get(), Y.get(), one.get()});
        EXPECT_TRUE(r.ok) << what << ", in place: " << r.errorText;
        return Y;
      };
      const ArrayPtr serial = inPlace(serialPlugin("projected_sym_product"));
      for (int count : threads::counts()) {
        threads::Scoped scoped(count);
        EXPECT_TRUE(sameArray(inPlace(plugin("projected_sym_product")).get(), serial.get()))
            << what << ", in place with " << count << " threads";
      }
    }
  }
}

// The two-level correction of a tall block (blocks of 16 rows, a banded
// factor, a permuted order): the restriction by columns, the solves by
// groups of four columns and the rows in blocks, with an output and in
// place, for twelve columns and for five (a group of one).
TEST(Threads, CoarseCorrection) {
  const std::size_t n = 200000, m = n / 16;
  std::vector<mwIndex> jc = {0}, ir;
  std::vector<double> pr;
  for (std::size_t c = 0; c < m; ++c) {
    for (std::size_t r = c >= 2 ? c - 2 : 0; r < c; ++r) {
      ir.push_back(static_cast<mwIndex>(r));
      pr.push_back(0.3 * threads::hashValue(r + 7 * c) - 0.15);
    }
    ir.push_back(static_cast<mwIndex>(c));
    pr.push_back(2.0 + threads::hashValue(c));
    jc.push_back(static_cast<mwIndex>(ir.size()));
  }
  std::vector<double> order(m), block(n);
  for (std::size_t i = 0; i < m; ++i) order[i] = static_cast<double>(i * 7919 % m + 1);
  for (std::size_t i = 0; i < n; ++i) block[i] = static_cast<double>(i / 16 + 1);
  const parallel::Blocks rows = pixgraph::coarseRowBlocks(n, 12);
  expectFifteenThreads(rows.work, rows.count, parallel::kStreamingGrain, "coarse rows");
  for (std::size_t b : {12, 5}) {
    auto make = [&] {
      return args(
          dense(n, b, hashed(n * b, 83, -1.0, 1.0)), column(block), column(hashed(n, 89, 0.1, 1.0)),
          sparse(static_cast<mwSize>(m), static_cast<mwSize>(m), jc, ir, pr), column(order));
    };
    const std::string what = "coarse_correction, " + std::to_string(b) + " columns";
    expectSameBits("coarse_correction", 1, make, what);
    expectSameBits("coarse_correction", 0, make, what + ", in place", 0);
  }
}

// The restriction of the pixel graph of a 300 x 300 image within radius 3
// (about 2.2 million entries) to tiles of 4 x 4 pixels (5625 blocks): each
// block's sums made by one thread in its own order, the sums for lower blocks
// gathered after.
TEST(Threads, CoarseRestriction) {
  const int nr = 300, nc = 300;
  const auto p = threads::bandPattern<mwIndex>(nr, nc, 3);
  const std::size_t n = p.n, tileRows = (nr + 3) / 4, m = tileRows * ((nc + 3) / 4);
  const std::vector<double> pr = hashed(p.ir.size(), 107, -0.25, 0.75);
  std::vector<double> block(n);
  for (std::size_t q = 0; q < n; ++q)
    block[q] = static_cast<double>((q % nr) / 4 + (q / nr) / 4 * tileRows + 1);
  // The work and blocks the gateway shares among its threads.
  expectFifteenThreads(p.ir.size() + m, static_cast<int>(std::min<std::size_t>(m, 256)),
                       parallel::kStreamingGrain, "blocks");
  auto make = [&] {
    return args(sparse(static_cast<mwSize>(n), static_cast<mwSize>(n), p.jc, p.ir, pr),
                column(block), column(hashed(n, 103, -1.0, 1.0)), scalar(static_cast<double>(m)));
  };
  expectSameBits("coarse_restriction", 1, make, "coarse_restriction");
}

// The blocks of 4 x 4 pixels of the pixel graph of a 300 x 300 image within
// radius 3 (about 2.2 million entries below the diagonal, 4.4 million both
// ways) cut into their strong links' components: strengths by column
// ranges, union-find and numbering by blocks. Theta 0 keeps the blocks
// whole; 0.9 and 1 cut them into some 13 to 70 thousand pieces.
TEST(Threads, SplitBlocks) {
  const int nr = 300, nc = 300;
  for (bool full : {false, true}) {
    const auto p = threads::bandPattern<mwIndex>(nr, nc, 3, full);
    const std::size_t n = p.n, tileRows = (nr + 3) / 4, m = tileRows * ((nc + 3) / 4);
    const std::vector<double> pr = hashed(p.ir.size(), 113, -0.25, 0.75);
    std::vector<double> block(n);
    std::vector<std::uint32_t> blockOf(n), members(n);
    for (std::size_t q = 0; q < n; ++q) {
      block[q] = static_cast<double>((q % nr) / 4 + (q / nr) / 4 * tileRows + 1);
      blockOf[q] = static_cast<std::uint32_t>(block[q]) - 1;
    }
    // The work and blocks the gateway shares among its threads.
    const parallel::Blocks columns =
        parallel::blocksByEntries(p.jc.data(), n, parallel::kStreamingGrain);
    expectFifteenThreads(columns.work, columns.count, parallel::kStreamingGrain, "columns");
    std::vector<std::uint64_t> starts(m + 1), work(m + 1);
    const pixgraph::SparseColumns<mwIndex> L{n, pr.data(), p.ir.data(), p.jc.data()};
    pixgraph::groupNodes(
        L, pixgraph::NodeGroups{n, m, blockOf.data(), starts.data(), members.data(), work.data()});
    const parallel::Blocks groups =
        parallel::blocksByEntries(work.data(), m, parallel::kStreamingGrain);
    expectFifteenThreads(groups.work, groups.count, parallel::kStreamingGrain, "groups");
    for (double theta : {0.0, 0.9, 1.0}) {
      auto make = [&] {
        return args(sparse(static_cast<mwSize>(n), static_cast<mwSize>(n), p.jc, p.ir, pr),
                    column(block), scalar(static_cast<double>(m)), scalar(theta));
      };
      expectSameBits("split_blocks", 2, make,
                     std::string("split_blocks, ") + (full ? "both ways" : "lower") + ", theta " +
                         std::to_string(theta));
    }
  }
}

TEST(Threads, EveryFailedAllocationOfALargeCallEndsCleanly) {
  const ArrayPtr W = bandMatrix();
  const std::size_t n = bandOrder();
  const ArrayPtr x = column(hashed(n, 3, -0.5, 0.5));
  const ArrayPtr X = dense(static_cast<mwSize>(n), 3, hashed(3 * n, 5, -0.5, 0.5));
  const ArrayPtr A = sparse(static_cast<mwSize>(n), 1, {0, 1}, {0}, {1.0});
  const ArrayPtr R = sparse(1, 1, {0, 1}, {0}, {1.0});
  struct Case {
    const char *name;
    const char *form;
    std::vector<const mxArray *> inputs;
  };
  const Case cases[] = {
      {"lower_sym_product", "", {x.get(), W.get()}},
      {"lower_sym_product", ", 3 columns", {X.get(), W.get()}},
      {"sym_row_sums", "", {W.get()}},
      {"projected_sym_product", "", {x.get(), W.get(), A.get(), R.get()}},
      {"projected_sym_product", ", 3 columns", {X.get(), W.get(), A.get(), R.get()}}};
  threads::Scoped fifteen(15);
  for (const Case &c : cases) {
    bool workBufferRefused = false;
    for (long failAt = 0;; ++failAt) {
      CallOptions o;
      o.failAt = failAt;
      const CallResult r = plugin(c.name).call(1, c.inputs, o);
      const std::string what =
          std::string(c.name) + c.form + ", allocation " + std::to_string(failAt);
      EXPECT_EQ(r.leftBlocks, 0) << what;
      EXPECT_EQ(r.leftArrays, 0) << what;
      EXPECT_FALSE(r.exceptionEscaped) << what;
      if (r.ok) break;
      EXPECT_EQ(r.errorId, std::string(c.name) + ":outOfMemory") << what << ": " << r.errorText;
      workBufferRefused |= r.errorText.find("work buffer") != std::string::npos;
      ASSERT_LT(failAt, 20) << what;
    }
    EXPECT_TRUE(workBufferRefused) << c.name << c.form;
  }
}
