// lattice_adjacency through the own host: the 2 x 2 lattices entry by entry,
// every small lattice against the neighbour relation written out densely,
// the connectivity and rounding rules, and the errors for inputs outside the
// contract, a null input included, and a failed creation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "gateway_checks.h"

using namespace mexhost;
using gateway::args;

namespace {

// Takes raw pointers, so the caller keeps ownership, can pass a null or a fourth input, and can
// reuse the same arrays in a second call with other options.
CallResult callLattice(const std::vector<const mxArray *> &inputs,
                       const CallOptions &options = CallOptions()) {
  return plugin("lattice_adjacency").call(1, inputs, options);
}

// The two scalars are owned here and stay alive until the call has returned. Sizes are doubles so
// that fractional ones such as 2.9 reach the gateway unrounded.
CallResult lattice(double nr, double nc) {
  auto a = scalar(nr), b = scalar(nc);
  return callLattice({a.get(), b.get()});
}

// Connectivity is a double too, which lets the tests pass 4.7, 3.99 and NaN as they stand.
CallResult lattice(double nr, double nc, double connectivity) {
  auto a = scalar(nr), b = scalar(nc), c = scalar(connectivity);
  return callLattice({a.get(), b.get(), c.get()});
}

// Dense P x P adjacency from the pixel positions: neighbours differ by at
// most one row and one column, and 4-neighbours in only one of the two.
std::vector<double> denseLattice(int nr, int nc, bool four) {
  // Pixels are numbered from 0 down the columns, so pixel p lies in row p % nr and column p / nr;
  // with nr = 3, pixel 4 is at row 1, column 1.
  const int P = nr * nc;
  std::vector<double> W(static_cast<std::size_t>(P) * P, 0.0);
  for (int p = 0; p < P; ++p)
    for (int q = 0; q < P; ++q) {
      // With nr = 3, pixels 4 and 8 sit at (1, 1) and (2, 2): dr = dc = 1 makes them 8-neighbours,
      // but dr + dc = 2 rules them out as 4-neighbours. Pixels 2 and 3 have consecutive numbers
      // but lie at (2, 0) and (0, 1), so dr = 2 keeps them apart.
      const int dr = std::abs(p % nr - q % nr), dc = std::abs(p / nr - q / nr);
      if (p != q && dr <= 1 && dc <= 1 && (!four || dr + dc == 1))
        W[static_cast<std::size_t>(p) + static_cast<std::size_t>(q) * P] = 1.0;
    }
  return W;
}

}  // namespace

TEST(LatticeAdjacency, TwoByTwo) {
  struct Case {
    CallResult result;
    std::vector<long long> jc, ir;
  };
  // Pixel 0 has pixel 1 below it, 2 to its right and 3 on the diagonal. Column 0 therefore holds
  // rows 1, 2 when 4-connected and 1, 2, 3 when 8-connected, and jc grows by 2 or 3 per column.
  // The first case leaves connectivity out and must get the 4-connected pattern.
  Case cases[] = {
      {lattice(2, 2), {0, 2, 4, 6, 8}, {1, 2, 0, 3, 0, 3, 1, 2}},
      {lattice(2, 2, 8), {0, 3, 6, 9, 12}, {1, 2, 3, 0, 2, 3, 0, 1, 3, 0, 1, 2}},
  };
  for (const Case &c : cases) {
    ASSERT_TRUE(c.result.ok) << c.result.errorText;
    const SparseCopy W = readSparse(c.result.out(0));
    EXPECT_EQ(W.rows, 4u);
    EXPECT_EQ(W.cols, 4u);
    EXPECT_EQ(W.nzmax, c.ir.size());
    EXPECT_EQ(W.jc, c.jc);
    EXPECT_EQ(W.ir, c.ir);
    EXPECT_EQ(W.pr, std::vector<double>(c.ir.size(), 1.0));
    EXPECT_TRUE(W.pi.empty());
  }
}

TEST(LatticeAdjacency, SmallLatticesMatchTheNeighbourRelation) {
  // Starting at 1 covers single rows, single columns and the lone pixel, where some or all
  // neighbour directions vanish.
  for (int nr = 1; nr <= 6; ++nr)
    for (int nc = 1; nc <= 6; ++nc)
      for (bool four : {true, false}) {
        CallResult r = lattice(nr, nc, four ? 4 : 8);
        ASSERT_TRUE(r.ok) << r.errorText;
        const std::string where = std::to_string(nr) + " x " + std::to_string(nc) +
                                  (four ? ", 4-connected" : ", 8-connected");
        EXPECT_EQ(sparseProblems(r.out(0)), "") << where;
        EXPECT_EQ(sparseToDense(r.out(0)), denseLattice(nr, nc, four)) << where;
        // Exact capacity: every reserved entry is written.
        const SparseCopy W = readSparse(r.out(0));
        // The 1 x 1 lattice has no entries, yet its nzmax is expected to be 1, hence the lower
        // bound.
        EXPECT_EQ(W.nzmax, std::max<std::size_t>(W.ir.size(), 1)) << where;
        // There are (nr - 1) * nc vertical and nr * (nc - 1) horizontal pairs, each stored twice
        // because W is symmetric. 8-connectivity adds 2 * (nr - 1) * (nc - 1) diagonal pairs, also
        // stored twice. For 3 x 4 that is 2 * 17 = 34 entries, plus 4 * 6 = 24 to make 58.
        const std::size_t edges =
            four ? 2 * (2 * nr * nc - nr - nc) : 8 * nr * nc - 6 * nr - 6 * nc + 4;
        EXPECT_EQ(W.ir.size(), edges) << where;
        EXPECT_EQ(r.leftArrays, 0);
        EXPECT_EQ(r.leftBlocks, 0);
      }
}

TEST(LatticeAdjacency, ConnectivityAndRounding) {
  // 3 x 4: 4-connected 34 entries, 8-connected 58.
  struct Case {
    const char *what;
    CallResult result;
    std::size_t entries, pixels;
  };
  // Only a value that rounds down to 4 selects 4-connectivity; any other number tried here, NaN
  // included, gives 8. Sizes are rounded down as well: 2.9 by 4.5 becomes 2 x 4, with 2 * (16 - 6)
  // = 20 entries. A single row has no diagonal neighbours, so asking for 8 still gives 12.
  Case cases[] = {
      {"default", lattice(3, 4), 34, 12},
      {"4", lattice(3, 4, 4), 34, 12},
      {"4.7 rounds down to 4", lattice(3, 4, 4.7), 34, 12},
      {"8", lattice(3, 4, 8), 58, 12},
      {"6", lattice(3, 4, 6), 58, 12},
      {"0", lattice(3, 4, 0), 58, 12},
      {"3.99 rounds down to 3", lattice(3, 4, 3.99), 58, 12},
      {"NaN", lattice(3, 4, NAN), 58, 12},
      {"2.9 rows mean 2", lattice(2.9, 4.5), 20, 8},
      {"single row", lattice(1, 7, 8), 12, 7},
      {"single column", lattice(7, 1), 12, 7},
      {"one pixel", lattice(1, 1, 8), 0, 1},
  };
  for (const Case &c : cases) {
    ASSERT_TRUE(c.result.ok) << c.what << ": " << c.result.errorText;
    const SparseCopy W = readSparse(c.result.out(0));
    EXPECT_EQ(W.ir.size(), c.entries) << c.what;
    EXPECT_EQ(W.rows, c.pixels) << c.what;
    EXPECT_EQ(W.cols, c.pixels) << c.what;
  }
  // Inputs beyond the third are ignored.
  auto a = scalar(3), b = scalar(4), c = scalar(8), d = scalar(4);
  // The fourth input is 4 on purpose: if it were taken as the connectivity, the count would be 34
  // instead of 58.
  CallResult r = callLattice({a.get(), b.get(), c.get(), d.get()});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(readSparse(r.out(0)).ir.size(), 58u);
}

TEST(LatticeAdjacency, InputsOutsideTheContract) {
  const char *const gatewayFile = "graph/lattice_adjacency.cpp";
  using gateway::exactly;
  using gateway::withId;
  // The size cases reach different limits. 3e9 rows fail as a size by themselves, while 50000 x
  // 50000 has valid sizes but 2.5e9 pixels. 30000 x 30000 has only 9e8 pixels but about 3.6e9
  // entries. 20000 x 20000 would fit when 4-connected, with about 1.6e9 entries, and exceeds 2^31
  // only when 8-connected, with about 3.2e9.
  const gateway::Refusal cases[] = {
      {"no input", args(), withId("lattice_adjacency:nargin")},
      {"one input", args(scalar(3)),
       exactly(
           "lattice_adjacency:nargin",
           "lattice_adjacency needs at least two inputs, the numbers of rows and columns of the "
           "image; got 1.")},
      {"0 rows", args(scalar(0), scalar(3)), withId("lattice_adjacency:size")},
      {"0 columns", args(scalar(3), scalar(0)), withId("lattice_adjacency:size")},
      {"negative rows", args(scalar(-2), scalar(3)), withId("lattice_adjacency:size")},
      {"0.5 rows round to 0", args(scalar(0.5), scalar(3)), withId("lattice_adjacency:size")},
      {"NaN rows", args(scalar(NAN), scalar(3)), withId("lattice_adjacency:size")},
      {"infinite columns", args(scalar(3), scalar(INFINITY)), withId("lattice_adjacency:size")},
      {"3e9 rows", args(scalar(3e9), scalar(1)), withId("lattice_adjacency:size")},
      {"P over 2^31", args(scalar(50000), scalar(50000)), withId("lattice_adjacency:tooLarge")},
      // The entry count of this image would overflow 64 bits.
      {"largest sizes", args(scalar(2147483647), scalar(2147483647), scalar(8)),
       withId("lattice_adjacency:tooLarge")},
      {"4-connected count over 2^31", args(scalar(30000), scalar(30000)),
       withId("lattice_adjacency:tooLarge")},
      {"8-connected count over 2^31", args(scalar(20000), scalar(20000), scalar(8)),
       withId("lattice_adjacency:tooLarge")},
      {"empty rows", args(dense(0, 0, {}), scalar(3)),
       exactly("lattice_adjacency:input",
               "The number of rows (input 1) must be a real number (a non-empty full numeric "
               "array, whose first element is used).")},
      {"structure columns", args(scalar(3), structure(fields("n", scalar(3)))),
       withId("lattice_adjacency:input")},
      {"empty connectivity", args(scalar(3), scalar(3), dense(1, 0, {})),
       withId("lattice_adjacency:input")},
      // A null input is left to the checked wrapper: one call reads every input.
      {"null rows", args(nullptr, scalar(3)),
       gateway::illegalCall("mxGetScalar", gatewayFile, "Invalid NULL input", 1)},
      {"null columns", args(scalar(3), nullptr),
       gateway::illegalCall("mxGetScalar", gatewayFile, "Invalid NULL input", 1)},
  };
  gateway::expectRefused("lattice_adjacency", cases);
}

// The option counts creations from 0. Failing creation 0 must give the error and leave no array
// behind; failing creation 1 must change nothing, because a successful call makes a single
// allocation. A second allocation in the gateway would break the last two checks.
TEST(LatticeAdjacency, FailedCreation) {
  auto a = scalar(5), b = scalar(6);
  CallResult r = callLattice({a.get(), b.get()}, CallOptions{0});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.errorId, "lattice_adjacency:outOfMemory");
  EXPECT_EQ(r.leftArrays, 0);
  r = callLattice({a.get(), b.get()}, CallOptions{1});
  EXPECT_TRUE(r.ok) << r.errorText;
  EXPECT_EQ(r.allocations, 1);
}
