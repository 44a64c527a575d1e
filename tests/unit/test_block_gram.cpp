// block_gram through the own host: A'*B and A'*A against sums taken row by
// row in the same order (the same bits), over blocks of rows added in block
// order, the exact symmetry of A'*A, single blocks read as the doubles they
// equal, empty sizes, the refused inputs and failed allocations.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "gateway_checks.h"
#include "operators/block_dense_kernel.h"
#include "sparse_reference.h"
#include "thread_env.h"

using namespace mexhost;
using gateway::args;

namespace {

// A(:, i)' * B(:, j) for column-major A (n x p) and B (n x q): over each row
// block of the plug-in, the sum from 0 in row order, the blocks' sums added
// in block order.
std::vector<double> gramReference(std::size_t n, std::size_t p, std::size_t q,
                                  const std::vector<double> &A, const std::vector<double> &B) {
  const pixgraph::parallel::Blocks blocks = pixgraph::gramBlocks(n, p, q, false);
  std::vector<double> G(p * q, 0.0);
  for (std::size_t j = 0; j < q; ++j) {
    for (std::size_t i = 0; i < p; ++i) {
      double g = 0;
      for (int b = 0; b < blocks.count; ++b) {
        double s = 0;
        for (std::size_t k = blocks.bounds[b]; k < blocks.bounds[b + 1]; ++k)
          s += A[k + i * n] * B[k + j * n];
        g = b == 0 ? s : g + s;
      }
      G[i + j * p] = g;
    }
  }
  return G;
}

// The values rounded to single precision.
std::vector<double> toSingle(std::vector<double> v) {
  for (double &x : v) x = static_cast<float>(x);
  return v;
}

void expectBits(const CallResult &r, std::size_t rows, std::size_t cols,
                const std::vector<double> &want, const std::string &what) {
  ASSERT_TRUE(r.ok) << what << ": " << r.errorText;
  EXPECT_EQ(r.leftBlocks, 0) << what;
  EXPECT_EQ(r.leftArrays, 0) << what;
  const mxArray *G = r.out(0);
  EXPECT_TRUE(mxIsDouble(G) && !mxIsSparse(G) && !mxIsComplex(G)) << what;
  ASSERT_EQ(mxGetM(G), rows) << what;
  ASSERT_EQ(mxGetN(G), cols) << what;
  const std::vector<double> got = values(G);
  for (std::size_t e = 0; e < want.size(); ++e)
    EXPECT_EQ(got[e], want[e]) << what << ", entry " << e;
}

}  // namespace

TEST(BlockGram, TheWorkedExample) {
  CallResult r = gateway::call("block_gram", 1, args(dense(3, 2, {1, 3, 5, 2, 4, 6})));
  expectBits(r, 2, 2, {35, 44, 44, 56}, "A'*A");
  r = gateway::call("block_gram", 1,
                    args(dense(3, 2, {1, 3, 5, 2, 4, 6}), dense(3, 1, {1, 0, -1})));
  expectBits(r, 2, 1, {-4, -4}, "A'*B");
}

// Sizes around the 4 x 4 tiles, the 48-column tiles and the 32-row panels,
// one row block and several (20000 rows: four blocks).
TEST(BlockGram, TheBitsOfRowSumsInBlockOrder) {
  struct Case {
    std::size_t n, p, q;
  };
  const Case cases[] = {{1, 1, 1},   {3, 2, 5},    {33, 7, 6},    {70, 4, 4},     {65, 50, 3},
                        {40, 3, 53}, {31, 49, 97}, {20000, 5, 9}, {20000, 36, 36}};
  std::mt19937 gen(23);
  for (const Case &c : cases) {
    const std::string what = std::to_string(c.n) + " x " + std::to_string(c.p) + " and " +
                             std::to_string(c.n) + " x " + std::to_string(c.q);
    const std::vector<double> a = reference::randomVector(c.n * c.p, gen);
    const std::vector<double> b = reference::randomVector(c.n * c.q, gen);
    const auto n = static_cast<mwSize>(c.n);
    CallResult r = gateway::call(
        "block_gram", 1,
        args(dense(n, static_cast<mwSize>(c.p), a), dense(n, static_cast<mwSize>(c.q), b)));
    expectBits(r, c.p, c.q, gramReference(c.n, c.p, c.q, a, b), "A'*B, " + what);

    // A'*A: the upper triangle's sums, mirrored, and the bits of block_gram(A, A).
    const std::vector<double> aa = gramReference(c.n, c.p, c.p, a, a);
    std::vector<double> mirrored = aa;
    for (std::size_t j = 0; j < c.p; ++j)
      for (std::size_t i = 0; i < j; ++i) mirrored[j + i * c.p] = aa[i + j * c.p];
    ArrayPtr A = dense(n, static_cast<mwSize>(c.p), a);
    r = plugin("block_gram").call(1, {A.get()});
    expectBits(r, c.p, c.p, mirrored, "A'*A, " + what);
    const CallResult twice = plugin("block_gram").call(1, {A.get(), A.get()});
    expectBits(twice, c.p, c.p, values(r.out(0)), "block_gram(A, A), " + what);
  }
}

// The kernels in registers of four doubles, where the machine has them, and
// in the baseline's of two: the same bits, A'*A's lower triangle aside (set
// by neither).
TEST(BlockGram, TheBitsOfBothRegisterWidths) {
  if (!pixgraph::block_dense_detail::wideRegisters()) GTEST_SKIP() << "no wide registers here";
  std::mt19937 gen(31);
  struct Case {
    std::size_t n, p, q;
  };
  const Case cases[] = {{150, 13, 9}, {70, 50, 51}, {5, 3, 4}};
  for (const Case &c : cases) {
    const std::vector<double> a = reference::randomVector(c.n * c.p, gen);
    const std::vector<double> b = reference::randomVector(c.n * c.q, gen);
    for (bool symmetric : {false, true}) {
      const std::size_t q = symmetric ? c.p : c.q;
      const double *B = symmetric ? a.data() : b.data();
      const std::size_t size = pixgraph::gramPartialSize(c.p, q), ldp = (c.p + 7) / 8 * 8;
      std::vector<double> wide(size), baseline(size);
      pixgraph::gramRowRange(c.n, c.p, q, a.data(), B, symmetric, 1, c.n, wide.data(), true);
      pixgraph::gramRowRange(c.n, c.p, q, a.data(), B, symmetric, 1, c.n, baseline.data(), false);
      for (std::size_t j = 0; j < q; ++j)
        for (std::size_t i = 0; i < (symmetric ? j + 1 : c.p); ++i)
          EXPECT_EQ(wide[i + j * ldp], baseline[i + j * ldp])
              << c.n << " x " << c.p << (symmetric ? ", A'*A" : ", A'*B") << " (" << i << ", " << j
              << ")";
    }
    // A(:, 1:p) * K on rows 1 .. n-1 of a, K the first p x q values of b.
    std::vector<double> wide(c.n * c.q), baseline(c.n * c.q);
    pixgraph::combineRows(a.data() + 1, c.n, c.p, b.data(), c.q, c.n - 1, wide.data(), c.n, true);
    pixgraph::combineRows(a.data() + 1, c.n, c.p, b.data(), c.q, c.n - 1, baseline.data(), c.n,
                          false);
    EXPECT_EQ(wide, baseline) << c.n << " x " << c.p << ", A*K";
  }
}

// Partial sums held for a few row blocks at a time (as for a large p x q)
// give the bits of all of them held at once.
TEST(BlockGram, PartialSumsHeldInTurns) {
  const std::size_t n = 20000, p = 11, q = 6;
  std::mt19937 gen(37);
  const std::vector<double> a = reference::randomVector(n * p, gen);
  const std::vector<double> b = reference::randomVector(n * q, gen);
  for (bool symmetric : {false, true}) {
    const std::size_t cols = symmetric ? p : q;
    const double *B = symmetric ? a.data() : b.data();
    const pixgraph::parallel::Blocks blocks = pixgraph::gramBlocks(n, p, cols, symmetric);
    ASSERT_EQ(blocks.count, 4);
    std::vector<double> partials(static_cast<std::size_t>(blocks.count) *
                                 pixgraph::gramPartialSize(p, cols));
    std::vector<double> all(p * cols, -1.0);
    pixgraph::blockGram(blocks, 2, n, p, cols, a.data(), B, symmetric, blocks.count,
                        partials.data(), all.data());
    for (int slots : {1, 3}) {
      std::vector<double> turns(p * cols, -1.0);
      pixgraph::blockGram(blocks, 2, n, p, cols, a.data(), B, symmetric, slots, partials.data(),
                          turns.data());
      EXPECT_EQ(turns, all) << slots << " at a time" << (symmetric ? ", A'*A" : "");
    }
  }
}

// A, B or both single, and A'*A of a single A: a double G with the bits of
// the double call on the same values (the row sums in double), at every
// thread count; 20000 rows are four row blocks, shared among threads.
TEST(BlockGram, SingleBlocksReadAsTheirDoubles) {
  struct Case {
    std::size_t n, p, q;
  };
  const Case cases[] = {{0, 4, 13},  {1, 1, 1},      {1, 13, 4},     {70, 4, 13},
                        {70, 13, 1}, {20000, 13, 4}, {20000, 1, 13}, {20000, 4, 4}};
  const mxClassID classes[] = {mxDOUBLE_CLASS, mxSINGLE_CLASS};
  std::mt19937 gen(41);
  for (const Case &c : cases) {
    const std::vector<double> a = toSingle(reference::randomVector(c.n * c.p, gen));
    const std::vector<double> b = toSingle(reference::randomVector(c.n * c.q, gen));
    const std::vector<double> ab = gramReference(c.n, c.p, c.q, a, b);
    std::vector<double> aa = gramReference(c.n, c.p, c.p, a, a);
    for (std::size_t j = 0; j < c.p; ++j)
      for (std::size_t i = 0; i < j; ++i) aa[j + i * c.p] = aa[i + j * c.p];
    const auto n = static_cast<mwSize>(c.n), p = static_cast<mwSize>(c.p),
               q = static_cast<mwSize>(c.q);
    for (int count : threads::counts()) {
      threads::Scoped scoped(count);
      const std::string what = std::to_string(c.n) + " x " + std::to_string(c.p) + " and " +
                               std::to_string(c.q) + ", " + std::to_string(count) + " threads";
      for (mxClassID ca : classes)
        for (mxClassID cb : classes) {
          const CallResult r =
              gateway::call("block_gram", 1, args(numeric(ca, n, p, a), numeric(cb, n, q, b)));
          expectBits(r, c.p, c.q, ab,
                     what + (ca == mxSINGLE_CLASS ? ", single A" : ", double A") +
                         (cb == mxSINGLE_CLASS ? ", single B" : ", double B"));
        }
      const CallResult r = gateway::call("block_gram", 1, args(numeric(mxSINGLE_CLASS, n, p, a)));
      expectBits(r, c.p, c.p, aa, what + ", A'*A of a single A");
    }
  }
}

TEST(BlockGram, EmptySizes) {
  struct Case {
    mwSize n, p, q;
  };
  const Case cases[] = {{0, 3, 2}, {0, 0, 0}, {4, 0, 2}, {4, 3, 0}, {0, 2, 0}};
  for (const Case &c : cases) {
    const std::string what = std::to_string(c.n) + " rows, " + std::to_string(c.p) + " and " +
                             std::to_string(c.q) + " columns";
    const std::vector<double> zeros(static_cast<std::size_t>(c.p * c.q), 0.0);
    CallResult r = gateway::call(
        "block_gram", 1,
        args(dense(c.n, c.p, std::vector<double>(static_cast<std::size_t>(c.n * c.p), 1.0)),
             dense(c.n, c.q, std::vector<double>(static_cast<std::size_t>(c.n * c.q), 1.0))));
    expectBits(r, c.p, c.q, zeros, what);
    EXPECT_EQ(r.allocations, 1) << what;  // the result alone
    r = gateway::call(
        "block_gram", 1,
        args(dense(c.n, c.p, std::vector<double>(static_cast<std::size_t>(c.n * c.p), 1.0))));
    // A of ones: every entry of A'*A is n.
    expectBits(r, c.p, c.p,
               std::vector<double>(static_cast<std::size_t>(c.p * c.p), static_cast<double>(c.n)),
               what + ", A'*A");
  }
}

TEST(BlockGram, Errors) {
  using gateway::exactly;
  using gateway::withId;
  auto m = [] { return dense(3, 2, {1, 2, 3, 4, 5, 6}); };
  const gateway::Refusal cases[] = {
      {"no input", args(),
       exactly("block_gram:nargin",
               "block_gram needs one or two inputs, the matrices A and B; got 0.")},
      {"three inputs", args(m(), m(), m()),
       exactly("block_gram:nargin",
               "block_gram needs one or two inputs, the matrices A and B; got 3.")},
      {"null A", args(nullptr),
       exactly("block_gram:input", "A (input 1) must be a full real double or single array.")},
      {"null B", args(m(), nullptr),
       exactly("block_gram:input", "B (input 2) must be a full real double or single array.")},
      {"complex single", args(ArrayPtr(mxCreateNumericMatrix(2, 1, mxSINGLE_CLASS, mxCOMPLEX))),
       withId("block_gram:input")},
      {"3-d single B", args(m(), numericND(mxSINGLE_CLASS, {3, 1, 2}, {1, 2, 3, 4, 5, 6})),
       exactly("block_gram:input", "B (input 2) must be a matrix; got an array of 3 dimensions.")},
      {"int32 B", args(m(), numeric(mxINT32_CLASS, 3, 1, {1, 2, 3})), withId("block_gram:input")},
      {"sparse", args(sparse(2, 1, {0, 1}, {0}, {3})), withId("block_gram:input")},
      {"complex B", args(m(), complexDense(3, 1, {1, 2, 3}, {0, 1, 0})),
       withId("block_gram:input")},
      {"char", args(string("ab")), withId("block_gram:input")},
      {"3-d", args(denseND({2, 2, 2}, {1, 2, 3, 4, 5, 6, 7, 8})),
       exactly("block_gram:input", "A (input 1) must be a matrix; got an array of 3 dimensions.")},
      {"rows", args(m(), dense(2, 2, {1, 2, 3, 4})),
       exactly("block_gram:size", "B (input 2) must have as many rows as A (input 1), 3; got 2.")},
  };
  gateway::expectRefused("block_gram", cases, 1);
  gateway::expectRefused("block_gram", cases, 0);
}

TEST(BlockGram, FailedAllocations) {
  struct Case {
    long failAt;
    const char *text;
  };
  const Case cases[] = {
      {0, "Not enough memory for the 2 x 1 result."},
      {1, "Not enough memory for the work buffer of the partial sums (32 values)."},
  };
  for (const Case &c : cases) {
    const CallResult r =
        gateway::call("block_gram", 1, args(dense(3, 2, {1, 3, 5, 2, 4, 6}), column({1, 0, -1})),
                      CallOptions{c.failAt});
    EXPECT_EQ(r.errorId, "block_gram:outOfMemory") << c.failAt;
    EXPECT_EQ(r.errorText, c.text) << c.failAt;
    EXPECT_EQ(r.leftBlocks, 0) << c.failAt;
    EXPECT_EQ(r.leftArrays, 0) << c.failAt;
  }
}
