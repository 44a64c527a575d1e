// The constrained fit through the own host: the weighted projection, solveQuad,
// the pair lists of a block's sides and the optimiser's modes through the fit
// probe; the sweep's block order and clipping; and coarse_to_fine_fit and
// tile_sweep_fit themselves: the summary line, mode 1 writing NaN, the
// candidate buffer read after a failed weighted projection, the input left
// unchanged, the errors for inputs outside the contract and every failed
// allocation.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "gateway_checks.h"

using namespace mexhost;

namespace {

using gateway::args;
using gateway::raw;

ArrayPtr row(const std::vector<double> &v) { return dense(1, static_cast<mwSize>(v.size()), v); }

CallResult probe(const std::string &command, std::vector<ArrayPtr> arguments, int nlhs = 1) {
  arguments.insert(arguments.begin(), string(command));
  return plugin("fit_probe").call(nlhs, raw(arguments));
}

const char *const kFailure =
    "conjugateProjection: Algorithm failed after K = 3.000000 iterations!\n";

// The weighted projection from a start content x0 of the output.
CallResult conjugate(const std::vector<double> &c, const std::vector<double> &D,
                     const std::vector<double> &x0) {
  return probe("conjugateProjection", args(row(c), row(D), row(x0)));
}

// One fit call: X, A are rows x cols x K, W 4 x K x P, V 2 x K.
struct Fit {
  double power = 0;
  int rows = 1, cols = 1, K = 1;
  std::vector<double> X, A, W, V;
  double mode = 0;

  // X on the simplex, positive weights, variances near 1.
  static Fit random(int rows, int cols, int K, double power, double mode, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(0.05, 1.0);
    Fit f;
    f.power = power;
    f.rows = rows;
    f.cols = cols;
    f.K = K;
    f.mode = mode;
    const int P = rows * cols;
    f.X.resize(P * K);
    for (int p = 0; p < P; ++p) {
      double sum = 0;
      for (int k = 0; k < K; ++k) sum += f.X[p + P * k] = u(gen);
      for (int k = 0; k < K; ++k) f.X[p + P * k] /= sum;
    }
    for (int k = 0; k < P * K; ++k) f.A.push_back(u(gen));
    for (int k = 0; k < 4 * K * P; ++k) f.W.push_back(u(gen));
    for (int k = 0; k < 2 * K; ++k) f.V.push_back(0.5 + u(gen));
    return f;
  }

  std::vector<ArrayPtr> inputs() const {
    return args(scalar(power), row({double(rows), double(cols)}), column(X), column(A), column(W),
                column(V), scalar(K), scalar(mode));
  }

  CallResult call(const std::string &name = "coarse_to_fine_fit",
                  const CallOptions &options = CallOptions()) const {
    const std::vector<ArrayPtr> in = inputs();
    return plugin(name).call(1, raw(in), options);
  }
};

std::string summary(const char *power, int accepted, int total) {
  return std::string("Pass on grid size 2to") + power + ": " + std::to_string(accepted) +
         " out of " + std::to_string(total) + " total grids optimized\n";
}

}  // namespace

TEST(ConjugateProjection, WorkedCases) {
  struct Case {
    const char *what;
    std::vector<double> c, D, x;
    double tolerance;
  };
  const Case cases[] = {
      {"vertex shortcut", {0.5, 0, 0}, {1, 2, 3}, {1, 0, 0}, 0},
      {"already on the simplex", {0.2, 0.3, 0.5}, {1, 1, 1}, {0.2, 0.3, 0.5}, 1e-15},
      {"the smaller weight takes the larger share",
       {0.5, 0.5, 0.5},
       {1, 2, 4},
       {0.5 - 0.5 / 1.75, 0.5 - 0.25 / 1.75, 0.5 - 0.125 / 1.75},
       1e-15},
      {"one clamped coordinate", {1.0, 0.1, -0.5}, {1, 1, 1}, {0.95, 0.05, 0}, 1e-15},
      {"two clamped in one pass, summing to about 1.031",
       {0.9, 0.05, -0.3, -0.4},
       {1, 3, 2, 5},
       {0.96081, 0.07027, 0, 0},
       1e-5},
      {"one pass to a vertex", {-2, 0.5, -3}, {1, 1, 1}, {0, 1, 0}, 1e-15},
  };
  for (const Case &c : cases) {
    CallResult r = conjugate(c.c, c.D, std::vector<double>(c.c.size(), 7.0));
    ASSERT_TRUE(r.ok) << r.errorText;
    EXPECT_EQ(r.printed, "") << c.what;
    const std::vector<double> x = values(r.out(0));
    ASSERT_EQ(x.size(), c.x.size());
    for (std::size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(x[i], c.x[i], c.tolerance) << c.what;
  }
  // The two-clamp case: the correction is exact only for one clamp or equal weights.
  const std::vector<double> x =
      values(conjugate({0.9, 0.05, -0.3, -0.4}, {1, 3, 2, 5}, {0, 0, 0, 0}).out(0));
  EXPECT_NEAR(x[0] + x[1] + x[2] + x[3], 1.031, 5e-4);
  EXPECT_EQ(x[2], 0.0);
  EXPECT_EQ(x[3], 0.0);
}

TEST(ConjugateProjection, ZeroWeightsGiveNaN) {
  CallResult r = conjugate({0.2, 0.3, 0.6}, {1, 0, 1}, {7, 7, 7});
  ASSERT_TRUE(r.ok) << r.errorText;
  EXPECT_EQ(r.printed, "");
  EXPECT_TRUE(std::isnan(values(r.out(0))[1]));
  r = conjugate({0.2, 0.3, 0.6}, {0, 0, 0}, {7, 7, 7});
  EXPECT_EQ(r.printed, "");
  for (double e : values(r.out(0))) EXPECT_TRUE(std::isnan(e));
}

TEST(ConjugateProjection, FailureLeavesTheOutputAlone) {
  // Each pass clamps one more coordinate and the third still finds one below 0.
  CallResult r = conjugate({2.6, 0.8, -1.6}, {3, 4, 0.5}, {7, 8, 9});
  ASSERT_TRUE(r.ok) << r.errorText;
  EXPECT_EQ(r.printed, kFailure);
  EXPECT_EQ(values(r.out(0)), (std::vector<double>{7, 8, 9}));
}

TEST(FindMaximum, FirstOfEqualMaximaAndNoNaN) {
  struct Case {
    std::vector<double> v;
    double value, index;
  };
  const Case cases[] = {{{1, 3, 3, 2}, 3, 1}, {{1, NAN, 2}, 2, 2}, {{-4}, -4, 0}, {{5, 5}, 5, 0}};
  for (const Case &c : cases) {
    CallResult r = probe("findMaximum", args(row(c.v)), 2);
    ASSERT_TRUE(r.ok) << r.errorText;
    EXPECT_EQ(values(r.out(0))[0], c.value);
    EXPECT_EQ(values(r.out(1))[0], c.index);
  }
  CallResult r = probe("findMaximum", args(row({NAN, 5})), 2);
  EXPECT_TRUE(std::isnan(values(r.out(0))[0]));
  EXPECT_EQ(values(r.out(1))[0], 0);
}

TEST(SolveQuad, ZeroAAndNegativeDiscriminant) {
  struct Case {
    double a, b, c;
    const char *printed;
    double root;  // NaN: expect NaN
  };
  const Case cases[] = {
      {0, 0, 0, "", 0},
      {-1, 0, -1, "solveQuad: -1.000000 0.000000 -1.000000 Oooops\n", NAN},
      // The message shows a after its replacement.
      {0, 0, -1, "solveQuad: -0.000010 0.000000 -1.000000 Oooops\n", NAN},
      // a y^2 + b y + c = 0 with a < 0 and c >= 0: the non-negative root.
      {-2, 1, 3, "", 1.5},
      {0, 1, 0, "", 1e5},
  };
  for (const Case &c : cases) {
    CallResult r = probe("solveQuad", args(scalar(c.a), scalar(c.b), scalar(c.c)));
    ASSERT_TRUE(r.ok) << r.errorText;
    EXPECT_EQ(r.printed, c.printed);
    const double root = values(r.out(0))[0];
    if (std::isnan(c.root)) {
      EXPECT_TRUE(std::isnan(root)) << root;
    } else {
      EXPECT_DOUBLE_EQ(root, c.root);
    }
  }
}

TEST(BlockOptimiser, PairListsOfTheSides) {
  struct Case {
    const char *what;
    double rows, cols, side;
    std::vector<double> block, inside, outside;
  };
  const Case cases[] = {
      // Top-left corner of a 4 x 5 image: no left and no top pairs.
      {"corner, left", 4, 5, 1, {1, 2, 1, 3}, {}, {}},
      {"corner, top", 4, 5, 2, {1, 2, 1, 3}, {}, {}},
      {"corner, right", 4, 5, 3, {1, 2, 1, 3}, {8, 9}, {12, 13}},
      {"corner, bottom", 4, 5, 4, {1, 2, 1, 3}, {1, 5, 9}, {2, 6, 10}},
      {"bottom-right corner, bottom", 4, 5, 4, {3, 4, 4, 5}, {}, {}},
      {"bottom-right corner, left", 4, 5, 1, {3, 4, 4, 5}, {14, 15}, {10, 11}},
      {"bottom-right corner, top", 4, 5, 2, {3, 4, 4, 5}, {14, 18}, {13, 17}},
      // One pixel in the middle of a 3 x 3 image: one pair per side.
      {"1 x 1, left", 3, 3, 1, {2, 2, 2, 2}, {4}, {1}},
      {"1 x 1, top", 3, 3, 2, {2, 2, 2, 2}, {4}, {3}},
      {"1 x 1, right", 3, 3, 3, {2, 2, 2, 2}, {4}, {7}},
      {"1 x 1, bottom", 3, 3, 4, {2, 2, 2, 2}, {4}, {5}},
  };
  for (const Case &c : cases) {
    CallResult r =
        probe("getNeighbourIndex", args(row({c.rows, c.cols}), scalar(c.side), row(c.block)), 3);
    ASSERT_TRUE(r.ok) << r.errorText;
    EXPECT_EQ(r.printed, "") << c.what;
    EXPECT_EQ(values(r.out(0)), c.inside) << c.what;
    EXPECT_EQ(values(r.out(1)), c.outside) << c.what;
    EXPECT_EQ(values(r.out(2))[0], static_cast<double>(c.inside.size())) << c.what;
  }
  for (double side : {0.0, 5.0}) {
    CallResult r =
        probe("getNeighbourIndex", args(row({3, 3}), scalar(side), row({2, 2, 2, 2})), 3);
    EXPECT_EQ(r.printed, "getNeighbourIndex: Unknown neighbour\n");
    EXPECT_EQ(values(r.out(2))[0], 0);
  }
  // A range running backwards: a count of -1 and no strip pixel, in both lists.
  CallResult r = probe("getNeighbourIndex", args(row({3, 3}), scalar(1), row({3, 1, 2, 2})), 3);
  EXPECT_EQ(r.printed,
            "getNeighbourIndex: neighbours count inconsistent\n"
            "getNeighbourIndex: neighbours count inconsistent\n");
  EXPECT_EQ(values(r.out(2))[0], -1);
  for (double s : {1, 2, 3, 4})
    EXPECT_EQ(values(probe("getNeighbourOrientation", args(scalar(s))).out(0))[0],
              s == 1 || s == 3 ? 1 : 2);
}

// The block of columns 2 and 3 of a 1 x 4 image of two channels, unit
// weights and variances: a = -2, b_k = the sum of the two outside values,
// and c from the block's data weights 1 and 3 by the mode (sum, product,
// product times the pixel count). Both candidates are then the two-entry
// projection of the roots.
TEST(BlockOptimiser, Modes) {
  const std::vector<double> outside1 = {0.3, 0.7}, outside4 = {0.3, 0.7};
  auto run = [&](double mode, std::vector<double> blockValues) {
    std::vector<double> X(8), A(8, 0.0);
    for (int k = 0; k < 2; ++k) {
      X[0 + 4 * k] = outside1[k];
      X[1 + 4 * k] = blockValues[k];
      X[2 + 4 * k] = blockValues[k];
      X[3 + 4 * k] = outside4[k];
      A[1 + 4 * k] = 1;
      A[2 + 4 * k] = 3;
    }
    CallResult r = probe(
        "optimizeGrid",
        args(row({1, 4}), scalar(2), row({1, 1, 2, 3}), column(X), column(A),
             column(std::vector<double>(32, 1.0)), column({1, 1, 1, 1}), scalar(mode), row({7, 7})),
        2);
    EXPECT_TRUE(r.ok) << r.errorText;
    EXPECT_EQ(r.printed, "");
    return std::make_pair(values(r.out(0))[0], values(r.out(1)));
  };
  auto expected = [&](double c) {
    std::vector<double> root(2);
    for (int k = 0; k < 2; ++k) {
      const double b = outside1[k] + outside4[k];
      root[k] = (b + std::sqrt(b * b + 8 * c)) / 4;
    }
    const double x1 = 0.5 + (root[0] - root[1]) / 2;
    return std::vector<double>{x1, 1 - x1};
  };
  struct Case {
    const char *what;
    double mode, c;
    std::vector<double> blockValues;
    double status;
  };
  const Case cases[] = {
      {"mode 0, the block far from the fit", 0, 2, {0.9, 0.1}, 0},
      {"mode 0, the block nearer than the fit", 0, 2, {0.5, 0.5}, -1},
      {"mode 1 accepts what mode 0 rejects", 1, 3, {0.5, 0.5}, 0},
      {"mode 2: the product of the data weights", 2, 1.5, {0.9, 0.1}, 0},
      {"mode 2 rejects like mode 0", 2, 1.5, {0.5, 0.5}, -1},
      {"mode -1 is mode 2", -1, 1.5, {0.9, 0.1}, 0},
  };
  for (const Case &c : cases) {
    const auto [status, x] = run(c.mode, c.blockValues);
    EXPECT_EQ(status, c.status) << c.what;
    const std::vector<double> want = expected(c.c);
    ASSERT_EQ(x.size(), 2u);
    EXPECT_NEAR(x[0], want[0], 1e-15) << c.what;
    EXPECT_NEAR(x[1], want[1], 1e-15) << c.what;
  }
  // A block already holding its own fit has E0 = E1: rejected, strictly.
  for (double mode : {0.0, 2.0}) {
    const std::vector<double> fit = run(mode, {0.9, 0.1}).second;
    EXPECT_EQ(run(mode, fit).first, -1) << mode;
    EXPECT_EQ(run(mode, fit).second, fit) << mode;
  }
  EXPECT_EQ(run(1, run(1, {0.9, 0.1}).second).first, 0);
}

TEST(GridSweep, BlockOrderAndClipping) {
  auto blocks = [](double rows, double cols, double power) {
    CallResult r = probe("forEachBlock", args(row({rows, cols}), scalar(power)));
    EXPECT_TRUE(r.ok) << r.errorText;
    std::vector<std::vector<double>> out;
    const std::vector<double> v = values(r.out(0));
    for (std::size_t k = 0; k + 3 < v.size(); k += 4)
      out.push_back({v[k], v[k + 1], v[k + 2], v[k + 3]});
    return out;
  };
  using Blocks = std::vector<std::vector<double>>;
  // power 0: every pixel its own block, row by row.
  EXPECT_EQ(
      blocks(2, 3, 0),
      (Blocks{{1, 1, 1, 1}, {1, 1, 2, 2}, {1, 1, 3, 3}, {2, 2, 1, 1}, {2, 2, 2, 2}, {2, 2, 3, 3}}));
  // power 1: 2 x 2 blocks from every pixel, the last ones clipped.
  EXPECT_EQ(
      blocks(2, 3, 1),
      (Blocks{{1, 2, 1, 2}, {1, 2, 2, 3}, {1, 2, 3, 3}, {2, 2, 1, 2}, {2, 2, 2, 3}, {2, 2, 3, 3}}));
  // power 2.5: side 5, step 2.
  EXPECT_EQ(blocks(7, 4, 2.5), (Blocks{{1, 5, 1, 4},
                                       {1, 5, 3, 4},
                                       {3, 7, 1, 4},
                                       {3, 7, 3, 4},
                                       {5, 7, 1, 4},
                                       {5, 7, 3, 4},
                                       {7, 7, 1, 4},
                                       {7, 7, 3, 4}}));
  // A negative power: side 0, every range empty.
  EXPECT_EQ(blocks(2, 2, -1), (Blocks{{1, 0, 1, 0}, {1, 0, 2, 1}, {2, 1, 1, 0}, {2, 1, 2, 1}}));
  EXPECT_EQ(blocks(1, 2, -INFINITY), (Blocks{{1, 0, 1, 0}, {1, 0, 2, 1}}));
  // Sides beyond any 32-bit integer: one block, the whole image.
  EXPECT_EQ(blocks(3, 4, 40), (Blocks{{1, 3, 1, 4}}));
  EXPECT_EQ(blocks(3, 4, INFINITY), (Blocks{{1, 3, 1, 4}}));
  // power 3 on 10 x 10: origins 1, 5, 9 both ways.
  const Blocks b = blocks(10, 10, 3);
  ASSERT_EQ(b.size(), 9u);
  EXPECT_EQ(b[0], (std::vector<double>{1, 8, 1, 8}));
  EXPECT_EQ(b[1], (std::vector<double>{1, 8, 5, 10}));
  EXPECT_EQ(b[2], (std::vector<double>{1, 8, 9, 10}));
  EXPECT_EQ(b[6], (std::vector<double>{9, 10, 1, 8}));
  EXPECT_EQ(b[8], (std::vector<double>{9, 10, 9, 10}));
}

TEST(CoarseToFineFit, SummaryLine) {
  struct Case {
    int rows, cols;
    double power, mode;
    std::string line;
  };
  // Two channels: the weighted projection cannot fail, so only the summary is printed.
  const Case cases[] = {
      {10, 10, 3, 1, summary("3.000000", 9, 9)},  {4, 3, 0, 1, summary("0.000000", 12, 12)},
      {4, 3, 1, 1, summary("1.000000", 12, 12)},  {7, 5, 2.5, 1, summary("2.500000", 12, 12)},
      {4, 3, -1, 0, summary("-1.000000", 0, 12)}, {4, 3, -2, 1, summary("-2.000000", 12, 12)},
      {3, 4, 40, 1, summary("40.000000", 1, 1)},
  };
  for (const Case &c : cases) {
    CallResult r = Fit::random(c.rows, c.cols, 2, c.power, c.mode, 3).call();
    ASSERT_TRUE(r.ok) << r.errorText;
    EXPECT_EQ(r.printed, c.line);
  }
  // Mode 0 accepts by energy; the count is what it is, the line's form is fixed.
  CallResult r = Fit::random(10, 10, 2, 3, 0, 4).call();
  ASSERT_TRUE(r.ok);
  EXPECT_TRUE(r.printed.find(" out of 9 total grids optimized\n") != std::string::npos)
      << r.printed;
}

TEST(CoarseToFineFit, OutputIsARefittedCopy) {
  const Fit f = Fit::random(6, 5, 3, 1, 1, 5);
  const std::vector<ArrayPtr> in = f.inputs();
  CallResult r = plugin("coarse_to_fine_fit").call(1, raw(in));
  ASSERT_TRUE(r.ok) << r.errorText;
  EXPECT_EQ(values(in[2].get()), f.X);  // X is only read
  EXPECT_EQ(mxGetM(r.out(0)), 30u);
  EXPECT_EQ(mxGetN(r.out(0)), 3u);
  EXPECT_EQ(r.leftBlocks, 0);
  EXPECT_EQ(r.leftArrays, 0);
  const std::vector<double> Y = values(r.out(0));
  EXPECT_NE(Y, f.X);
  // Mode 1 writes every block, so every pixel ends on a simplex vector.
  for (int p = 0; p < 30; ++p) EXPECT_NEAR(Y[p] + Y[p + 30] + Y[p + 60], 1.0, 1e-12) << p;

  // The second name is the same plug-in.
  CallResult t = plugin("tile_sweep_fit").call(1, raw(in));
  ASSERT_TRUE(t.ok) << t.errorText;
  EXPECT_EQ(values(t.out(0)), Y);
  EXPECT_EQ(t.printed, r.printed);

  // Empty blocks write nothing, even when every one is accepted.
  Fit g = f;
  g.power = -3;
  EXPECT_EQ(values(g.call().out(0)), f.X);
  // The output slot is filled even when no output is requested.
  CallResult none = plugin("coarse_to_fine_fit").call(0, raw(in));
  ASSERT_TRUE(none.ok);
  EXPECT_NE(none.out(0), nullptr);
}

// One channel in a 1 x 2 image, power 0: the first pixel has one pair, to
// its right, with unit weight and variance and an outside value of 0, and a
// data weight of -2, so a = -1, b = 0, c = -1.
TEST(CoarseToFineFit, NegativeDiscriminantIsWrittenOnlyInMode1) {
  Fit f;
  f.rows = 1;
  f.cols = 2;
  f.K = 1;
  f.X = {0.25, 0};
  f.A = {-2, 0};
  f.W = {0, 0, 1, 0, 1, 0, 0, 0};
  f.V = {1, 1};
  const std::string message = "solveQuad: -1.000000 0.000000 -1.000000 Oooops\n";
  f.mode = 0;
  CallResult r = f.call();
  ASSERT_TRUE(r.ok) << r.errorText;
  EXPECT_EQ(r.printed, message + summary("0.000000", 0, 2));
  EXPECT_EQ(values(r.out(0))[0], 0.25);
  f.mode = 1;
  r = f.call();
  ASSERT_TRUE(r.ok) << r.errorText;
  EXPECT_EQ(r.printed, message + summary("0.000000", 2, 2));
  EXPECT_TRUE(std::isnan(values(r.out(0))[0]));
}

// Three channels in a 1 x 2 image, power 0. The first block (pixel 1) sees
// only its right neighbour, with weights D = (0.25, 8, 5) and variance 1 and
// no data weight, so its roots are the neighbour's values (2.4, 0.4, 1.8);
// the weighted projection of those fails, and the candidate read in its
// place is the buffer's start content, the simplex's centre, whose energy
// beats the Euclidean candidate's. The second block has no weight on its
// pair and yields NaN, so it is not written.
TEST(CoarseToFineFit, CandidateStartsAtTheCentreWhenTheWeightedProjectionFails) {
  Fit f;
  f.rows = 1;
  f.cols = 2;
  f.K = 3;
  f.X = {0, 2.4, 0, 0.4, 0, 1.8};
  f.A = std::vector<double>(6, 0.0);
  f.W = std::vector<double>(24, 0.0);
  const double D[3] = {0.25, 8, 5};
  for (int k = 0; k < 3; ++k) f.W[2 + 4 * k] = D[k];  // side 3 of pixel 0
  f.V = std::vector<double>(6, 1.0);
  for (double mode : {0.0, 1.0}) {
    f.mode = mode;
    CallResult r = f.call();
    ASSERT_TRUE(r.ok) << r.errorText;
    EXPECT_EQ(r.printed, std::string(kFailure) + summary("0.000000", mode == 1 ? 2 : 1, 2));
    const std::vector<double> Y = values(r.out(0));
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(Y[2 * k], 1.0 / 3.0) << k;
      if (mode == 0) {
        EXPECT_EQ(Y[2 * k + 1], f.X[2 * k + 1]) << k;
      } else {
        EXPECT_TRUE(std::isnan(Y[2 * k + 1])) << k;
      }
    }
  }
}

TEST(CoarseToFineFit, InputsOutsideTheContract) {
  const Fit ok = Fit::random(3, 4, 2, 1, 0, 6);  // P = 12: X, A 24, W 96, V 4
  struct Case {
    const char *what;
    int input;  // 0-based input to replace; -1 drops the last one
    ArrayPtr value;
    gateway::Error error;
  };
  using gateway::exactly;
  using gateway::withId;
  Case cases[] = {
      {"seven inputs", -1, nullptr,
       exactly("coarse_to_fine_fit:nargin",
               "The fit needs eight inputs: power, dims, X, A, W, V, K and mode; got 7.")},
      {"int32 power", 0, numeric(mxINT32_CLASS, 1, 1, {1}), withId("coarse_to_fine_fit:input")},
      {"single X", 2, numeric(mxSINGLE_CLASS, 24, 1, std::vector<double>(24, 0.5)),
       exactly("coarse_to_fine_fit:input",
               "The current fit X (input 3) must be a full real double array.")},
      {"complex W", 4, complexDense(96, 1, std::vector<double>(96, 1), std::vector<double>(96, 1)),
       withId("coarse_to_fine_fit:input")},
      {"sparse V", 5, sparse(4, 1, {0, 4}, {0, 1, 2, 3}, {1, 1, 1, 1}),
       withId("coarse_to_fine_fit:input")},
      {"char mode", 7, string("0"), withId("coarse_to_fine_fit:input")},
      {"logical K", 6, numeric(mxLOGICAL_CLASS, 1, 1, {1}), withId("coarse_to_fine_fit:input")},
      {"null A", 3, nullptr, withId("coarse_to_fine_fit:input")},
      {"empty power", 0, dense(0, 0, {}),
       exactly("coarse_to_fine_fit:input",
               "The grid exponent (input 1) must hold at least 1 value, the first of which is "
               "used; got 0.")},
      {"empty mode", 7, dense(1, 0, {}), withId("coarse_to_fine_fit:input")},
      {"NaN power", 0, scalar(NAN), withId("coarse_to_fine_fit:power")},
      {"dims of one element", 1, scalar(3), withId("coarse_to_fine_fit:input")},
      {"0 rows", 1, row({0, 4}),
       exactly("coarse_to_fine_fit:size",
               "The number of rows (input 2, first element) must be a whole number from 1 to "
               "2147483647 after truncation toward zero; got 0.")},
      {"0.5 columns", 1, row({3, 0.5}), withId("coarse_to_fine_fit:size")},
      {"NaN rows", 1, row({NAN, 4}), withId("coarse_to_fine_fit:size")},
      {"3e9 rows", 1, row({3e9, 1}), withId("coarse_to_fine_fit:size")},
      {"K = 0", 6, scalar(0), withId("coarse_to_fine_fit:channels")},
      {"K = 0.99", 6, scalar(0.99), withId("coarse_to_fine_fit:channels")},
      {"K = 101", 6, scalar(101),
       exactly("coarse_to_fine_fit:channels",
               "The channel count K (input 7) must be a whole number from 1 to 100 after "
               "truncation toward zero; got 101.")},
      {"NaN K", 6, scalar(NAN), withId("coarse_to_fine_fit:channels")},
      {"empty K", 6, dense(0, 1, {}), withId("coarse_to_fine_fit:input")},
      {"rows cols K 8 at 2^31", 1, row({16384, 16384}), withId("coarse_to_fine_fit:tooLarge")},
      {"largest sizes", 1, row({2147483647, 2147483647}), withId("coarse_to_fine_fit:tooLarge")},
      {"X one short", 2, column(std::vector<double>(23, 0.5)),
       exactly("coarse_to_fine_fit:length",
               "The current fit X (input 3) must hold at least 24 values, rows cols K; got 23.")},
      {"A one short", 3, column(std::vector<double>(23, 0.5)), withId("coarse_to_fine_fit:length")},
      {"W one short", 4, column(std::vector<double>(95, 0.5)), withId("coarse_to_fine_fit:length")},
      {"V one short", 5, column({1, 1, 1}), withId("coarse_to_fine_fit:length")},
      {"K larger than the arrays", 6, scalar(3), withId("coarse_to_fine_fit:length")},
  };
  std::vector<gateway::Refusal> refusals;
  for (Case &c : cases) {
    std::vector<ArrayPtr> in = ok.inputs();
    if (c.input < 0) {
      in.pop_back();
    } else {
      in[c.input] = std::move(c.value);
    }
    refusals.push_back({c.what, std::move(in), c.error});
  }
  for (const char *name : {"coarse_to_fine_fit", "tile_sweep_fit"})
    gateway::expectRefused(name, refusals);
  // Longer arrays and further inputs are accepted; the extra is not read.
  std::vector<ArrayPtr> in = ok.inputs();
  in[2] = column([&] {
    std::vector<double> X = ok.X;
    X.push_back(NAN);
    return X;
  }());
  in.push_back(scalar(5));
  CallResult r = plugin("coarse_to_fine_fit").call(1, raw(in));
  ASSERT_TRUE(r.ok) << r.errorText;
  EXPECT_EQ(values(r.out(0)), values(ok.call().out(0)));
}

TEST(CoarseToFineFit, FailedAllocations) {
  const Fit f = Fit::random(5, 4, 2, 1, 0, 8);
  long k = 0;
  for (;; ++k) {
    CallResult r = f.call("coarse_to_fine_fit", CallOptions{k});
    if (r.ok) break;
    EXPECT_EQ(r.errorId, "coarse_to_fine_fit:outOfMemory") << k;
    EXPECT_EQ(r.leftBlocks, 0) << k;
    EXPECT_EQ(r.leftArrays, 0) << k;
    EXPECT_EQ(r.printed, "") << k;
    ASSERT_LT(k, 10);
  }
  // The work storage and the output.
  EXPECT_EQ(k, 2);
}
