// coarse_restriction through the own host: the worked example and small
// cases worked by hand (storage above the diagonal, both halves stored,
// sums cancelling across the diagonal and within a block), random matrices
// stored in either triangle or both against a dense reference (exactly, on
// integer values), the empty sizes and the refused inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "gateway_checks.h"
#include "sparse_reference.h"

using namespace mexhost;
using gateway::args;

namespace {

// The m x m lower triangle of P'*(L + L' - diag(diag(L)))*P by columns, P(i,
// block(i)) = weight(i), written out term by term; bound holds the sum of
// the terms' magnitudes of every entry, which bounds its rounding.
struct Restriction {
  std::size_t m = 0;
  std::vector<double> C, bound;
};

Restriction restriction(const reference::Dense &L, const std::vector<double> &block,
                        const std::vector<double> &weight, std::size_t m) {
  Restriction r;
  r.m = m;
  r.C.assign(m * m, 0.0);
  r.bound.assign(m * m, 0.0);
  for (int j = 0; j < L.n; ++j)
    for (int i = 0; i < L.n; ++i) {
      const double s = i == j ? L.at(i, i) : L.at(i, j) + L.at(j, i);
      const auto a = static_cast<std::size_t>(block[i]) - 1;
      const auto c = static_cast<std::size_t>(block[j]) - 1;
      if (a < c) continue;
      const double term = weight[i] * s * weight[j];
      r.C[a + c * m] += term;
      r.bound[a + c * m] += std::fabs(term);
    }
  return r;
}

// A successful call whose output is an m x m sparse real double matrix,
// valid, lower triangular with its rows ascending, holding an entry exactly
// where want is not 0, within tolerance times the bound of want's rounding
// (tolerance 0: the same values), and leaving nothing for the host.
void expectRestriction(const CallResult &r, const Restriction &want, double tolerance,
                       const std::string &what) {
  ASSERT_TRUE(r.ok) << what << ": " << r.errorText;
  EXPECT_EQ(r.leftBlocks, 0) << what;
  EXPECT_EQ(r.leftArrays, 0) << what;
  EXPECT_EQ(r.badFrees, 0) << what;
  const mxArray *C = r.out(0);
  ASSERT_TRUE(C != nullptr && mxIsSparse(C) && mxIsDouble(C) && !mxIsComplex(C)) << what;
  ASSERT_EQ(mxGetM(C), want.m) << what;
  ASSERT_EQ(mxGetN(C), want.m) << what;
  EXPECT_EQ(sparseProblems(C), "") << what;
  const SparseCopy s = readSparse(C);
  const std::size_t m = want.m;
  std::vector<double> got(m * m, 0.0);
  std::vector<bool> stored(m * m, false);
  for (std::size_t c = 0; c < m; ++c)
    for (long long k = s.jc[c]; k < s.jc[c + 1]; ++k) {
      const auto row = static_cast<std::size_t>(s.ir[k]);
      ASSERT_GE(row, c) << what << ": above the diagonal, column " << c;
      if (k > s.jc[c]) {
        ASSERT_GT(s.ir[k], s.ir[k - 1]) << what << ": column " << c;
      }
      got[row + c * m] = s.pr[k];
      stored[row + c * m] = true;
    }
  for (std::size_t c = 0; c < m; ++c)
    for (std::size_t a = c; a < m; ++a) {
      const std::size_t e = a + c * m;
      const std::string at =
          what + ", entry (" + std::to_string(a + 1) + ", " + std::to_string(c + 1) + ")";
      EXPECT_EQ(stored[e], want.C[e] != 0.0) << at << ": want " << want.C[e] << ", got " << got[e];
      if (tolerance == 0) {
        EXPECT_EQ(got[e], want.C[e]) << at;
      } else {
        EXPECT_LE(std::fabs(got[e] - want.C[e]), tolerance * want.bound[e]) << at;
      }
    }
}

reference::Dense denseOf(int n, const std::vector<double> &byColumns) {
  return reference::Dense{n, n, byColumns, {}};
}

// The lower triangle of an m x m matrix, by columns, as an expected result.
Restriction lowerOf(std::size_t m, const std::vector<double> &byColumns) {
  Restriction r;
  r.m = m;
  r.C = byColumns;
  r.bound.assign(m * m, 0.0);
  return r;
}

CallResult callRestriction(const reference::Dense &L, const std::vector<double> &block,
                           const std::vector<double> &weight, double m) {
  return gateway::call("coarse_restriction", 1,
                       args(reference::toSparse(L), column(block), column(weight), scalar(m)));
}

}  // namespace

TEST(CoarseRestriction, TheWorkedExample) {
  const reference::Dense L = denseOf(3, {2, 1, 0, 0, 2, 1, 0, 0, 2});
  expectRestriction(callRestriction(L, {1, 1, 2}, {1, 1, 1}, 2), lowerOf(2, {6, 1, 0, 2}), 0,
                    "the example");
}

// Small cases whose sums are worked out here by hand rather than by the
// reference.
TEST(CoarseRestriction, SmallCasesWorkedByHand) {
  struct Case {
    std::string what;
    int n;
    std::vector<double> L, block, weight;  // L by columns
    std::size_t m;
    std::vector<double> want;  // by columns, the lower triangle
  };
  const Case cases[] = {
      // The example stored above the diagonal: each entry counts as its mirror.
      {"the example's upper triangle",
       3,
       {2, 0, 0, 1, 2, 0, 0, 1, 2},
       {1, 1, 2},
       {1, 1, 1},
       2,
       {6, 1, 0, 2}},
      // (1, 2) and (2, 1) both stored: S(1, 2) = 2, twice within block 1.
      {"both halves stored", 3, {2, 1, 0, 1, 2, 1, 0, 0, 2}, {1, 1, 2}, {1, 1, 1}, 2, {8, 1, 0, 2}},
      // Weights of both signs: 2 + 8 - 4, 0.5 * -2, 0.25 * 2.
      {"weights of both signs",
       3,
       {2, 1, 0, 0, 2, 1, 0, 0, 2},
       {1, 1, 2},
       {1, -2, 0.5},
       2,
       {6, -1, 0, 0.5}},
      // Blocks 2 and 4 hold no node; block 3 nodes 1 and 2, block 1 node 3.
      {"blocks without nodes",
       3,
       {2, 1, 0, 0, 2, 1, 0, 0, 2},
       {3, 3, 1},
       {1, 1, 1},
       4,
       {2, 0, 1, 0, 0, 0, 0, 0, 0, 0, 6, 0, 0, 0, 0, 0}},
      // Nodes 1, 3 in block 1 and 2, 4 in block 2. C(1, 1) = 2 + 2 * -1, and
      // C(2, 1) is block 1's sum for block 2 (L(2, 1) = 1) plus block 2's for
      // block 1 (L(3, 2) = -1): both are 0 and left out. C(2, 2) = 5.
      {"sums cancelling",
       4,
       {2, 1, -1, 0, 0, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0, 5},
       {1, 2, 1, 2},
       {1, 1, 1, 1},
       2,
       {0, 0, 0, 5}},
      // A weight of 0 on node 1: its terms are 0 and -0, left out alike.
      {"a zero weight", 2, {1, -3, 0, 1}, {1, 2}, {0, 2}, 2, {0, 0, 0, 4}},
  };
  for (const Case &c : cases) {
    expectRestriction(
        callRestriction(denseOf(c.n, c.L), c.block, c.weight, static_cast<double>(c.m)),
        lowerOf(c.m, c.want), 0, c.what);
  }
}

// Random matrices stored below the diagonal, above it or in both halves,
// against the reference: real values within rounding, integer values and
// dyadic weights (whose every sum is exact) to the bit, among them sums that
// cancel to 0 and must be left out.
TEST(CoarseRestriction, AgainstADenseReference) {
  enum class Stored { lower, upper, both };
  enum class Values { real, integers, signs };  // signs: values and weights +-1
  struct Case {
    std::string what;
    int n;
    std::size_t m, used;  // the nodes' blocks are drawn from 1 .. used
    double density;
    Stored stored;
    Values values;
  };
  const Case cases[] = {
      {"one node", 1, 1, 1, 1.0, Stored::lower, Values::real},
      {"one node, three blocks", 1, 3, 1, 1.0, Stored::lower, Values::real},
      {"a single block", 50, 1, 1, 0.2, Stored::both, Values::real},
      {"lower triangle", 200, 17, 17, 0.05, Stored::lower, Values::real},
      {"upper triangle", 200, 17, 17, 0.05, Stored::upper, Values::real},
      {"both halves", 300, 40, 40, 0.03, Stored::both, Values::real},
      {"blocks past the last node's", 60, 90, 45, 0.1, Stored::both, Values::real},
      {"integers", 500, 30, 30, 0.02, Stored::both, Values::integers},
      {"cancelling signs", 40, 12, 12, 0.15, Stored::both, Values::signs},
  };
  std::mt19937 gen(43);
  for (const Case &c : cases) {
    reference::Dense L = reference::randomDense(c.n, c.n, c.density, gen);
    if (c.stored != Stored::both) L = reference::triangle(L, c.stored == Stored::lower);
    const auto n = static_cast<std::size_t>(c.n);
    std::vector<double> weight = reference::randomVector(n, gen);
    const double dyadic[] = {-2, -1, -0.5, 0, 0.5, 1, 2};
    std::uniform_int_distribution<int> pickDyadic(0, 6);
    for (std::size_t e = 0; e < L.re.size(); ++e) {
      if (c.values == Values::integers) L.re[e] = std::round(4 * L.re[e]);
      if (c.values == Values::signs && L.re[e] != 0) L.re[e] = L.re[e] > 0 ? 1 : -1;
    }
    for (double &w : weight) {
      if (c.values == Values::integers) w = dyadic[pickDyadic(gen)];
      if (c.values == Values::signs) w = w > 0 ? 1 : -1;
    }
    if (n > 3 && c.values != Values::signs) weight[2] = 0.0;
    // Every block of 1 .. used has a node when there are enough, in no order.
    std::vector<double> block(n);
    std::uniform_int_distribution<std::size_t> pick(1, c.used);
    for (std::size_t i = 0; i < n; ++i)
      block[i] = static_cast<double>(i < c.used ? i + 1 : pick(gen));
    std::shuffle(block.begin(), block.end(), gen);

    const Restriction want = restriction(L, block, weight, c.m);
    if (c.values == Values::signs) {
      std::size_t cancelled = 0;
      for (std::size_t e = 0; e < want.C.size(); ++e)
        cancelled += want.C[e] == 0 && want.bound[e] > 0;
      EXPECT_GT(cancelled, 0u) << c.what << ": no sum cancels";
    }
    expectRestriction(callRestriction(L, block, weight, static_cast<double>(c.m)), want,
                      c.values == Values::real ? 1e-13 : 0, c.what);
  }
}

TEST(CoarseRestriction, EmptySizes) {
  struct Case {
    std::string what;
    int n;
    std::size_t m;
  };
  const Case cases[] = {
      {"no nodes, no blocks", 0, 0}, {"no nodes, three blocks", 0, 3}, {"no entries", 3, 2}};
  for (const Case &c : cases) {
    const reference::Dense L =
        denseOf(c.n, std::vector<double>(static_cast<std::size_t>(c.n * c.n), 0.0));
    const std::vector<double> ones(static_cast<std::size_t>(c.n), 1.0);
    expectRestriction(callRestriction(L, ones, ones, static_cast<double>(c.m)),
                      lowerOf(c.m, std::vector<double>(c.m * c.m, 0.0)), 0, c.what);
  }
}

TEST(CoarseRestriction, Errors) {
  using gateway::exactly;
  using gateway::withId;
  auto L = [] { return sparse(3, 3, {0, 2, 4, 5}, {0, 1, 1, 2, 2}, {2, 1, 2, 1, 2}); };
  auto block = [] { return column({1, 1, 2}); };
  auto weight = [] { return column({1, 1, 1}); };
  auto m = [] { return scalar(2); };
  const std::string usage =
      "coarse_restriction needs four inputs: the sparse matrix L, the block of every node, their "
      "weights and the number of blocks";
  const std::string blocks =
      "m (input 4) must be one whole number from 0 to 4294967294, the number of blocks.";
  const gateway::Refusal cases[] = {
      {"three inputs", args(L(), block(), weight()),
       exactly("coarse_restriction:nargin", usage + "; got 3.")},
      {"five inputs", args(L(), block(), weight(), m(), m()),
       exactly("coarse_restriction:nargin", usage + "; got 5.")},
      {"null L", args(nullptr, block(), weight(), m()),
       exactly("coarse_restriction:input", "L (input 1) must be a sparse double matrix.")},
      {"full L", args(dense(3, 3, {2, 1, 0, 0, 2, 1, 0, 0, 2}), block(), weight(), m()),
       exactly("coarse_restriction:input", "L (input 1) must be a sparse double matrix.")},
      {"complex L",
       args(sparse(3, 3, {0, 1, 2, 3}, {0, 1, 2}, {1, 1, 1}, {0, 1, 0}), block(), weight(), m()),
       exactly("coarse_restriction:input", "L (input 1) must be a real sparse matrix.")},
      {"single block", args(L(), numeric(mxSINGLE_CLASS, 3, 1, {1, 1, 2}), weight(), m()),
       exactly("coarse_restriction:input", "block (input 2) must be a full real double array.")},
      {"sparse weight", args(L(), block(), sparse(3, 1, {0, 3}, {0, 1, 2}, {1, 1, 1}), m()),
       exactly("coarse_restriction:input", "weight (input 3) must be a full real double array.")},
      {"complex m", args(L(), block(), weight(), complexDense(1, 1, {2}, {1})),
       exactly("coarse_restriction:input", "m (input 4) must be a full real double array.")},
      {"int32 m", args(L(), block(), weight(), int32Column({2})),
       withId("coarse_restriction:input")},
      {"L not square", args(sparse(3, 2, {0, 1, 2}, {0, 1}, {1, 1}), block(), weight(), m()),
       exactly("coarse_restriction:size", "L (input 1) must be square; got 3 x 2.")},
      {"short block", args(L(), column({1, 1}), weight(), m()),
       exactly("coarse_restriction:size",
               "block (input 2) must hold 3 values, one for every row of L (input 1); got 2.")},
      {"long weight", args(L(), block(), dense(2, 2, {1, 1, 1, 1}), m()),
       exactly("coarse_restriction:size",
               "weight (input 3) must hold 3 values, one for every row of L (input 1); got 4.")},
      {"m 1.5", args(L(), block(), weight(), scalar(1.5)),
       exactly("coarse_restriction:blocks", blocks)},
      {"m -1", args(L(), block(), weight(), scalar(-1)),
       exactly("coarse_restriction:blocks", blocks)},
      {"m NaN", args(L(), block(), weight(), scalar(NAN)), withId("coarse_restriction:blocks")},
      {"m 4294967295", args(L(), block(), weight(), scalar(4294967295.0)),
       withId("coarse_restriction:blocks")},
      {"m empty", args(L(), block(), weight(), dense(0, 0, {})),
       withId("coarse_restriction:blocks")},
      {"m of two values", args(L(), block(), weight(), dense(1, 2, {2, 2})),
       withId("coarse_restriction:blocks")},
      {"block 3", args(L(), column({1, 3, 2}), weight(), m()),
       exactly(
           "coarse_restriction:nodes",
           "block (input 2) must hold whole numbers from 1 to m (input 4), 2; element 2 is 3.")},
      {"block 0", args(L(), column({1, 1, 0}), weight(), m()), withId("coarse_restriction:nodes")},
      {"block 1.5", args(L(), column({1, 1.5, 2}), weight(), m()),
       withId("coarse_restriction:nodes")},
      {"block NaN", args(L(), column({NAN, 1, 2}), weight(), m()),
       withId("coarse_restriction:nodes")},
      {"m 0 with nodes", args(L(), block(), weight(), scalar(0)),
       exactly(
           "coarse_restriction:nodes",
           "block (input 2) must hold whole numbers from 1 to m (input 4), 0; element 1 is 1.")},
  };
  gateway::expectRefused("coarse_restriction", cases);
}
