// block_combine through the own host: A*K with an output, in place and added
// into columns of Y, against sums over p taken in order (the same bits), the
// columns in place left alone, Y the very array read (at columns apart from
// and across the ones read), a K sharing the storage written, single blocks
// (each value the double sum rounded once), empty sizes, the refused inputs
// and failed allocations.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "gateway_checks.h"
#include "sparse_reference.h"
#include "thread_env.h"

using namespace mexhost;
using gateway::args;

namespace {

// A(:, 1:p) * K for column-major A with n rows and p x r K: every entry the
// sum from 0 over i = 0 .. p-1 in order.
std::vector<double> combineReference(std::size_t n, std::size_t p, std::size_t r,
                                     const std::vector<double> &A, const std::vector<double> &K) {
  // A is indexed with stride n and K with stride p, so A may hold more than p columns and those
  // past p are never read; the in-place cases rely on this. With p = 0 the inner loop does not run
  // and every entry is 0; with n = 0 or r = 0 the result is empty.
  std::vector<double> Y(n * r);
  for (std::size_t j = 0; j < r; ++j)
    for (std::size_t k = 0; k < n; ++k) {
      double s = 0;
      // Floating-point addition is not associative, so the ascending order of i matters: the tests
      // compare without a tolerance, and another order could round differently.
      for (std::size_t i = 0; i < p; ++i) s += A[k + i * n] * K[i + j * p];
      Y[k + j * n] = s;
    }
  return Y;
}

// Compares with no tolerance. A size mismatch ends this helper before the loop can index past the
// shorter vector, but the calling test goes on.
void expectBits(const std::vector<double> &got, const std::vector<double> &want,
                const std::string &what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t e = 0; e < want.size(); ++e)
    EXPECT_EQ(got[e], want[e]) << what << ", entry " << e;
}

// The values rounded to single precision.
std::vector<double> toSingle(std::vector<double> v) {
  for (double &x : v) x = static_cast<float>(x);
  return v;
}

// A single array of rows x cols holding want.
void expectSingle(const mxArray *a, std::size_t rows, std::size_t cols,
                  const std::vector<double> &want, const std::string &what) {
  ASSERT_NE(a, nullptr) << what;
  EXPECT_TRUE(mxIsSingle(a) && !mxIsComplex(a)) << what;
  EXPECT_EQ(mxGetM(a), rows) << what;
  EXPECT_EQ(mxGetN(a), cols) << what;
  expectBits(values(a), want, what);
}

// Whole numbers from -5 to 5; seed 3 starts -2, 5, 1. Products and sums of so few of them are
// exact in double, so rounding plays no part in the comparison.
std::vector<double> ints(std::size_t count, int seed) {
  std::vector<double> v(count);
  for (std::size_t e = 0; e < count; ++e) v[e] = static_cast<double>((e * 7 + seed) % 11) - 5;
  return v;
}

}  // namespace

// By columns, K is (1, 1) and (0, 1): the first result column adds A's two columns, 1+2, 3+4, 5+6,
// and the second is A's second column, 2, 4, 6.
TEST(BlockCombine, TheWorkedExample) {
  const CallResult r = gateway::call(
      "block_combine", 1, args(dense(3, 2, {1, 3, 5, 2, 4, 6}), dense(2, 2, {1, 1, 0, 1})));
  ASSERT_TRUE(r.ok) << r.errorText;
  EXPECT_EQ(mxGetM(r.out(0)), 3u);
  EXPECT_EQ(mxGetN(r.out(0)), 2u);
  expectBits(values(r.out(0)), {3, 7, 11, 2, 4, 6}, "Y");
}

// Sizes around the 4 x 4 tiles and the 64-row panels in place: in place A
// has c >= p, r columns and the columns after r keep their values, with an
// output A is A(:, 1:p).
TEST(BlockCombine, WithAnOutputAndInPlace) {
  // n is the rows of A, c its columns in place, and K is p x r. Each case needs c >= p and c >= r,
  // since K combines the first p columns and the result takes the first r.
  struct Case {
    std::size_t n, c, p, r;
  };
  // 7 rows leave a remainder after tiles of 4, while 70 = 64 + 6 and 130 = 2 * 64 + 2 end in a
  // partial panel. r is above p in {70, 9, 4, 9}, so columns that were not read are written too.
  // The last three cases have p, n and r of 0 in turn; p = 0 must write zeros, not leave A alone.
  const Case cases[] = {{1, 1, 1, 1},  {3, 2, 2, 2},   {7, 6, 5, 6},       {70, 9, 9, 4},
                        {70, 9, 4, 9}, {130, 6, 3, 2}, {5000, 36, 36, 24}, {9, 4, 0, 3},
                        {0, 3, 3, 2},  {6, 3, 3, 0}};
  // One generator serves all cases in turn, so adding or reordering cases changes the values drawn
  // for the later ones.
  std::mt19937 gen(29);
  for (const Case &c : cases) {
    const std::string what = std::to_string(c.n) + " x " + std::to_string(c.c) + " A, " +
                             std::to_string(c.p) + " x " + std::to_string(c.r) + " K";
    const std::vector<double> a = reference::randomVector(c.n * c.c, gen);
    const std::vector<double> k = reference::randomVector(c.p * c.r, gen);
    const auto n = static_cast<mwSize>(c.n);
    const std::vector<double> want = combineReference(c.n, c.p, c.r, a, k);
    {
      // With an output, A(:, 1:p) alone: the first n*p values.
      const std::vector<double> leading(a.begin(), a.begin() + static_cast<long>(c.n * c.p));
      const CallResult r =
          gateway::call("block_combine", 1,
                        args(dense(n, static_cast<mwSize>(c.p), leading),
                             dense(static_cast<mwSize>(c.p), static_cast<mwSize>(c.r), k)));
      ASSERT_TRUE(r.ok) << what << ": " << r.errorText;
      EXPECT_EQ(r.leftBlocks, 0) << what;
      EXPECT_EQ(mxGetM(r.out(0)), c.n) << what;
      EXPECT_EQ(mxGetN(r.out(0)), c.r) << what;
      expectBits(values(r.out(0)), want, what + ", output");
    }
    ArrayPtr A = dense(n, static_cast<mwSize>(c.c), a);
    ArrayPtr K = dense(static_cast<mwSize>(c.p), static_cast<mwSize>(c.r), k);
    // A and K stay owned by the test and only their pointers are passed, because both are read
    // again after the call.
    const CallResult r = plugin("block_combine").call(0, {A.get(), K.get()});
    ASSERT_TRUE(r.ok) << what << ": " << r.errorText;
    EXPECT_EQ(r.out(0), nullptr) << what;
    EXPECT_EQ(r.leftBlocks, 0) << what;
    // Only the first n*r values are replaced: for {70, 9, 9, 4} that is 280 of 630, and the other
    // 350 must still equal a.
    std::vector<double> inPlace = a;
    std::copy(want.begin(), want.end(), inPlace.begin());
    expectBits(values(A.get()), inPlace, what + ", in place");
    expectBits(values(K.get()), k, what + ", K kept");
  }
}

// block_combine(A, K, Y, first): Y(:, first:first+r-1) plus A(:, 1:p)*K,
// every entry Y's value plus the in-order sum, the other columns of Y kept;
// Y a separate array, or A itself with the columns added into after the
// ones read, across them, or the very columns read (each row of the product
// read before it is added: the sizes reach past one 64-row panel and past
// the row blocks of the threads).
TEST(BlockCombine, AddedIntoColumnsOfY) {
  struct Case {
    std::size_t n, c, p, r, d, first;
    bool same;  // Y is A (d = c)
  };
  const Case cases[] = {{1, 1, 1, 1, 2, 2, false},      {7, 5, 3, 2, 4, 3, false},
                        {130, 9, 9, 4, 6, 1, false},    {5000, 36, 12, 12, 12, 1, false},
                        {9, 4, 0, 3, 3, 1, false},      {0, 3, 3, 2, 2, 1, false},
                        {6, 3, 3, 0, 2, 3, false},      {70, 10, 4, 3, 10, 8, true},
                        {70, 10, 6, 6, 10, 3, true},    {200, 8, 8, 8, 8, 1, true},
                        {20000, 36, 12, 12, 36, 25, true}};
  std::mt19937 gen(31);
  for (const Case &c : cases) {
    const std::string what = std::to_string(c.n) + " x " + std::to_string(c.c) + " A, " +
                             std::to_string(c.p) + " x " + std::to_string(c.r) + " K, first " +
                             std::to_string(c.first) + (c.same ? ", Y = A" : "");
    const std::vector<double> a = reference::randomVector(c.n * c.c, gen);
    const std::vector<double> k = reference::randomVector(c.p * c.r, gen);
    const std::vector<double> y = c.same ? a : reference::randomVector(c.n * c.d, gen);
    const std::vector<double> product = combineReference(c.n, c.p, c.r, a, k);
    std::vector<double> want = y;
    for (std::size_t e = 0; e < product.size(); ++e) want[(c.first - 1) * c.n + e] += product[e];
    const auto n = static_cast<mwSize>(c.n);
    ArrayPtr A = dense(n, static_cast<mwSize>(c.c), a);
    ArrayPtr K = dense(static_cast<mwSize>(c.p), static_cast<mwSize>(c.r), k);
    ArrayPtr Y = c.same ? ArrayPtr() : dense(n, static_cast<mwSize>(c.d), y);
    ArrayPtr first = scalar(static_cast<double>(c.first));
    mxArray *target = c.same ? A.get() : Y.get();
    const CallResult r =
        plugin("block_combine").call(0, {A.get(), K.get(), target, first.get()});
    ASSERT_TRUE(r.ok) << what << ": " << r.errorText;
    EXPECT_EQ(r.out(0), nullptr) << what;
    EXPECT_EQ(r.leftBlocks, 0) << what;
    expectBits(values(target), want, what + ", Y");
    if (!c.same) expectBits(values(A.get()), a, what + ", A kept");
    expectBits(values(K.get()), k, what + ", K kept");
  }
}

// K the very array added into, Y += B*Y: K is read as it was.
TEST(BlockCombine, AddedIntoKItself) {
  const std::vector<double> b = ints(9, 5), y = ints(9, 2);
  ArrayPtr B = dense(3, 3, b);
  ArrayPtr Y = dense(3, 3, y);
  const CallResult r =
      plugin("block_combine").call(0, {B.get(), Y.get(), Y.get(), scalar(1).get()});
  ASSERT_TRUE(r.ok) << r.errorText;
  std::vector<double> want = y;
  const std::vector<double> product = combineReference(3, 3, 3, b, y);
  for (std::size_t e = 0; e < want.size(); ++e) want[e] += product[e];
  expectBits(values(Y.get()), want, "Y += B * Y");
}

// block_combine(A, A) in place, and K on A's data: K is read as it was.
TEST(BlockCombine, InPlaceWithKSharingTheStorageOfA) {
  // The expected product is computed from this copy, since after the call the array holds the
  // result and no longer either factor.
  const std::vector<double> a = ints(16, 3);
  ArrayPtr A = dense(4, 4, a);
  const CallResult r = plugin("block_combine").call(0, {A.get(), A.get()});
  ASSERT_TRUE(r.ok) << r.errorText;
  expectBits(values(A.get()), combineReference(4, 4, 4, a, a), "A = A * A");
}

// Single blocks: every value the double sum of the double call on the same
// values, rounded once to single; with an output (a single array), in place
// and added into a single Y (then the double sum of Y's value and the
// product, rounded once), Y another array or A itself at column first (apart
// from the columns read or across them), K double or single (read exactly),
// at every thread count. 20000 rows are four row blocks, shared among
// threads, and many 64-row panels.
TEST(BlockCombine, SingleBlocksRoundedOnce) {
  struct Case {
    std::size_t n, c, p, r, first;
    bool singleK;
  };
  const Case cases[] = {{0, 4, 4, 1, 1, false},      {1, 2, 1, 1, 2, false},
                        {1, 13, 13, 4, 1, true},     {70, 8, 4, 4, 5, false},
                        {70, 13, 13, 1, 13, true},   {130, 13, 4, 13, 1, false},
                        {20000, 17, 4, 13, 5, true}, {20000, 26, 13, 13, 14, false}};
  std::mt19937 gen(43);
  for (const Case &c : cases) {
    const std::vector<double> a = toSingle(reference::randomVector(c.n * c.c, gen));
    std::vector<double> k = reference::randomVector(c.p * c.r, gen);
    if (c.singleK) k = toSingle(k);
    const std::vector<double> y = toSingle(reference::randomVector(c.n * (c.r + 2), gen));
    const std::vector<double> product = combineReference(c.n, c.p, c.r, a, k);
    const std::vector<double> rounded = toSingle(product);
    const auto n = static_cast<mwSize>(c.n), columns = static_cast<mwSize>(c.c);
    auto K = [&] {
      return numeric(c.singleK ? mxSINGLE_CLASS : mxDOUBLE_CLASS, static_cast<mwSize>(c.p),
                     static_cast<mwSize>(c.r), k);
    };
    // Y's values from column first on, each plus the product's, rounded once.
    auto added = [&](std::vector<double> to, std::size_t first) {
      for (std::size_t e = 0; e < product.size(); ++e) {
        double &v = to[(first - 1) * c.n + e];
        v = static_cast<float>(v + product[e]);
      }
      return to;
    };
    for (int count : threads::counts()) {
      threads::Scoped scoped(count);
      const std::string what = std::to_string(c.n) + " x " + std::to_string(c.c) + " A, " +
                               std::to_string(c.p) + " x " + std::to_string(c.r) +
                               (c.singleK ? " single K, " : " K, ") + std::to_string(count) +
                               " threads";
      const std::vector<double> leading(a.begin(), a.begin() + static_cast<long>(c.n * c.p));
      CallResult r =
          gateway::call("block_combine", 1,
                        args(numeric(mxSINGLE_CLASS, n, static_cast<mwSize>(c.p), leading), K()));
      ASSERT_TRUE(r.ok) << what << ": " << r.errorText;
      EXPECT_EQ(r.leftBlocks, 0) << what;
      expectSingle(r.out(0), c.n, c.r, rounded, what + ", output");

      ArrayPtr A = numeric(mxSINGLE_CLASS, n, columns, a);
      r = plugin("block_combine").call(0, {A.get(), K().get()});
      ASSERT_TRUE(r.ok) << what << ": " << r.errorText;
      EXPECT_EQ(r.leftBlocks, 0) << what;
      std::vector<double> inPlace = a;
      std::copy(rounded.begin(), rounded.end(), inPlace.begin());
      expectSingle(A.get(), c.n, c.c, inPlace, what + ", in place");

      A = numeric(mxSINGLE_CLASS, n, columns, a);
      ArrayPtr Y = numeric(mxSINGLE_CLASS, n, static_cast<mwSize>(c.r + 2), y);
      r = plugin("block_combine").call(0, {A.get(), K().get(), Y.get(), scalar(2).get()});
      ASSERT_TRUE(r.ok) << what << ": " << r.errorText;
      expectSingle(Y.get(), c.n, c.r + 2, added(y, 2), what + ", added into Y");
      expectSingle(A.get(), c.n, c.c, a, what + ", A kept");

      const ArrayPtr first = scalar(static_cast<double>(c.first));
      r = plugin("block_combine").call(0, {A.get(), K().get(), A.get(), first.get()});
      ASSERT_TRUE(r.ok) << what << ": " << r.errorText;
      EXPECT_EQ(r.leftBlocks, 0) << what;
      expectSingle(A.get(), c.n, c.c, added(a, c.first),
                   what + ", added into A from column " + std::to_string(c.first));
    }
  }
}

// A single K that is the single array written, in place and added into: K
// is read as it was.
TEST(BlockCombine, SingleKThatIsTheArrayWritten) {
  const std::vector<double> s = ints(16, 3), b = ints(9, 5), y = ints(9, 2);
  ArrayPtr S = numeric(mxSINGLE_CLASS, 4, 4, s);
  CallResult r = plugin("block_combine").call(0, {S.get(), S.get()});
  ASSERT_TRUE(r.ok) << r.errorText;
  expectSingle(S.get(), 4, 4, combineReference(4, 4, 4, s, s), "S = S * S");
  ArrayPtr B = numeric(mxSINGLE_CLASS, 3, 3, b);
  ArrayPtr Y = numeric(mxSINGLE_CLASS, 3, 3, y);
  r = plugin("block_combine").call(0, {B.get(), Y.get(), Y.get(), scalar(1).get()});
  ASSERT_TRUE(r.ok) << r.errorText;
  std::vector<double> want = y;
  const std::vector<double> product = combineReference(3, 3, 3, b, y);
  for (std::size_t e = 0; e < want.size(); ++e) want[e] += product[e];
  expectSingle(Y.get(), 3, 3, want, "Y += B * Y");
}

TEST(BlockCombine, Errors) {
  using gateway::exactly;
  using gateway::withId;
  auto m = [] { return dense(3, 2, {1, 2, 3, 4, 5, 6}); };
  auto k = [](mwSize p, mwSize r) {
    return dense(p, r, std::vector<double>(static_cast<std::size_t>(p * r), 1.0));
  };
  const std::string usage =
      "block_combine needs two inputs, the matrices A and K, or four without an output, A, K, Y "
      "and first; got ";
  const gateway::Refusal counts[] = {
      {"no input", args(), exactly("block_combine:nargin", usage + "0 input(s) and 1 output(s).")},
      {"one input", args(m()),
       exactly("block_combine:nargin", usage + "1 input(s) and 0 output(s)."), 0},
      {"three inputs", args(m(), k(2, 2), k(2, 2)),
       exactly("block_combine:nargin", usage + "3 input(s) and 1 output(s).")},
      {"four inputs and an output", args(m(), k(2, 2), m(), scalar(1)),
       exactly("block_combine:nargin", usage + "4 input(s) and 1 output(s).")},
      {"five inputs", args(m(), k(2, 2), m(), scalar(1), scalar(1)),
       exactly("block_combine:nargin", usage + "5 input(s) and 0 output(s)."), 0},
  };
  gateway::expectRefused("block_combine", counts);
  const gateway::Refusal common[] = {
      {"null A", args(nullptr, k(2, 2)),
       exactly("block_combine:input", "A (input 1) must be a full real double or single array.")},
      {"null K", args(m(), nullptr),
       exactly("block_combine:input", "K (input 2) must be a full real double or single array.")},
      {"complex single A",
       args(ArrayPtr(mxCreateNumericMatrix(2, 2, mxSINGLE_CLASS, mxCOMPLEX)), k(2, 2)),
       withId("block_combine:input")},
      {"int8 K", args(m(), numeric(mxINT8_CLASS, 2, 2, {1, 2, 3, 4})),
       withId("block_combine:input")},
      {"sparse K", args(m(), sparse(2, 1, {0, 1}, {0}, {3})), withId("block_combine:input")},
      {"complex A", args(complexDense(2, 2, {1, 2, 3, 4}, {1, 0, 0, 0}), k(2, 2)),
       withId("block_combine:input")},
      {"char K", args(m(), string("ab")), withId("block_combine:input")},
      {"3-d A", args(denseND({2, 2, 2}, {1, 2, 3, 4, 5, 6, 7, 8}), k(2, 2)),
       exactly("block_combine:input",
               "A (input 1) must be a matrix; got an array of 3 dimensions.")},
  };
  gateway::expectRefused("block_combine", common, 1);
  gateway::expectRefused("block_combine", common, 0);
  const gateway::Refusal withOutput[] = {
      {"K of 1 row", args(m(), k(1, 2)),
       exactly("block_combine:size",
               "K (input 2) must have as many rows as A (input 1) has columns, 2; got 1.")},
      {"K of 3 rows", args(m(), k(3, 1)), withId("block_combine:size")},
  };
  gateway::expectRefused("block_combine", withOutput, 1);
  const gateway::Refusal inPlace[] = {
      {"K of 3 rows", args(m(), k(3, 1)),
       exactly("block_combine:size",
               "In place, K (input 2) must have no more rows and columns than A (input 1) has "
               "columns, 2; got 3 x 1.")},
      {"K of 3 columns", args(m(), k(1, 3)), withId("block_combine:size")},
  };
  gateway::expectRefused("block_combine", inPlace, 0);
  auto y = [](mwSize rows, mwSize columns) {
    return dense(rows, columns, std::vector<double>(static_cast<std::size_t>(rows * columns), 2.0));
  };
  const std::string target =
      "Y (input 3) must have n = 3 rows and columns first (input 4) to first + 2 - 1, a whole "
      "number of them from 1; it is ";
  const gateway::Refusal added[] = {
      {"null A", args(nullptr, k(2, 2), y(3, 2), scalar(1)),
       exactly("block_combine:input", "A (input 1) must be a full real double or single array.")},
      {"single Y", args(m(), k(2, 2), numeric(mxSINGLE_CLASS, 3, 2, {1, 2, 3, 4, 5, 6}), scalar(1)),
       exactly("block_combine:input",
               "Y (input 3) must be a double matrix, as A (input 1) is; got a single one.")},
      {"double Y",
       args(numeric(mxSINGLE_CLASS, 3, 2, {1, 2, 3, 4, 5, 6}), k(2, 2), y(3, 2), scalar(1)),
       exactly("block_combine:input",
               "Y (input 3) must be a single matrix, as A (input 1) is; got a double one.")},
      {"sparse Y", args(m(), k(2, 2), sparse(3, 2, {0, 1, 1}, {0}, {3}), scalar(1)),
       withId("block_combine:input")},
      {"null Y", args(m(), k(2, 2), nullptr, scalar(1)),
       exactly("block_combine:input", "Y (input 3) must be a full real double or single array.")},
      {"struct first", args(m(), k(2, 2), y(3, 2), structure({})),
       exactly("block_combine:input",
               "first (input 4) must be a real number (a non-empty full numeric array, whose "
               "first element is used).")},
      {"no first", args(m(), k(2, 2), y(3, 2), dense(0, 0, {})), withId("block_combine:input")},
      {"K of 3 rows", args(m(), k(3, 2), y(3, 2), scalar(1)),
       exactly("block_combine:size",
               "K (input 2) must have no more rows than A (input 1) has columns, 2; got 3.")},
      {"Y of 2 rows", args(m(), k(2, 2), y(2, 2), scalar(1)),
       exactly("block_combine:size", target + "2 x 2 and first is 1.")},
      {"Y of 1 column", args(m(), k(2, 2), y(3, 1), scalar(1)),
       exactly("block_combine:size", target + "3 x 1 and first is 1.")},
      {"first 0", args(m(), k(2, 2), y(3, 4), scalar(0)),
       exactly("block_combine:size", target + "3 x 4 and first is 0.")},
      {"first past the end", args(m(), k(2, 2), y(3, 4), scalar(4)),
       exactly("block_combine:size", target + "3 x 4 and first is 4.")},
      {"first 1.5", args(m(), k(2, 2), y(3, 4), scalar(1.5)),
       exactly("block_combine:size", target + "3 x 4 and first is 1.5.")},
      {"first NaN", args(m(), k(2, 2), y(3, 4), scalar(std::nan(""))),
       withId("block_combine:size")},
  };
  gateway::expectRefused("block_combine", added, 0);
}

TEST(BlockCombine, FailedAllocations) {
  const std::vector<double> a = {1, 3, 5, 2, 4, 6};
  CallResult r =
      gateway::call("block_combine", 1, args(dense(3, 2, a), dense(2, 1, {1, 1})), CallOptions{0});
  EXPECT_EQ(r.errorId, "block_combine:outOfMemory");
  EXPECT_EQ(r.errorText, "Not enough memory for the 3 x 1 result.");
  // In place the work buffer is taken before A is written.
  ArrayPtr A = dense(3, 2, a);
  ArrayPtr K = dense(2, 1, {1, 1});
  r = plugin("block_combine").call(0, {A.get(), K.get()}, CallOptions{0});
  EXPECT_EQ(r.errorId, "block_combine:outOfMemory");
  EXPECT_EQ(r.errorText,
            "Not enough memory for the work buffer of the rows written in place (64 values).");
  EXPECT_EQ(r.leftBlocks, 0);
  expectBits(values(A.get()), a, "A kept");
  // K on A's data: its copy too.
  const std::vector<double> square = ints(16, 3);
  ArrayPtr S = dense(4, 4, square);
  r = plugin("block_combine").call(0, {S.get(), S.get()}, CallOptions{0});
  EXPECT_EQ(r.errorText,
            "Not enough memory for the work buffer of the rows written in place (272 values).");
  EXPECT_EQ(r.leftBlocks, 0);
  expectBits(values(S.get()), square, "shared A kept");
  // Added into Y: the work buffer before Y is written, with the copy of a K
  // that is Y.
  ArrayPtr Y = dense(3, 2, a);
  r = plugin("block_combine").call(0, {A.get(), K.get(), Y.get(), scalar(2).get()}, CallOptions{0});
  EXPECT_EQ(r.errorText,
            "Not enough memory for the work buffer of the rows written in place (64 values).");
  EXPECT_EQ(r.leftBlocks, 0);
  expectBits(values(Y.get()), a, "Y kept");
  ArrayPtr B = dense(4, 4, square);
  r = plugin("block_combine").call(0, {B.get(), S.get(), S.get(), scalar(1).get()}, CallOptions{0});
  EXPECT_EQ(r.errorText,
            "Not enough memory for the work buffer of the rows written in place (272 values).");
  expectBits(values(S.get()), square, "Y that is K kept");
}

// Single blocks: the work buffer, with the values of a single K as doubles,
// taken before the result is made and before anything is written.
TEST(BlockCombine, FailedAllocationsWithSingleBlocks) {
  struct Case {
    int nlhs;
    bool singleK;
    long failAt;
    const char *text;
  };
  const Case cases[] = {
      {1, false, 0, "Not enough memory for the 3 x 1 result."},
      {1, true, 0, "Not enough memory for the values of K (input 2) as doubles (2 values)."},
      {1, true, 1, "Not enough memory for the 3 x 1 result."},
      {0, false, 0,
       "Not enough memory for the work buffer of the rows written in place (64 "
       "values)."},
      {0, true, 0,
       "Not enough memory for the work buffer of the rows written in place (66 "
       "values)."},
  };
  const std::vector<double> a = {1, 3, 5, 2, 4, 6};
  for (const Case &c : cases) {
    const std::string what = std::to_string(c.nlhs) + " output(s)" +
                             (c.singleK ? ", single K" : "") + ", failing at " +
                             std::to_string(c.failAt);
    ArrayPtr A = numeric(mxSINGLE_CLASS, 3, 2, a);
    ArrayPtr K = numeric(c.singleK ? mxSINGLE_CLASS : mxDOUBLE_CLASS, 2, 1, {1, 1});
    const CallResult r =
        plugin("block_combine").call(c.nlhs, {A.get(), K.get()}, CallOptions{c.failAt});
    EXPECT_EQ(r.errorId, "block_combine:outOfMemory") << what;
    EXPECT_EQ(r.errorText, c.text) << what;
    EXPECT_EQ(r.leftBlocks, 0) << what;
    EXPECT_EQ(r.leftArrays, 0) << what;
    expectSingle(A.get(), 3, 2, a, what + ", A kept");
  }
  // Added into a single Y: the copy of the single K beside the panels.
  ArrayPtr A = numeric(mxSINGLE_CLASS, 3, 2, a);
  ArrayPtr Y = numeric(mxSINGLE_CLASS, 3, 2, a);
  const CallResult r =
      plugin("block_combine")
          .call(0, {A.get(), numeric(mxSINGLE_CLASS, 2, 1, {1, 1}).get(), Y.get(), scalar(2).get()},
                CallOptions{0});
  EXPECT_EQ(r.errorText,
            "Not enough memory for the work buffer of the rows written in place (66 values).");
  EXPECT_EQ(r.leftBlocks, 0);
  expectSingle(Y.get(), 3, 2, a, "Y kept");
}
