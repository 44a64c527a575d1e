// coarse_correction through the own host: the worked example, random coarse
// problems (dense and banded factors, permuted) against a dense solve, the
// in-place form against the result, a single R against the double result
// rounded at every thread count, the empty sizes, the refused inputs and the
// failed allocations, in place leaving R as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "gateway_checks.h"
#include "operators/coarse_correction_kernel.h"
#include "sparse_reference.h"
#include "thread_env.h"

using namespace mexhost;
using gateway::args;

namespace {

// A coarse problem of order m: a symmetric positive definite A (by
// columns), its rows and columns permuted by order (0-based), and the upper
// factor U of A(order, order), whose exact zeros the sparse form leaves out.
struct Coarse {
  // Order of the coarse problem: A is m x m and order holds m entries.
  std::size_t m = 0;
  // Full storage with both triangles. Only the dense reference solve reads it; the plug-in is
  // given U and order in its place.
  std::vector<double> A;
  // order[i] is the row, and the column, of A that stands at position i of A(order, order). It
  // counts from 0 here; orderOf adds the 1 the plug-in expects.
  std::vector<std::size_t> order;
  // U'*U equals A(order, order), not A itself, so U gives a solution of A only together with
  // order.
  reference::Dense U;
};

// A banded A of the given half-width (m - 1 for a full one), diagonally
// dominant, so that its factor keeps the band.
Coarse coarseProblem(std::size_t m, std::size_t band, std::mt19937 &gen) {
  // Au below is the matrix in factor order, that is A(order, order); c.A is the same matrix with
  // its rows and columns moved.
  Coarse c;
  c.m = m;
  std::vector<double> Au(m * m, 0.0);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (std::size_t j = 0; j < m; ++j) {
    // Only entries below the diagonal are drawn and each is mirrored at once, which makes Au
    // exactly symmetric. The test against m cuts the band off at the last row: with m = 5 and band
    // 2, column 3 draws row 4 alone. A band of 0 draws nothing.
    for (std::size_t i = j + 1; i < m && i <= j + band; ++i) Au[i + j * m] = Au[j + i * m] = u(gen);
  }
  // The diagonal entry of column j is still 0 while the column is summed, so s is 1 plus the
  // absolute off-diagonal entries: 0.5 and -0.25 give 1.75. A symmetric matrix whose positive
  // diagonal exceeds that sum is positive definite, which the Cholesky factorisation below needs.
  for (std::size_t j = 0; j < m; ++j) {
    double s = 1.0;
    for (std::size_t i = 0; i < m; ++i) s += std::fabs(Au[i + j * m]);
    Au[j + j * m] = s;
  }
  // The factor is taken of the banded matrix itself and the permutation put
  // on A: so the band is U's, and A's rows are moved instead.
  c.U = reference::choleskyUpper(Au, static_cast<int>(m));
  c.order.resize(m);
  // Shuffling the identity keeps every index exactly once, so order stays a permutation and the
  // loop below fills each entry of A once.
  for (std::size_t i = 0; i < m; ++i) c.order[i] = i;
  std::shuffle(c.order.begin(), c.order.end(), gen);
  c.A.assign(m * m, 0.0);
  // This scatters Au so that A(order, order) gives it back. With order = {2, 0, 1}, Au(0, 1) goes
  // to A(2, 0).
  for (std::size_t j = 0; j < m; ++j)
    for (std::size_t i = 0; i < m; ++i) c.A[c.order[i] + c.order[j] * m] = Au[i + j * m];
  return c;
}

// A narrow band gives columns of few stored entries, a full one the whole upper triangle, so the
// band of a case decides which kind of factor the plug-in meets.
ArrayPtr factorOf(const Coarse &c) { return reference::toSparse(c.U); }

// Turns the 0-based order into whole numbers from 1 to m held as doubles: {2, 0, 1} becomes 3, 1,
// 2. The result is a column here, while the small tests below pass the order as a row.
ArrayPtr orderOf(const Coarse &c) {
  std::vector<double> o;
  for (std::size_t i : c.order) o.push_back(static_cast<double>(i + 1));
  return column(o);
}

// R + P*(inv(A) - I)*P'*R, column by column.
std::vector<double> expected(const Coarse &c, std::size_t n, std::size_t b,
                              const std::vector<double> &R, const std::vector<double> &block,
                              const std::vector<double> &weight) {
  // Corrections are added to a copy, so every restriction below still reads the original R.
  std::vector<double> Z = R;
  for (std::size_t j = 0; j < b; ++j) {
    // P has a single entry in each row i, weight[i] in column block[i], so P'*R(:, j) is a
    // weighted sum over the rows of each node. Several rows may share a node, hence the
    // accumulation from 0, begun afresh for every column.
    std::vector<double> r(c.m, 0.0);
    for (std::size_t i = 0; i < n; ++i)
      r[static_cast<std::size_t>(block[i]) - 1] += weight[i] * R[i + j * n];
    // The solve uses the unpermuted A and neither U nor order, so a plug-in that applied the order
    // the wrong way round would disagree with it.
    const std::vector<double> x = reference::solveDense(c.A, r);
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t k = static_cast<std::size_t>(block[i]) - 1;
      // Row i takes back its own node's change x - r, scaled by the same weight as in the
      // restriction. A row of weight 0 therefore keeps its value of R.
      Z[i + j * n] += weight[i] * (x[k] - r[k]);
    }
  }
  return Z;
}

// The bits of every element of a full single array.
std::vector<std::uint32_t> singleBits(const mxArray *a) {
  std::vector<std::uint32_t> bits(mxGetNumberOfElements(a));
  if (!bits.empty()) std::memcpy(bits.data(), mxGetData(a), bits.size() * sizeof(float));
  return bits;
}

// The bits of each value rounded to single.
std::vector<std::uint32_t> roundedBits(const std::vector<double> &v) {
  std::vector<std::uint32_t> bits(v.size());
  for (std::size_t k = 0; k < v.size(); ++k) {
    const float x = static_cast<float>(v[k]);
    std::memcpy(&bits[k], &x, sizeof x);
  }
  return bits;
}

}  // namespace

// Traced by hand: the rows of node 1 sum to 1 and node 2 has 0, so r = (1, 0). Solving with A
// gives x = (2/3, -1/3), and x - r is -1/3 on both nodes. Adding that to R = (1, 0, 0) gives (2/3,
// -1/3, -1/3).
TEST(CoarseCorrection, TheWorkedExample) {
  // A = [2 1; 1 2], rows 1 and 2 of R on coarse node 1, row 3 on node 2.
  const double s = std::sqrt(2.0);
  // The columns of U are (sqrt(2), 0) and (1/sqrt(2), sqrt(1.5)), so U'*U has 2 and 0.5 + 1.5 = 2
  // on its diagonal and 1 beside it, which is A in its natural order.
  ArrayPtr U = sparse(2, 2, {0, 1, 3}, {0, 0, 1}, {s, 1 / s, std::sqrt(1.5)});
  const CallResult r = gateway::call(
      "coarse_correction", 1,
      args(column({1, 0, 0}), column({1, 1, 2}), column({1, 1, 1}), std::move(U), dense(1, 2, {1, 2})));
  gateway::expectColumn(r, {2.0 / 3, -1.0 / 3, -1.0 / 3}, 1e-15, "the example");
}

// Orders 1 to 40, full and banded factors, one to thirteen columns (the
// groups of four and their remainders), weights of both signs and rows whose
// weight is 0; the in-place form gives the result's bits and the form with
// an output leaves R as it was.
TEST(CoarseCorrection, AgainstADenseSolve) {
  struct Case {
    std::size_t n, m, band, b;
  };
  // Each case has at least as many rows as coarse nodes; the choice of block below relies on it to
  // reach every node.
  const Case cases[] = {{1, 1, 0, 1},   {7, 3, 2, 2},     {60, 5, 4, 3},   {200, 17, 3, 4},
                        {500, 40, 39, 5}, {1000, 40, 6, 12}, {333, 29, 2, 13}};
  // One generator runs through all cases, so adding or moving a case changes the data of those
  // after it. The expected values are computed from the same draws, so no fixed numbers depend on
  // them.
  std::mt19937 gen(41);
  for (const Case &c : cases) {
    const std::string what = std::to_string(c.n) + " rows, " + std::to_string(c.m) +
                             " coarse nodes (band " + std::to_string(c.band) + "), " +
                             std::to_string(c.b) + " columns";
    const Coarse coarse = coarseProblem(c.m, c.band, gen);
    std::vector<double> block(c.n), weight = reference::randomVector(c.n, gen);
    std::uniform_int_distribution<std::size_t> pick(1, c.m);
    // The first m rows take the nodes 1 to m in turn, so no node is left without a row; the
    // remaining rows are spread at random.
    for (std::size_t i = 0; i < c.n; ++i) block[i] = static_cast<double>(i < c.m ? i + 1 : pick(gen));
    if (c.n > 3) weight[2] = 0.0;
    const std::vector<double> R = reference::randomVector(c.n * c.b, gen);
    const std::vector<double> want = expected(coarse, c.n, c.b, R, block, weight);

    ArrayPtr Rin = dense(static_cast<mwSize>(c.n), static_cast<mwSize>(c.b), R);
    ArrayPtr blockIn = column(block), weightIn = column(weight);
    ArrayPtr U = factorOf(coarse), order = orderOf(coarse);
    // The arrays stay owned by the test and are passed as plain pointers, because R is inspected
    // after this call and then used again for the in-place one.
    const CallResult r = plugin("coarse_correction")
                             .call(1, {Rin.get(), blockIn.get(), weightIn.get(), U.get(),
                                       order.get()});
    ASSERT_TRUE(r.ok) << what << ": " << r.errorText;
    EXPECT_EQ(r.leftBlocks, 0) << what;
    EXPECT_EQ(r.leftArrays, 0) << what;
    ASSERT_EQ(mxGetM(r.out(0)), c.n) << what;
    ASSERT_EQ(mxGetN(r.out(0)), c.b) << what;
    const std::vector<double> got = values(r.out(0));
    // The largest error is measured against the largest expected entry of the whole result, not
    // entry by entry, since small entries can come from cancellation.
    double scale = 0, error = 0;
    for (std::size_t e = 0; e < want.size(); ++e) {
      scale = std::max(scale, std::fabs(want[e]));
      error = std::max(error, std::fabs(got[e] - want[e]));
    }
    EXPECT_LE(error, 1e-12 * scale) << what;
    EXPECT_EQ(values(Rin.get()), R) << what << ": R changed";

    // This call has to come last: it overwrites Rin, which until here must still equal R. Its
    // result is compared with got exactly, without a tolerance.
    const CallResult in = plugin("coarse_correction")
                              .call(0, {Rin.get(), blockIn.get(), weightIn.get(), U.get(),
                                        order.get()});
    ASSERT_TRUE(in.ok) << what << ", in place: " << in.errorText;
    EXPECT_EQ(in.leftBlocks, 0) << what;
    EXPECT_EQ(values(Rin.get()), got) << what << ": in place, not the result's bits";
  }
}

// A single R gives the double call's result on R's values with each value
// rounded once to single, with an output (R kept) and in place, at every
// thread count of the tests: rows enough that the last step is cut into
// blocks shared among threads, and the restriction's columns too where there
// are several; one column, a group of three, of four, four and one, and
// three groups and one.
TEST(CoarseCorrection, SingleIsTheDoubleResultRounded) {
  const std::size_t n = std::size_t(1) << 18, m = 64;
  std::mt19937 gen(43);
  const Coarse coarse = coarseProblem(m, 5, gen);
  std::vector<double> block(n);
  std::uniform_int_distribution<std::size_t> pick(1, m);
  for (double &k : block) k = static_cast<double>(pick(gen));
  ArrayPtr blockIn = column(block), weightIn = column(reference::randomVector(n, gen));
  ArrayPtr U = factorOf(coarse), order = orderOf(coarse);
  for (std::size_t b : {1, 3, 4, 5, 13}) {
    const std::string what = std::to_string(b) + " columns";
    const pixgraph::parallel::Blocks rows = pixgraph::coarseRowBlocks(n, b);
    ASSERT_GE(pixgraph::parallel::threadsFor(rows.work, rows.count, 15,
                                             pixgraph::parallel::kStreamingGrain),
              4)
        << what;
    // R's values are singles, so the double call reads what the single one does.
    std::vector<double> R = reference::randomVector(n * b, gen);
    for (double &x : R) x = static_cast<float>(x);
    const auto rows32 = static_cast<mwSize>(n), columns32 = static_cast<mwSize>(b);
    ArrayPtr Rdouble = dense(rows32, columns32, R);
    std::vector<std::uint32_t> want;
    {
      threads::Scoped one(1);
      const CallResult r =
          plugin("coarse_correction")
              .call(1, {Rdouble.get(), blockIn.get(), weightIn.get(), U.get(), order.get()});
      ASSERT_TRUE(r.ok) << what << ", double: " << r.errorText;
      want = roundedBits(values(r.out(0)));
    }
    const std::vector<std::uint32_t> kept = roundedBits(R);
    for (int count : threads::counts()) {
      threads::Scoped scoped(count);
      const std::string at = what + ", " + std::to_string(count) + " threads";
      ArrayPtr Rsingle = numeric(mxSINGLE_CLASS, rows32, columns32, R);
      const CallResult r =
          plugin("coarse_correction")
              .call(1, {Rsingle.get(), blockIn.get(), weightIn.get(), U.get(), order.get()});
      ASSERT_TRUE(r.ok) << at << ": " << r.errorText;
      EXPECT_EQ(r.leftBlocks, 0) << at;
      EXPECT_EQ(r.leftArrays, 0) << at;
      ASSERT_TRUE(mxIsSingle(r.out(0))) << at;
      ASSERT_EQ(mxGetM(r.out(0)), n) << at;
      ASSERT_EQ(mxGetN(r.out(0)), b) << at;
      EXPECT_TRUE(singleBits(r.out(0)) == want) << at << ": not the double result rounded";
      EXPECT_TRUE(singleBits(Rsingle.get()) == kept) << at << ": R changed";

      const CallResult in =
          plugin("coarse_correction")
              .call(0, {Rsingle.get(), blockIn.get(), weightIn.get(), U.get(), order.get()});
      ASSERT_TRUE(in.ok) << at << ", in place: " << in.errorText;
      EXPECT_EQ(in.leftBlocks, 0) << at;
      EXPECT_TRUE(singleBits(Rsingle.get()) == want) << at << ": in place, not the result's bits";
    }
  }
}

TEST(CoarseCorrection, EmptySizes) {
  ArrayPtr one = sparse(1, 1, {0, 1}, {0}, {2.0});
  struct Case {
    std::string what;
    mwSize n, b, m;
  };
  const Case cases[] = {{"no rows, no coarse nodes", 0, 3, 0},
                        {"no rows", 0, 2, 1},
                        {"no columns", 2, 0, 1}};
  // The result is of R's class, empty as well.
  for (const mxClassID id : {mxDOUBLE_CLASS, mxSINGLE_CLASS})
    for (const Case &c : cases) {
      const std::string what = c.what + (id == mxSINGLE_CLASS ? ", single R" : "");
      ArrayPtr U = c.m == 0 ? sparse(0, 0, {0}, {}, {}) : sparse(1, 1, {0, 1}, {0}, {2.0});
      const std::vector<double> ones(static_cast<std::size_t>(c.n), 1.0);
      const CallResult r = gateway::call(
          "coarse_correction", 1,
          args(numeric(id, c.n, c.b, {}), dense(c.n, 1, ones), dense(c.n, 1, ones), std::move(U),
               dense(c.m, 1, std::vector<double>(static_cast<std::size_t>(c.m), 1.0))));
      ASSERT_TRUE(r.ok) << what << ": " << r.errorText;
      EXPECT_EQ(mxGetClassID(r.out(0)), id) << what;
      EXPECT_EQ(mxGetM(r.out(0)), c.n) << what;
      EXPECT_EQ(mxGetN(r.out(0)), c.b) << what;
      EXPECT_EQ(r.leftBlocks, 0) << what;
    }
}

TEST(CoarseCorrection, Errors) {
  using gateway::exactly;
  using gateway::withId;
  const double s = std::sqrt(2.0);
  auto R = [] { return column({1, 0, 0}); };
  auto block = [] { return column({1, 1, 2}); };
  auto weight = [] { return column({1, 1, 1}); };
  auto U = [s] { return sparse(2, 2, {0, 1, 3}, {0, 0, 1}, {s, 1 / s, std::sqrt(1.5)}); };
  auto order = [] { return dense(1, 2, {1, 2}); };
  const std::string usage =
      "coarse_correction needs five inputs: R, the coarse node of every row (block), their "
      "weights, the Cholesky factor U and its order";
  const gateway::Refusal cases[] = {
      {"four inputs", args(R(), block(), weight(), U()),
       exactly("coarse_correction:nargin", usage + "; got 4.")},
      {"null R", args(nullptr, block(), weight(), U(), order()),
       exactly("coarse_correction:input",
               "R (input 1) must be a full real double or single array.")},
      {"int32 R", args(numeric(mxINT32_CLASS, 3, 1, {1, 0, 0}), block(), weight(), U(), order()),
       exactly("coarse_correction:input",
               "R (input 1) must be a full real double or single array.")},
      {"complex single R",
       args(ArrayPtr(mxCreateNumericMatrix(3, 1, mxSINGLE_CLASS, mxCOMPLEX)), block(), weight(),
            U(), order()),
       exactly("coarse_correction:input",
               "R (input 1) must be a full real double or single array.")},
      {"single R of 3 dimensions",
       args(numericND(mxSINGLE_CLASS, {3, 1, 2}, {1, 0, 0, 0, 1, 0}), block(), weight(), U(),
            order()),
       exactly("coarse_correction:input",
               "R (input 1) must be a matrix; got an array of 3 dimensions.")},
      {"sparse R", args(sparse(3, 1, {0, 1}, {0}, {1.0}), block(), weight(), U(), order()),
       withId("coarse_correction:input")},
      {"complex R", args(complexDense(3, 1, {1, 0, 0}, {0, 1, 0}), block(), weight(), U(), order()),
       withId("coarse_correction:input")},
      {"full U", args(R(), block(), weight(), dense(2, 2, {1, 0, 0, 1}), order()),
       exactly("coarse_correction:input", "U (input 4) must be a sparse double matrix.")},
      {"single block", args(R(), numeric(mxSINGLE_CLASS, 3, 1, {1, 1, 2}), weight(), U(), order()),
       exactly("coarse_correction:input", "block (input 2) must be a full real double array.")},
      {"U not square", args(R(), block(), weight(), sparse(2, 3, {0, 1, 2, 2}, {0, 1}, {1, 1}),
                            order()),
       exactly("coarse_correction:size", "U (input 4) must be square; got 2 x 3.")},
      {"short block", args(R(), column({1, 1}), weight(), U(), order()),
       exactly("coarse_correction:size",
               "block (input 2) must hold 3 values, one for every row of R (input 1); got 2.")},
      {"long weight", args(R(), block(), column({1, 1, 1, 1}), U(), order()),
       withId("coarse_correction:size")},
      {"short order", args(R(), block(), weight(), U(), dense(1, 1, {1})),
       exactly("coarse_correction:size",
               "order (input 5) must hold 2 values, one for every row of U (input 4); got 1.")},
      {"block 3", args(R(), column({1, 3, 2}), weight(), U(), order()),
       exactly("coarse_correction:nodes",
               "block (input 2) must hold whole numbers from 1 to 2, the order of U (input 4); "
               "element 2 is 3.")},
      {"block 1.5", args(R(), column({1, 1.5, 2}), weight(), U(), order()),
       withId("coarse_correction:nodes")},
      {"block NaN", args(R(), column({1, NAN, 2}), weight(), U(), order()),
       withId("coarse_correction:nodes")},
      {"block 0", args(R(), column({0, 1, 2}), weight(), U(), order()),
       withId("coarse_correction:nodes")},
      {"U lower", args(R(), block(), weight(), sparse(2, 2, {0, 2, 3}, {0, 1, 1}, {1, 1, 1}),
                       order()),
       exactly("coarse_correction:triangular",
               "U (input 4) must be upper triangular with every diagonal entry stored, the last "
               "entry of its column; column 1 is not.")},
      {"no diagonal", args(R(), block(), weight(), sparse(2, 2, {0, 1, 2}, {0, 0}, {1, 1}),
                           order()),
       withId("coarse_correction:triangular")},
      {"empty column", args(R(), block(), weight(), sparse(2, 2, {0, 0, 1}, {1}, {1}), order()),
       withId("coarse_correction:triangular")},
      // The order is checked on the work buffer, freed before the error.
      {"order repeated", args(R(), block(), weight(), U(), dense(1, 2, {2, 2})),
       exactly("coarse_correction:order",
               "order (input 5) must be a permutation of 1 to 2, the order of U (input 4); element "
               "2 (2) is repeated."),
       1, 1},
      {"order 3", args(R(), block(), weight(), U(), dense(1, 2, {1, 3})),
       exactly("coarse_correction:order",
               "order (input 5) must be a permutation of 1 to 2, the order of U (input 4); element "
               "2 (3) is not among them."),
       1, 1},
  };
  gateway::expectRefused("coarse_correction", cases, 1);
  gateway::expectRefused("coarse_correction", cases, 0);

  // In place, R given again as another input.
  ArrayPtr shared = column({1, 1, 2});
  ArrayPtr w = weight(), u = U(), o = order();
  CallResult r = plugin("coarse_correction").call(0, {shared.get(), shared.get(), w.get(), u.get(), o.get()});
  EXPECT_EQ(r.errorId, "coarse_correction:shared");
  EXPECT_EQ(r.errorText,
            "In place, R (input 1) must not share its storage with another input; pass a copy or "
            "ask for the result.");
  EXPECT_EQ(values(shared.get()), std::vector<double>({1, 1, 2}));
  r = plugin("coarse_correction").call(1, {shared.get(), shared.get(), w.get(), u.get(), o.get()});
  EXPECT_TRUE(r.ok) << r.errorText;
}

TEST(CoarseCorrection, FailedAllocations) {
  const double s = std::sqrt(2.0);
  struct Case {
    int nlhs;
    long failAt;
    const char *text;
  };
  const Case cases[] = {
      {1, 0, "Not enough memory for the work buffer (6 values)."},
      {1, 1, "Not enough memory for the 3 x 1 result."},
      {0, 0, "Not enough memory for the work buffer (6 values)."},
  };
  for (const mxClassID id : {mxDOUBLE_CLASS, mxSINGLE_CLASS})
    for (const Case &c : cases) {
      const std::string what =
          std::to_string(c.failAt) + (id == mxSINGLE_CLASS ? ", single R" : "");
      ArrayPtr R = numeric(id, 3, 1, {1, 0, 0});
      ArrayPtr block = column({1, 1, 2}), weight = column({1, 1, 1}), order = dense(1, 2, {1, 2});
      ArrayPtr U = sparse(2, 2, {0, 1, 3}, {0, 0, 1}, {s, 1 / s, std::sqrt(1.5)});
      const CallResult r =
          plugin("coarse_correction")
              .call(c.nlhs, {R.get(), block.get(), weight.get(), U.get(), order.get()},
                    CallOptions{c.failAt});
      EXPECT_EQ(r.errorId, "coarse_correction:outOfMemory") << what;
      EXPECT_EQ(r.errorText, c.text) << what;
      EXPECT_EQ(r.leftBlocks, 0) << what;
      EXPECT_EQ(r.leftArrays, 0) << what;
      EXPECT_EQ(values(R.get()), std::vector<double>({1, 0, 0})) << what << ": R written";
    }
}
