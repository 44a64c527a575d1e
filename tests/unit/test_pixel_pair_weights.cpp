// pixel_pair_weights through the own host: mode "F" values against a direct
// computation, the pattern kept as given, the gateway's errors in their
// order, out-of-memory paths, and that a call leaves nothing behind; the
// segment walk of mode "IC" seen through its weights, the histogram and
// multiscale weights, the option errors and bounds refusals of every mode,
// and failed allocations while each mode reads its options.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "gateway_checks.h"

using namespace mexhost;
using gateway::args;

namespace {

struct Pattern {
  std::vector<double> rows, starts;
};

CallResult callWeights(const mxArray *rows, const mxArray *starts, const mxArray *options,
                       const CallOptions &o = CallOptions()) {
  return plugin("pixel_pair_weights").call(1, {rows, starts, options}, o);
}

CallResult callF(const Pattern &p, ArrayPtr features, mxClassID cls = mxINT32_CLASS) {
  ArrayPtr r = numeric(cls, static_cast<mwSize>(p.rows.size()), 1, p.rows);
  ArrayPtr s = numeric(cls, static_cast<mwSize>(p.starts.size()), 1, p.starts);
  ArrayPtr o = structure(fields("mode", string("F"), "F", std::move(features)));
  return callWeights(r.get(), s.get(), o.get());
}

// A random lower-triangle pattern with strictly ascending rows per column.
Pattern randomPattern(int n, double density, std::mt19937 &gen) {
  std::bernoulli_distribution keep(density);
  Pattern p;
  p.starts.push_back(0);
  for (int j = 0; j < n; ++j) {
    for (int i = j; i < n; ++i)
      if (i == j || keep(gen)) p.rows.push_back(i);
    p.starts.push_back(static_cast<double>(p.rows.size()));
  }
  return p;
}

}  // namespace

TEST(PixelPairWeightsF, SmallExamples) {
  CallResult r = callF({{0}, {0, 1}}, scalar(5));
  ASSERT_TRUE(r.ok) << r.errorText;
  SparseCopy w = readSparse(r.out(0));
  EXPECT_EQ(w.rows, 1u);
  EXPECT_EQ(w.cols, 1u);
  EXPECT_EQ(w.pr, std::vector<double>{1.0});

  r = callF({{0, 1, 1}, {0, 2, 3}}, column({0, 2}));
  ASSERT_TRUE(r.ok) << r.errorText;
  w = readSparse(r.out(0));
  EXPECT_EQ(w.jc, (std::vector<long long>{0, 2, 3}));
  EXPECT_EQ(w.ir, (std::vector<long long>{0, 1, 1}));
  EXPECT_EQ(w.pr, (std::vector<double>{1.0, std::exp(-4.0), 1.0}));
  EXPECT_FALSE(mxIsComplex(r.out(0)));
  EXPECT_EQ(r.outputProblems, "");
}

TEST(PixelPairWeightsF, RandomPatternMatchesDirectFormula) {
  std::mt19937 gen(7);
  const int n = 40, d = 3;
  Pattern p = randomPattern(n, 0.3, gen);
  std::normal_distribution<double> normal;
  std::vector<double> F(n * d + 5);  // 5 trailing elements that must be ignored
  for (double &v : F) v = normal(gen);
  for (mxClassID cls : {mxINT32_CLASS, mxUINT32_CLASS}) {
    CallResult r = callF(p, dense(static_cast<mwSize>(F.size()), 1, F), cls);
    ASSERT_TRUE(r.ok) << r.errorText;
    SparseCopy w = readSparse(r.out(0));
    ASSERT_EQ(w.ir.size(), p.rows.size());
    EXPECT_EQ(w.nzmax, p.rows.size());
    for (int j = 0; j < n; ++j) {
      EXPECT_EQ(w.jc[j], p.starts[j]);
      for (long long k = w.jc[j]; k < w.jc[j + 1]; ++k) {
        const long long i = w.ir[k];
        EXPECT_EQ(i, p.rows[k]);
        double s = 0;
        for (int f = 0; f < d; ++f)
          s += (F[i + f * n] - F[j + f * n]) * (F[i + f * n] - F[j + f * n]);
        EXPECT_DOUBLE_EQ(w.pr[k], std::exp(-s));
      }
    }
    EXPECT_EQ(r.outputProblems, "");
  }
}

TEST(PixelPairWeightsF, PatternIsKeptAsGiven) {
  // Column 1 empty; (2,0) weighs exp(-1600) = 0 and stays stored.
  CallResult r = callF({{0, 2, 2}, {0, 2, 2, 3}}, column({0, 1, 40}));
  ASSERT_TRUE(r.ok) << r.errorText;
  SparseCopy w = readSparse(r.out(0));
  EXPECT_EQ(w.jc, (std::vector<long long>{0, 2, 2, 3}));
  EXPECT_EQ(w.pr, (std::vector<double>{1.0, 0.0, 1.0}));

  // Entries before columnStarts[0] are skipped; the output starts at entry 0
  // and keeps nzmax = columnStarts[n].
  r = callF({{1, 0, 1}, {1, 2, 3}}, column({0, 3}));
  ASSERT_TRUE(r.ok) << r.errorText;
  w = readSparse(r.out(0));
  EXPECT_EQ(w.jc, (std::vector<long long>{0, 1, 2}));
  EXPECT_EQ(w.ir, (std::vector<long long>{0, 1}));
  EXPECT_EQ(w.nzmax, 3u);
  EXPECT_EQ(r.outputProblems, "");

  // No nodes: the empty 0 x 0 matrix.
  r = callF({{}, {0}}, dense(0, 0, {}));
  ASSERT_TRUE(r.ok) << r.errorText;
  EXPECT_EQ(mxGetM(r.out(0)), 0u);
  EXPECT_EQ(mxGetN(r.out(0)), 0u);
  EXPECT_TRUE(mxIsSparse(r.out(0)));
}

TEST(PixelPairWeightsF, OutputIsSetWithoutOutputsAndNothingIsLeft) {
  const long arrays = liveArrays(), blocks = liveBlocks();
  {
    ArrayPtr rows = int32Column({0, 1, 1}), starts = int32Column({0, 2, 3});
    ArrayPtr o = structure(fields("mode", string("F"), "F", column({0, 2})));
    CallResult r = plugin("pixel_pair_weights").call(0, {rows.get(), starts.get(), o.get()});
    ASSERT_TRUE(r.ok);
    ASSERT_NE(r.out(0), nullptr);
    EXPECT_EQ(r.leftArrays, 0);
    EXPECT_EQ(r.leftBlocks, 0);  // the mode text is freed, as Octave needs
    EXPECT_EQ(r.badFrees, 0);
  }
  EXPECT_EQ(liveArrays(), arrays);
  EXPECT_EQ(liveBlocks(), blocks);
}

TEST(PixelPairWeights, Errors) {
  auto F = [] { return column({0, 2}); };
  const std::string gateway = "affinity/pixel_pair_weights.cpp";
  const std::string affinity = "affinity/Affinity.cpp", modeF = "affinity/Affinity_F.cpp";
  using gateway::illegalCall;
  using gateway::matching;
  // The gateway's wrapper calls: the pattern's data (site 1), then the text
  // of "mode", both calls on one line (site 2). Mode "F" reads its field
  // (site 1 of its file), then the field's values (site 2).
  auto I = [](std::vector<double> v) { return int32Column(v); };
  auto opts = [&](const char *mode) { return structure(fields("mode", string(mode), "F", F())); };
  std::vector<gateway::Refusal> cases;
  auto add = [&](std::string name, ArrayPtr r, ArrayPtr s, ArrayPtr o, gateway::Error e) {
    cases.push_back({std::move(name), args(std::move(r), std::move(s), std::move(o)), e, 1, -1});
  };
  add("lower-case mode", I({0}), I({0, 1}), opts("f"), gateway::exactly("", "wrong input"));
  add("unknown mode", I({0}), I({0, 1}), opts("Fx"), gateway::exactly("", "wrong input"));
  add("no mode field", I({0}), I({0, 1}), structure(fields("F", F())),
      illegalCall("mxGetField", gateway, "No such field in input array (input #1)", 2));
  add("numeric mode", I({0}), I({0, 1}), structure(fields("mode", scalar(1))),
      illegalCall("mxArrayToString", gateway, "non-character array / out of memory", 2));
  add("options not a structure", I({0}), I({0, 1}), scalar(1),
      illegalCall("mxGetField", gateway, "Invalid non-structure array input (input #1)", 2));
  add("options with no element", I({0}), I({0, 1}), structArray(0, 0, {"mode"}, {}),
      illegalCall("mxGetField", gateway, "Invalid out_of_range input (input #2)", 2));
  add("null rowIndices", nullptr, I({0, 1}), opts("F"),
      illegalCall("mxGetData", gateway, "Invalid NULL input", 1));
  add("empty columnStarts", I({0}), I({}), opts("F"),
      illegalCall("mxCreateSparse", affinity, "Invalid negative input (input #1)", 1));
  add("no F field", I({0}), I({0, 1}), structure(fields("mode", string("F"))),
      illegalCall("mxGetField", modeF, "No such field in input array (input #1)", 1));
  add("single F", I({0}), I({0, 1}),
      structure(fields("mode", string("F"), "F", numeric(mxSINGLE_CLASS, 1, 1, {1}))),
      illegalCall("mxGetPr", modeF, "input array is not a double (input #1)", 2));
  add("sparse F", I({0}), I({0, 1}),
      structure(fields("mode", string("F"), "F", sparse(1, 1, {0, 1}, {0}, {1.0}))),
      gateway::exactly("pixel_pair_weights:sparseFeatures",
                       "Option \"F\" must be a full double matrix, not a sparse one."));
  add("double pattern", column({0}), I({0, 1}), opts("F"),
      matching("pixel_pair_weights:patternClass", "Input 1 .*int32 or uint32.*"));
  add("int16 starts", I({0}), numeric(mxINT16_CLASS, 2, 1, {0, 1}), opts("F"),
      matching("pixel_pair_weights:patternClass", "Input 2 .*"));
  add("row beyond n-1", I({0, 2}), I({0, 2}), opts("F"),
      matching("pixel_pair_weights:rowIndex", ".*2 in column 0 .*0 to 0.*"));
  add("negative row", I({-1}), I({0, 1}), opts("F"),
      matching("pixel_pair_weights:rowIndex", ".*-1 .*"));
  add("uint32 row of 2^31", numeric(mxUINT32_CLASS, 1, 1, {2147483648.0}),
      numeric(mxUINT32_CLASS, 2, 1, {0, 1}), opts("F"),
      gateway::withId("pixel_pair_weights:rowIndex"));
  add("negative first start", I({0}), I({-1, 1}), opts("F"),
      matching("pixel_pair_weights:columnStarts", ".*first element is -1.*"));
  add("decreasing starts", I({0, 1, 1}), I({0, 2, 1}), opts("F"),
      matching("pixel_pair_weights:columnStarts", ".*non-decreasing.*"));
  add("starts past rowIndices", I({0, 1}), I({0, 1, 3}), opts("F"),
      matching("pixel_pair_weights:columnStarts", ".*ends at 3.*only 2 elements.*"));
  add("rows not ascending", I({1, 0, 1}), I({0, 2, 3}), opts("F"),
      matching("pixel_pair_weights:rowOrder", ".*column 0.*0 follows 1.*"));
  add("repeated row", I({0, 0, 1}), I({0, 2, 3}), opts("F"),
      gateway::withId("pixel_pair_weights:rowOrder"));
  cases.push_back({"two inputs", args(I({0, 1, 1}), I({0, 2, 3})),
                   gateway::exactly("pixel_pair_weights:nargin",
                                    "Three inputs required: rowIndices, columnStarts and options; "
                                    "got 2.")});
  gateway::expectRefused("pixel_pair_weights", cases);
}

TEST(PixelPairWeights, EveryFailedAllocationEndsWithAnError) {
  ArrayPtr rows = int32Column({0, 1, 1}), starts = int32Column({0, 2, 3});
  ArrayPtr o = structure(fields("mode", string("F"), "F", column({0, 2})));
  const long arrays = liveArrays(), blocks = liveBlocks();
  bool sawOutputMessage = false;
  for (long k = 0;; ++k) {
    ASSERT_LT(k, 100);
    CallResult r = callWeights(rows.get(), starts.get(), o.get(), CallOptions{k});
    EXPECT_FALSE(r.exceptionEscaped);
    if (r.ok) break;
    EXPECT_NE(r.errorText, "");
    sawOutputMessage |= r.errorText == "Not enough memory for the output matrix";
    EXPECT_EQ(liveArrays(), arrays);
    EXPECT_EQ(liveBlocks(), blocks);
  }
  EXPECT_TRUE(sawOutputMessage);
}

namespace {

// The pattern holding exactly the entries (i, j), rows ascending per column.
Pattern pairPattern(int n, std::vector<std::pair<int, int>> entries) {
  std::sort(entries.begin(), entries.end(), [](auto a, auto b) {
    return a.second != b.second ? a.second < b.second : a.first < b.first;
  });
  Pattern p;
  p.starts.assign(static_cast<std::size_t>(n) + 1, 0);
  for (const auto &e : entries) {
    p.rows.push_back(e.first);
    ++p.starts[static_cast<std::size_t>(e.second) + 1];
  }
  for (int j = 0; j < n; ++j) p.starts[j + 1] += p.starts[j];
  return p;
}

CallResult callPattern(const Pattern &p, const mxArray *options,
                       const CallOptions &o = CallOptions()) {
  ArrayPtr r = int32Column(p.rows), s = int32Column(p.starts);
  return callWeights(r.get(), s.get(), options, o);
}

// The stored value at (i, j); NaN when the entry is not stored.
double entryOf(const CallResult &r, long long i, long long j) {
  const SparseCopy w = readSparse(r.out(0));
  for (long long k = w.jc[j]; k < w.jc[j + 1]; ++k)
    if (w.ir[k] == i) return w.pr[k];
  return std::nan("");
}

ArrayPtr icOptions(mwSize nr, mwSize nc, const std::vector<double> &emag,
                   const std::vector<double> &ephase, double isPhase = 1, mwSize planes = 1) {
  return structure(fields("mode", string("IC"), "emag", denseND({nr, nc, planes}, emag), "ephase",
                          denseND({nr, nc, planes}, ephase), "isPhase", scalar(isPhase)));
}

// The pixels, as (row, col), that the walk of entry (I, J) examines: with
// every phase label distinct each pair counts, so a magnitude of 1 at pixel
// q alone lowers the weight exactly when q is J or a sample of the walk.
std::set<std::pair<int, int>> walkedPixels(int nr, int nc, std::pair<int, int> J,
                                           std::pair<int, int> I) {
  const int n = nr * nc;
  const int j = J.first + J.second * nr, i = I.first + I.second * nr;
  const Pattern p = pairPattern(n, {{i, j}});
  std::vector<double> phase(static_cast<std::size_t>(n));
  for (int q = 0; q < n; ++q) phase[q] = q + 1;
  std::set<std::pair<int, int>> walked;
  for (int q = 0; q < n; ++q) {
    std::vector<double> emag(static_cast<std::size_t>(n), 0.0);
    emag[q] = 1;
    ArrayPtr o = icOptions(nr, nc, emag, phase);
    CallResult r = callPattern(p, o.get());
    EXPECT_TRUE(r.ok) << r.errorText;
    const double w = entryOf(r, i, j);
    if (w == std::exp(-0.25))
      walked.insert({q % nr, q / nr});
    else
      EXPECT_EQ(w, 1.0) << "pixel " << q;
  }
  return walked;
}

}  // namespace

TEST(PixelPairWeightsIC, WalkSamplesTheNearestPixels) {
  using Pixels = std::set<std::pair<int, int>>;
  struct Case {
    const char *name;
    int nr, nc;
    std::pair<int, int> J, I;  // (row, col); the walk runs from J to I
    Pixels walked;
  };
  const Case cases[] = {
      {"columns major, slope 1/3", 2, 4, {0, 0}, {1, 3}, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
      {"the same walk backwards", 2, 4, {1, 3}, {0, 0}, {{1, 3}, {1, 2}, {0, 1}, {0, 0}}},
      {"a tie goes to rows", 3, 3, {0, 0}, {2, 2}, {{0, 0}, {1, 1}, {2, 2}}},
      {"neighbours: one pair", 2, 2, {0, 0}, {1, 0}, {{0, 0}, {1, 0}}},
      // 0.5 + 1/6 + 1/6 + 1/6 lies just below 1, where 0.5 + 3 (1/6) is 1:
      // the minor coordinate is summed, not multiplied.
      {"repeated addition",
       2,
       7,
       {0, 0},
       {1, 6},
       {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 4}, {1, 5}, {1, 6}}},
      // The same half rounds the other way from the other end.
      {"from the column node",
       7,
       4,
       {0, 2},
       {6, 3},
       {{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 3}, {5, 3}, {6, 3}}},
      {"from the other node",
       7,
       4,
       {6, 3},
       {0, 2},
       {{6, 3}, {5, 3}, {4, 3}, {3, 3}, {2, 2}, {1, 2}, {0, 2}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(walkedPixels(c.nr, c.nc, c.J, c.I), c.walked);
  }
}

TEST(PixelPairWeightsIC, ContourValues) {
  // The walk (0,0) -> (1,3) of a 2 x 4 image examines J-(0,1), (0,1)-(1,2)
  // and (1,2)-(1,3); pixels are numbered row + 2 col.
  const int n = 8;
  const Pattern walk = pairPattern(n, {{1 + 2 * 3, 0}});
  std::vector<double> distinct(n);
  for (int q = 0; q < n; ++q) distinct[q] = q;
  auto weightWith = [&](std::vector<double> emag, std::vector<double> phase, double isPhase) {
    ArrayPtr o = icOptions(2, 4, emag, phase, isPhase);
    CallResult r = callPattern(walk, o.get());
    EXPECT_TRUE(r.ok) << r.errorText;
    EXPECT_EQ(r.leftBlocks, 0);
    EXPECT_EQ(r.leftArrays, 0);
    return entryOf(r, 7, 0);
  };
  // (0,1) and (1,2) are neighbours on the walk: c = (0.4 + 0.6) / 2.
  EXPECT_EQ(weightWith({0, 0, 0.4, 0, 0, 0.6, 0, 0}, distinct, 1), std::exp(-0.25));
  // J and (1,2) are not: the larger single sum counts, c = 0.6 / 2.
  EXPECT_EQ(weightWith({0.4, 0, 0, 0, 0, 0.6, 0, 0}, distinct, 1), std::exp(-0.09));
  // Constant phase, no phase, NaN phase: no crossing, whatever the magnitudes.
  const std::vector<double> strong(n, 5.0);
  EXPECT_EQ(weightWith(strong, std::vector<double>(n, 2.0), 1), 1.0);
  EXPECT_EQ(weightWith(strong, distinct, 0), 1.0);
  EXPECT_EQ(weightWith(strong, distinct, std::nan("")), 1.0);
  EXPECT_EQ(weightWith(strong, std::vector<double>(n, std::nan("")), 1), 1.0);
  // Sums are compared as maxOf(best, sum) = best > sum ? best : sum, starting
  // from 0, whatever the magnitudes: the pair sums here are, in walk order,
  // s1 (J, (0,1)), s2 ((0,1), (1,2)) and s3 ((1,2), (1,3)).
  const double nan = std::nan(""), inf = INFINITY;
  auto sums = [&](double j0, double m01, double m12, double m13) {
    return weightWith({j0, 0, m01, 0, 0, m12, 0, m13}, distinct, 1);
  };
  EXPECT_EQ(sums(nan, 0, 0.2, -0.1), std::exp(-0.01));  // s1 NaN is passed by s2 = 0.2
  EXPECT_TRUE(std::isnan(sums(0, 0.1, 0.2, nan)));      // a NaN last stays
  EXPECT_EQ(sums(-1, -1, -1, -1), 1.0);                 // negative sums never pass 0
  EXPECT_EQ(sums(0, 0, inf, 0), 0.0);                   // c = inf
  EXPECT_EQ(sums(0, 0, 0.25, 0.75), std::exp(-0.25));   // the largest of s1..s3
  // A NaN between two equal labels: neither pair counts.
  EXPECT_EQ(weightWith(strong, {0, 0, std::nan(""), 0, 0, 0, 0, 0}, 1), 1.0);

  // Two planes: no crossing in plane 0, magnitudes 1 and 1 across one in
  // plane 1, so c = 1. Neighbours (0,0) and (1,0).
  const Pattern pair = pairPattern(4, {{0, 0}, {1, 0}, {1, 1}});
  ArrayPtr o = icOptions(2, 2, {9, 9, 9, 9, 1, 1, 0, 0}, {3, 3, 3, 3, 0, 1, 1, 1}, 1, 2);
  CallResult r = callPattern(pair, o.get());
  ASSERT_TRUE(r.ok) << r.errorText;
  EXPECT_EQ(readSparse(r.out(0)).pr, (std::vector<double>{1.0, std::exp(-1.0), 1.0}));
}

TEST(PixelPairWeightsIC, DiagonalAndPatternOfAWindow) {
  // 3 x 3 image, every pair within the lower triangle; a vertical edge
  // between columns 0 and 1 with magnitude 0.5 on both sides.
  std::vector<std::pair<int, int>> all;
  for (int j = 0; j < 9; ++j)
    for (int i = j; i < 9; ++i) all.push_back({i, j});
  const Pattern p = pairPattern(9, all);
  std::vector<double> emag(9, 0.0), phase(9, 1.0);
  for (int q = 0; q < 3; ++q) emag[q] = emag[q + 3] = 0.5, phase[q] = 0;
  ArrayPtr o = icOptions(3, 3, emag, phase);
  CallResult r = callPattern(p, o.get());
  ASSERT_TRUE(r.ok) << r.errorText;
  EXPECT_EQ(r.outputProblems, "");
  for (auto [i, j] : all) {
    const bool across = (i / 3 == 0) != (j / 3 == 0);
    EXPECT_EQ(entryOf(r, i, j), across ? std::exp(-0.25) : 1.0) << i << "," << j;
  }
}

namespace {

// The options of a mode from (name, value) pairs; a null value leaves the
// field out.
ArrayPtr modeOptions(const std::string &mode, std::vector<Field> rest) {
  std::vector<Field> all;
  all.emplace_back("mode", string(mode));
  for (Field &f : rest)
    if (f.second) all.push_back(std::move(f));
  return structure(std::move(all));
}

// Two nodes on a 2 x 2 "hist" image: node k's histogram is bins (F0[k], F1[k]),
// its pixel map[k] (1-based); the pattern is the lower triangle.
struct HistCase {
  std::vector<double> hist = {1, 1, 1, 1}, ephase = {0, 0, 0, 0};
  std::vector<double> bins = {0, 1, 0, 2};  // node 0: (0, 0), node 1: (1, 2): d2 = 5
  std::vector<double> map = {1, 2};
  double isPhase = 1;

  ArrayPtr options(const std::string &mode = "hist") const {
    return modeOptions(
        mode, fields("F", denseND({2, 1, 2}, bins), "hist", dense(2, 2, hist), "map", column(map),
                     "ephase", dense(2, 2, ephase), "isPhase", scalar(isPhase)));
  }
  double weight() const {
    ArrayPtr o = options();
    CallResult r = callPattern(pairPattern(2, {{0, 0}, {1, 0}, {1, 1}}), o.get());
    EXPECT_TRUE(r.ok) << r.errorText;
    EXPECT_EQ(entryOf(r, 0, 0), 1.0);
    EXPECT_EQ(entryOf(r, 1, 1), 1.0);
    return entryOf(r, 1, 0);
  }
};

}  // namespace

TEST(PixelPairWeightsHist, Weights) {
  HistCase c;
  // No crossing, end magnitudes 1: the factor on d2 is 2.
  EXPECT_DOUBLE_EQ(c.weight(), std::exp(-10.0));
  c.isPhase = 0;
  c.ephase = {0, 1, 0, 1};
  EXPECT_DOUBLE_EQ(c.weight(), std::exp(-10.0));
  // A crossing between the two end pixels with magnitudes M = 1 and 1: c = M,
  // and the factor is 2/3.
  c.isPhase = 1;
  EXPECT_DOUBLE_EQ(c.weight(), std::exp(-5.0 * 2.0 / 3.0));
  // The larger end magnitude counts: M = 3, c = (3 + 1) / 2, factor 6/7.
  c.hist = {3, 1, 0, 0};
  EXPECT_DOUBLE_EQ(c.weight(), std::exp(-5.0 * 6.0 / 7.0));
  // Equal histograms.
  c.bins = {2, 2, 7, 7};
  EXPECT_EQ(c.weight(), 1.0);
  // Both end magnitudes and the contour 0: 0/0, NaN even with d2 = 0.
  c.hist = {0, 0, 0, 0};
  EXPECT_TRUE(std::isnan(c.weight()));
  // The pixels come from "map": nodes at pixels 2 and 3 see the magnitudes
  // there, and no crossing.
  c = HistCase();
  c.map = {3, 4};
  c.hist = {0, 0, 2, 2};
  EXPECT_DOUBLE_EQ(c.weight(), std::exp(-10.0));
}

TEST(PixelPairWeightsHist, Int32MapIsCopiedBeforeTheShift) {
  HistCase c;
  c.map = {3, 4, 1, 2};  // only the first n = 2 entries are read
  c.hist = {0, 0, 2, 2};
  ArrayPtr map = int32Column(c.map);
  ArrayPtr o = modeOptions(
      "hist", fields("F", denseND({2, 1, 2}, c.bins), "hist", dense(2, 2, c.hist), "map",
                     std::move(map), "ephase", dense(2, 2, c.ephase), "isPhase", scalar(1)));
  CallResult r = callPattern(pairPattern(2, {{0, 0}, {1, 0}, {1, 1}}), o.get());
  ASSERT_TRUE(r.ok) << r.errorText;
  EXPECT_DOUBLE_EQ(entryOf(r, 1, 0), std::exp(-10.0));
  EXPECT_EQ(values(mxGetField(o.get(), 0, "map")), c.map);
  EXPECT_EQ(r.leftBlocks, 0);
  EXPECT_EQ(r.leftArrays, 0);
}

TEST(PixelPairWeightsMultiscaleHist, DistanceAtLocationsContourAtMapPixels) {
  // Three nodes; map places them at pixels 0, 1 and 2 of a 2 x 2 image, with
  // a crossing between pixels 0 and 1 only. Histograms sit at the positions
  // "location" gives in planes of 3 values (as many as "map" has elements):
  // nodes 0 and 1 share position 0, node 2 has position 1.
  for (mxClassID cls : {mxDOUBLE_CLASS, mxINT32_CLASS}) {
    ArrayPtr o = modeOptions(
        "multiscale_hist",
        fields("F", denseND({3, 1, 2}, {0, 1, 9, 0, 2, 9}), "hist", dense(2, 2, {1, 1, 1, 1}),
               "map", numeric(cls, 3, 1, {1, 2, 3}), "ephase", dense(2, 2, {0, 1, 0, 1}), "isPhase",
               scalar(1), "location", numeric(cls, 1, 3, {1, 1, 2})));
    CallResult r = callPattern(pairPattern(3, {{0, 0}, {1, 0}, {2, 0}, {2, 2}}), o.get());
    ASSERT_TRUE(r.ok) << r.errorText;
    EXPECT_EQ(entryOf(r, 1, 0), 1.0);  // d2 = 0 although the map pixels differ and cross
    // Node 2 against node 0: d2 = 1 + 4, no crossing from pixel 0 to pixel 2.
    EXPECT_DOUBLE_EQ(entryOf(r, 2, 0), std::exp(-10.0));
    EXPECT_EQ(entryOf(r, 2, 2), 1.0);
    EXPECT_EQ(values(mxGetField(o.get(), 0, "location")), (std::vector<double>{1, 1, 2}));
    EXPECT_EQ(values(mxGetField(o.get(), 0, "map")), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(r.leftBlocks, 0);
  }
}

namespace {

// Nodes 0 and 1 placed by "location" on a 2 x 2 image whose pixels 0 and 1
// (the first column) lie across a phase change with magnitudes 1 and 1.
ArrayPtr multiscaleOptions(const std::string &mode, std::vector<double> location,
                           const std::string &mode2 = "") {
  return modeOptions(
      mode, fields("mode2", mode2.empty() ? nullptr : string(mode2), "emag",
                   dense(2, 2, {1, 1, 0, 0}), "ephase", dense(2, 2, {0, 1, 1, 1}), "isPhase",
                   scalar(1), "F", denseND({2, 2, 1}, {0, 0, 0, 2}), "location", column(location)));
}

double offDiagonal(const mxArray *options) {
  CallResult r = callPattern(pairPattern(2, {{0, 0}, {1, 0}, {1, 1}}), options);
  EXPECT_TRUE(r.ok) << r.errorText;
  EXPECT_EQ(entryOf(r, 0, 0), 1.0);
  EXPECT_EQ(entryOf(r, 1, 1), 1.0);
  EXPECT_EQ(r.leftBlocks, 0);
  return entryOf(r, 1, 0);
}

}  // namespace

TEST(PixelPairWeightsMultiscale, MixedWeights) {
  const double e1 = std::exp(-1.0);
  for (const char *mode : {"multiscale", "multiscale_option"}) {
    SCOPED_TRACE(mode);
    const std::string mode2 = std::string(mode) == "multiscale" ? "" : "mixed";
    // Equal locations: wF = 1 and c = 0.
    ArrayPtr same = multiscaleOptions(mode, {1, 1}, mode2);
    EXPECT_EQ(offDiagonal(same.get()), 1.1);
    // Pixels 0 and 1: equal features, a crossing with c = 1.
    ArrayPtr across = multiscaleOptions(mode, {1, 2}, mode2);
    EXPECT_DOUBLE_EQ(offDiagonal(across.get()), std::sqrt(e1) + 0.1 * e1);
    EXPECT_NEAR(offDiagonal(across.get()), 0.6433, 5e-5);
    // Pixels 0 and 3, one diagonal step: features 0 and 2, and a crossing
    // with magnitudes 1 and 0, so wF = exp(-4) and wIC = exp(-0.25).
    ArrayPtr far = multiscaleOptions(mode, {1, 4}, mode2);
    const double wIC = std::exp(-0.25);
    EXPECT_DOUBLE_EQ(offDiagonal(far.get()), std::sqrt(std::exp(-4.0) * wIC) + 0.1 * wIC);
  }
}

TEST(PixelPairWeightsMultiscaleOption, SubModes) {
  // "IC": the weight of mode "IC" at the located pixels.
  ArrayPtr ic = multiscaleOptions("multiscale_option", {2, 1}, "IC");
  EXPECT_EQ(offDiagonal(ic.get()), std::exp(-1.0));
  // "F": only "F" and "location" are read; "emag" may be absent.
  ArrayPtr f = modeOptions("multiscale_option", fields("mode2", string("F"), "F",
                                                       denseND({2, 2, 2}, {0, 0, 0, 1, 0, 0, 0, 1}),
                                                       "location", column({1, 4})));
  EXPECT_DOUBLE_EQ(offDiagonal(f.get()), std::exp(-2.0));
  // "hist": only "location"; no cue yet, so 0 off the diagonal.
  ArrayPtr hist = modeOptions("multiscale_option",
                              fields("mode2", string("hist"), "location", int32Column({7, -3})));
  EXPECT_EQ(offDiagonal(hist.get()), 0.0);
}

namespace {

struct ErrorCase {
  std::string name;
  ArrayPtr options;
  gateway::Error error;
  int n = 2;  // the pattern: the lower triangle of n nodes
};

// Runs each case on the lower triangle of its n nodes: refused as it says,
// whatever the mode allocated before, and nothing left behind.
void expectErrors(std::vector<ErrorCase> cases) {
  std::vector<gateway::Refusal> refusals;
  for (ErrorCase &c : cases) {
    std::vector<std::pair<int, int>> lower;
    for (int j = 0; j < c.n; ++j)
      for (int i = j; i < c.n; ++i) lower.push_back({i, j});
    const Pattern p = pairPattern(c.n, lower);
    refusals.push_back({c.name,
                        args(int32Column(p.rows), int32Column(p.starts), std::move(c.options)),
                        c.error, 1, -1});
  }
  gateway::expectRefused("pixel_pair_weights", refusals);
}

const std::string kNoField = "No such field in input array (input #1)";
const std::string kNotDouble = "input array is not a double (input #1)";
// The sites of include/mex_util/options.cpp, in the order they stand.
const std::string kOptions = "include/mex_util/options.cpp";
const gateway::Error kHelperStop = gateway::stop(kOptions, 1);  // toInt32Array

}  // namespace

TEST(PixelPairWeightsModes, OptionErrorsInFieldOrder) {
  // Each mode reads its options through helpers that report the mode's own
  // call of them: the sites below are those calls, in the order they stand
  // in the mode's file.
  using gateway::illegalCall;
  const std::string icFile = "affinity/Affinity_IC.cpp";      // readContourOptions
  const std::string histFile = "affinity/Affinity_hist.cpp";  // readHistogramOptions
  // readHistogramOptions (1), "location" (2)
  const std::string mhFile = "affinity/Affinity_multiscale_hist.cpp";
  // readContourOptions (1), readFeatures (2), readLocation (3)
  const std::string msFile = "affinity/Affinity_multiscale.cpp";
  // the stop for an unknown mode2 (1), readContourOptions (2), readFeatures
  // (3), readLocation (4)
  const std::string optFile = "affinity/Affinity_multiscale_option.cpp";
  auto E = [](mwSize r, mwSize c) { return dense(r, c, std::vector<double>(r * c, 0.0)); };
  auto single = [] { return numeric(mxSINGLE_CLASS, 2, 2, {0, 0, 0, 0}); };
  std::vector<ErrorCase> cases;
  auto add = [&](std::string name, ArrayPtr o, gateway::Error e) {
    cases.push_back({std::move(name), std::move(o), e});
  };
  add("IC without emag", modeOptions("IC", fields("ephase", E(2, 2), "isPhase", scalar(1))),
      illegalCall("mxGetField", icFile, kNoField, 1));
  add("IC with a single emag, before the missing ephase",
      modeOptions("IC", fields("emag", single(), "isPhase", scalar(1))),
      illegalCall("mxGetPr", icFile, kNotDouble, 1));
  add("IC without ephase", modeOptions("IC", fields("emag", E(2, 2), "isPhase", scalar(1))),
      illegalCall("mxGetField", icFile, kNoField, 1));
  add("IC without isPhase", modeOptions("IC", fields("emag", E(2, 2), "ephase", E(2, 2))),
      illegalCall("mxGetField", icFile, kNoField, 1));
  auto histFields = [&](bool withMap, ArrayPtr map, bool withPhase) {
    return fields("F", E(2, 1), "hist", E(2, 2), "map", withMap ? std::move(map) : nullptr,
                  "ephase", withPhase ? E(2, 2) : nullptr, "isPhase", scalar(0));
  };
  add("hist without map, before the missing ephase",
      modeOptions("hist", histFields(false, nullptr, false)),
      illegalCall("mxGetField", histFile, kNoField, 1));
  add("hist with a single map", modeOptions("hist", histFields(true, single(), true)), kHelperStop);
  add("hist with a single F",
      modeOptions("hist", fields("F", single(), "hist", E(2, 2), "map", column({1, 2}), "ephase",
                                 E(2, 2), "isPhase", scalar(0))),
      illegalCall("mxGetPr", histFile, kNotDouble, 1));
  add("hist without ephase", modeOptions("hist", histFields(true, column({1, 2}), false)),
      illegalCall("mxGetField", histFile, kNoField, 1));
  add("multiscale_hist without location",
      modeOptions("multiscale_hist", histFields(true, column({1, 2}), true)),
      illegalCall("mxGetField", mhFile, kNoField, 2));
  auto histWithLocation = histFields(true, column({1, 2}), true);
  histWithLocation.emplace_back("location", numeric(mxLOGICAL_CLASS, 2, 1, {1, 1}));
  add("multiscale_hist with a logical location",
      modeOptions("multiscale_hist", std::move(histWithLocation)), kHelperStop);
  add("multiscale without F",
      modeOptions("multiscale", fields("emag", E(2, 2), "ephase", E(2, 2), "isPhase", scalar(1),
                                       "location", column({1, 2}))),
      illegalCall("mxGetField", msFile, kNoField, 2));
  add("multiscale with a single location",
      modeOptions("multiscale", fields("emag", E(2, 2), "ephase", E(2, 2), "isPhase", scalar(1),
                                       "F", E(2, 2), "location", single())),
      kHelperStop);
  add("multiscale_option without mode2",
      modeOptions("multiscale_option", fields("location", column({1, 2}))),
      gateway::assertion("isField(A,fname)", kOptions, 2));
  add("multiscale_option with a numeric mode2",
      modeOptions("multiscale_option", fields("mode2", scalar(1), "location", column({1, 2}))),
      gateway::assertion("mxGetClassID(A)==mxCHAR_CLASS", kOptions, 4));
  // Unknown texts stop before any image field is read: none is given here.
  for (const char *text : {"Mixed", "mixed ", "", "multiscale"})
    add(std::string("multiscale_option with mode2 '") + text + "'",
        modeOptions("multiscale_option", fields("mode2", string(text), "location", column({1, 2}))),
        gateway::stop(optFile, 1));
  add("multiscale_option IC without emag",
      modeOptions("multiscale_option",
                  fields("mode2", string("IC"), "F", E(2, 2), "location", column({1, 2}))),
      illegalCall("mxGetField", optFile, kNoField, 2));
  add("multiscale_option F without F",
      modeOptions("multiscale_option",
                  fields("mode2", string("F"), "emag", E(2, 2), "ephase", E(2, 2), "isPhase",
                         scalar(1), "location", column({1, 2}))),
      illegalCall("mxGetField", optFile, kNoField, 3));
  add("multiscale_option hist without location",
      modeOptions("multiscale_option", fields("mode2", string("hist"))),
      illegalCall("mxGetField", optFile, kNoField, 4));
  expectErrors(std::move(cases));
}

TEST(PixelPairWeightsModes, BoundsAreCheckedBeforeAnyWeight) {
  auto E = [](mwSize r, mwSize c, mwSize p = 1) {
    return denseND({r, c, p}, std::vector<double>(r * c * p, 0.0));
  };
  auto S = [] { return sparse(2, 2, {0, 1, 1}, {0}, {1.0}); };
  std::vector<ErrorCase> cases;
  auto add = [&](std::string name, ArrayPtr o, std::string id, std::string text, int n = 2) {
    cases.push_back({std::move(name), std::move(o),
                     gateway::matching("pixel_pair_weights:" + id, std::move(text)), n});
  };
  auto ic = [](ArrayPtr emag, ArrayPtr ephase) {
    return modeOptions(
        "IC", fields("emag", std::move(emag), "ephase", std::move(ephase), "isPhase", scalar(1)));
  };
  add("IC, sparse emag", ic(S(), E(2, 2)), "sparseOption", "Option \"emag\" must be a full .*");
  add("IC, sparse ephase", ic(E(2, 2), S()), "sparseOption", "Option \"ephase\" must be .*");
  add("IC, ephase of another size", ic(E(2, 2), E(2, 3)), "sizeMismatch",
      "Option \"ephase\" is 2 x 3 x 1, but \"emag\" is 2 x 2 x 1; .*");
  add("IC, ephase with fewer planes", ic(E(2, 2, 2), E(2, 2)), "sizeMismatch", ".*2 x 2 x 2.*");
  add("IC, more nodes than pixels", ic(E(2, 2), E(2, 2)), "nodeOutsideImage",
      "The pattern has 5 nodes, but \"emag\" has only 2 x 2 pixels; .*", 5);
  add("IC, an empty image", ic(E(0, 0), E(0, 0)), "nodeOutsideImage", ".*0 x 0 pixels.*", 1);
  // A fourth dimension of 0 leaves no values behind the first three.
  add("IC, emag with a fourth dimension of 0", ic(denseND({2, 2, 1, 0}, {}), E(2, 2)),
      "elementCount", "Option \"emag\" has 0 elements, but 1 planes of 4 values need 4\\.");
  add("IC, ephase with a fourth dimension of 0", ic(E(2, 2, 2), denseND({2, 2, 2, 0}, {})),
      "elementCount", "Option \"ephase\" has 0 elements, but 2 planes of 4 values need 8\\.");
  add("IC, 2^32 pixels", ic(denseND({65536, 65536, 0}, {}), denseND({65536, 65536, 0}, {})),
      "tooLarge", "Option \"emag\" has 65536 x 65536 pixels, .*", 1);

  // Two nodes; "hist" is 2 x 2, F one bin per node.
  auto hist = [](const std::string &mode, ArrayPtr F, ArrayPtr h, ArrayPtr map, ArrayPtr phase,
                 ArrayPtr location = nullptr) {
    return modeOptions(
        mode, fields("F", std::move(F), "hist", std::move(h), "map", std::move(map), "ephase",
                     std::move(phase), "isPhase", scalar(1), "location", std::move(location)));
  };
  auto col = [](std::vector<double> v) { return column(v); };
  add("hist, sparse F", hist("hist", S(), E(2, 2), col({1, 2}), E(2, 2)), "sparseOption",
      "Option \"F\" .*");
  add("hist, sparse hist", hist("hist", E(2, 1), S(), col({1, 2}), E(2, 2)), "sparseOption",
      "Option \"hist\" .*");
  add("hist, ephase of another size", hist("hist", E(2, 1), E(2, 2), col({1, 2}), E(4, 1)),
      "sizeMismatch", "Option \"ephase\" is 4 x 1 x 1, but \"hist\" is 2 x 2 x 1; .*");
  add("hist, map shorter than the nodes", hist("hist", E(2, 1), E(2, 2), col({1}), E(2, 2)),
      "indexCount", "Option \"map\" has 1 elements, but the pattern has 2 nodes; .*");
  add("hist, map value 0", hist("hist", E(2, 1), E(2, 2), col({1, 0}), E(2, 2)), "indexRange",
      "Option \"map\" holds 0 for node 1, but its values must be pixel indices of \"hist\", "
      "from 1 to 4\\.");
  add("hist, map value past the image", hist("hist", E(2, 1), E(2, 2), col({5, 1}), E(2, 2)),
      "indexRange", "Option \"map\" holds 5 for node 0, .*from 1 to 4\\.");
  add("hist, int32 map at the lowest int32",
      hist("hist", E(2, 1), E(2, 2), int32Column({1, -2147483648.0}), E(2, 2)), "indexRange",
      ".*node 1.*");
  add("hist, double map far below", hist("hist", E(2, 1), E(2, 2), col({-1e300, 1}), E(2, 2)),
      "indexRange", ".*node 0.*");
  add("hist, NaN map", hist("hist", E(2, 1), E(2, 2), col({1, std::nan("")}), E(2, 2)),
      "indexRange", ".*holds 0 for node 1.*");
  add("hist, hist without planes", hist("hist", E(2, 1), E(2, 2, 0), col({1, 2}), E(2, 2, 0)),
      "indexRange", ".*from 1 to 0\\.");
  add("hist, hist with a fourth dimension of 0",
      hist("hist", E(2, 1), denseND({2, 2, 1, 0}, {}), col({1, 2}), E(2, 2)), "elementCount",
      "Option \"hist\" has 0 elements, .*");
  add("hist, F shorter than the nodes", hist("hist", E(1, 1), E(2, 2), col({1, 2}), E(2, 2)),
      "elementCount", "Option \"F\" has 1 elements, but 1 planes of 2 values need 2\\.");
  add("hist, F with too few values per bin",
      hist("hist", E(1, 1, 3), E(2, 2), col({1, 2}), E(2, 2)), "elementCount",
      ".*has 3 elements, but 3 planes of 2 values need 6\\.");
  // multiscale_hist: F planes have as many values as "map" has elements (3).
  add("multiscale_hist, location shorter than the nodes",
      hist("multiscale_hist", E(3, 1), E(2, 2), col({1, 2, 3}), E(2, 2), col({1})), "indexCount",
      "Option \"location\" has 1 elements, .*");
  add("multiscale_hist, location past the planes",
      hist("multiscale_hist", E(3, 1), E(2, 2), col({1, 2, 3}), E(2, 2), col({1, 4})), "indexRange",
      "Option \"location\" holds 4 for node 1, .*from 1 to 3\\.");
  add("multiscale_hist, F smaller than its planes",
      hist("multiscale_hist", E(2, 1, 2), E(2, 2), col({1, 2, 3}), E(2, 2), col({1, 2})),
      "elementCount", ".*has 4 elements, but 2 planes of 3 values need 6\\.");

  // Located modes on a 2 x 2 image.
  auto located = [&E](const std::string &mode, ArrayPtr emag, ArrayPtr F, ArrayPtr location,
                      const char *mode2 = nullptr) {
    return modeOptions(mode, fields("mode2", mode2 ? string(mode2) : nullptr, "emag",
                                    std::move(emag), "ephase", E(2, 2), "isPhase", scalar(1), "F",
                                    std::move(F), "location", std::move(location)));
  };
  add("multiscale, F of other rows", located("multiscale", E(2, 2), E(3, 2), col({1, 2})),
      "sizeMismatch", "Option \"F\" has 3 x 2 pixels, but \"emag\" has 2 x 2; .*");
  add("multiscale, F with a fourth dimension of 0",
      located("multiscale", E(2, 2), denseND({2, 2, 3, 0}, {}), col({1, 2})), "elementCount",
      "Option \"F\" has 0 elements, but 3 planes of 4 values need 12\\.");
  add("mode2 F, F with a fourth dimension of 0",
      located("multiscale_option", E(2, 2), denseND({2, 2, 3, 0}, {}), col({1, 2}), "F"),
      "elementCount", "Option \"F\" has 0 elements, .*");
  add("multiscale, sparse F", located("multiscale", E(2, 2), S(), col({1, 2})), "sparseOption",
      ".*\"F\".*");
  add("multiscale, location shorter", located("multiscale", E(2, 2), E(2, 2), col({1})),
      "indexCount", ".*\"location\" has 1 elements.*");
  add("multiscale, location past the image", located("multiscale", E(2, 2), E(2, 2), col({1, 5})),
      "indexRange",
      ".*holds 5 for node 1, but its values must be pixel indices of \"emag\" and "
      "\"F\", from 1 to 4\\.");
  add("multiscale, ephase of another size", located("multiscale", E(2, 3), E(2, 3), col({1, 2})),
      "sizeMismatch", "Option \"ephase\" is 2 x 2 x 1, but \"emag\" is 2 x 3 x 1; .*");
  add("mixed, F of other columns",
      located("multiscale_option", E(2, 2), E(2, 3), col({1, 2}), "mixed"), "sizeMismatch",
      "Option \"F\" has 2 x 3 pixels, but \"emag\" has 2 x 2; .*");
  add("mode2 F, location past F", located("multiscale_option", E(2, 2), E(1, 3), col({4, 1}), "F"),
      "indexRange", ".*holds 4 for node 0, .*pixel indices of \"F\", from 1 to 3\\.");
  add("mode2 IC, location past emag",
      located("multiscale_option", E(2, 2), E(2, 2), col({1, 5}), "IC"), "indexRange",
      ".*holds 5 for node 1, .*pixel indices of \"emag\", from 1 to 4\\.");
  add("mode2 IC, location at 0", located("multiscale_option", E(2, 2), E(2, 2), col({0, 1}), "IC"),
      "indexRange", ".*holds 0 for node 0, .*pixel indices of \"emag\", from 1 to 4\\.");
  add("mode2 hist, location shorter",
      located("multiscale_option", E(2, 2), E(2, 2), col({1}), "hist"), "indexCount",
      ".*\"location\" has 1 elements, but the pattern has 2 nodes.*");
  expectErrors(std::move(cases));
}

TEST(PixelPairWeightsModes, EveryFailedAllocationWhileReadingOptionsEndsCleanly) {
  auto E = [](mwSize r, mwSize c) { return dense(r, c, std::vector<double>(r * c, 0.5)); };
  std::vector<std::pair<std::string, ArrayPtr>> modes;
  modes.emplace_back(
      "IC", modeOptions("IC", fields("emag", E(2, 2), "ephase", E(2, 2), "isPhase", scalar(1))));
  for (mxClassID cls : {mxDOUBLE_CLASS, mxINT32_CLASS}) {
    const std::string suffix = cls == mxDOUBLE_CLASS ? " (double indices)" : " (int32 indices)";
    modes.emplace_back(
        "hist" + suffix,
        modeOptions("hist", fields("F", E(2, 1), "hist", E(2, 2), "map", numeric(cls, 2, 1, {1, 2}),
                                   "ephase", E(2, 2), "isPhase", scalar(1))));
    modes.emplace_back("multiscale_hist" + suffix,
                       modeOptions("multiscale_hist",
                                   fields("F", E(2, 1), "hist", E(2, 2), "map",
                                          numeric(cls, 2, 1, {1, 2}), "ephase", E(2, 2), "isPhase",
                                          scalar(1), "location", numeric(cls, 2, 1, {2, 1}))));
    modes.emplace_back(
        "multiscale" + suffix,
        modeOptions("multiscale", fields("emag", E(2, 2), "ephase", E(2, 2), "isPhase", scalar(1),
                                         "F", E(2, 2), "location", numeric(cls, 2, 1, {1, 4}))));
    for (const char *mode2 : {"F", "IC", "mixed", "hist"})
      modes.emplace_back(
          std::string("multiscale_option ") + mode2 + suffix,
          modeOptions("multiscale_option",
                      fields("mode2", string(mode2), "emag", E(2, 2), "ephase", E(2, 2), "isPhase",
                             scalar(1), "F", E(2, 2), "location", numeric(cls, 2, 1, {1, 4}))));
  }
  const Pattern p = pairPattern(2, {{0, 0}, {1, 0}, {1, 1}});
  const long arrays = liveArrays(), blocks = liveBlocks();
  for (const auto &[name, options] : modes) {
    SCOPED_TRACE(name);
    bool succeeded = false;
    long k = 0;
    for (; k < 100 && !succeeded; ++k) {
      CallResult r = callPattern(p, options.get(), CallOptions{k});
      EXPECT_FALSE(r.exceptionEscaped);
      EXPECT_EQ(r.leftBlocks, 0);
      EXPECT_EQ(r.leftArrays, 0);
      EXPECT_EQ(r.badFrees, 0);
      succeeded = r.ok;
      if (!r.ok) {
        EXPECT_NE(r.errorText, "");
      }
    }
    EXPECT_TRUE(succeeded);
    EXPECT_GT(k, 2);  // the mode text, the output and at least one more
  }
  EXPECT_EQ(liveArrays(), arrays);
  EXPECT_EQ(liveBlocks(), blocks);
}
