// pixel_pair_weights through the own host: mode "F" values against a direct
// computation, the pattern kept as given, the gateway's errors in their
// order, out-of-memory paths, and that a call leaves nothing behind.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "plugins.h"

using namespace mexhost;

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

// Line of the first line of a source file that contains needle.
int lineOf(const std::string &file, const std::string &needle) {
  std::ifstream in(std::string(PIXGRAPH_SOURCE_DIR) + "/" + file);
  std::string text;
  for (int line = 1; std::getline(in, text); ++line)
    if (text.find(needle) != std::string::npos) return line;
  return -1;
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
  ArrayPtr rows = int32Column({0, 1, 1}), starts = int32Column({0, 2, 3});
  auto F = [] { return column({0, 2}); };
  struct Case {
    std::string name;
    ArrayPtr rows, starts, options;
    std::string id, text;  // text is a regular expression
  };
  const std::string gateway = "affinity/pixel_pair_weights.cpp";
  const std::string modeLine =
      std::to_string(lineOf(gateway, "mxGetFieldChecked(prhs[2], 0, \"mode\")"));
  auto illegal = [](const std::string &call, const std::string &line, const std::string &file,
                    const std::string &problem) {
    return "Illegal call to " + call + " on line " + line + " of \"" + file +
           "\": " + std::regex_replace(problem, std::regex(R"([()#])"), R"(\$&)");
  };
  auto I = [](std::vector<double> v) { return int32Column(v); };
  auto opts = [&](const char *mode) { return structure(fields("mode", string(mode), "F", F())); };
  std::vector<Case> cases;
  auto add = [&](std::string name, ArrayPtr r, ArrayPtr s, ArrayPtr o, std::string id,
                 std::string text) {
    cases.push_back({std::move(name), std::move(r), std::move(s), std::move(o), std::move(id),
                     std::move(text)});
  };
  add("lower-case mode", I({0}), I({0, 1}), opts("f"), "", "wrong input");
  add("unknown mode", I({0}), I({0, 1}), opts("Fx"), "", "wrong input");
  add("mode not yet available", I({0}), I({0, 1}), opts("IC"), "", "wrong input");
  add("no mode field", I({0}), I({0, 1}), structure(fields("F", F())), "",
      illegal("mxGetField", modeLine, gateway, "No such field in input array (input #1)"));
  add("numeric mode", I({0}), I({0, 1}), structure(fields("mode", scalar(1))), "",
      illegal("mxArrayToString", "[0-9]+", gateway, "non-character array / out of memory"));
  add("options not a structure", I({0}), I({0, 1}), scalar(1), "",
      illegal("mxGetField", modeLine, gateway, "Invalid non-structure array input (input #1)"));
  add("options with no element", I({0}), I({0, 1}), structArray(0, 0, {"mode"}, {}), "",
      illegal("mxGetField", modeLine, gateway, "Invalid out_of_range input (input #2)"));
  add("null rowIndices", nullptr, I({0, 1}), opts("F"), "",
      illegal("mxGetData", "[0-9]+", gateway, "Invalid NULL input"));
  add("empty columnStarts", I({0}), I({}), opts("F"), "",
      illegal("mxCreateSparse", "[0-9]+", "affinity/Affinity.cpp",
              "Invalid negative input (input #1)"));
  add("no F field", I({0}), I({0, 1}), structure(fields("mode", string("F"))), "",
      illegal("mxGetField", "[0-9]+", "affinity/Affinity_F.cpp",
              "No such field in input array (input #1)"));
  add("single F", I({0}), I({0, 1}),
      structure(fields("mode", string("F"), "F", numeric(mxSINGLE_CLASS, 1, 1, {1}))), "",
      illegal("mxGetPr", "[0-9]+", "affinity/Affinity_F.cpp",
              "input array is not a double (input #1)"));
  add("sparse F", I({0}), I({0, 1}),
      structure(fields("mode", string("F"), "F", sparse(1, 1, {0, 1}, {0}, {1.0}))),
      "pixel_pair_weights:sparseFeatures", ".*full double matrix.*");
  add("double pattern", column({0}), I({0, 1}), opts("F"), "pixel_pair_weights:patternClass",
      "Input 1 .*int32 or uint32.*");
  add("int16 starts", I({0}), numeric(mxINT16_CLASS, 2, 1, {0, 1}), opts("F"),
      "pixel_pair_weights:patternClass", "Input 2 .*");
  add("row beyond n-1", I({0, 2}), I({0, 2}), opts("F"), "pixel_pair_weights:rowIndex",
      ".*2 in column 0 .*0 to 0.*");
  add("negative row", I({-1}), I({0, 1}), opts("F"), "pixel_pair_weights:rowIndex", ".*-1 .*");
  add("uint32 row of 2^31", numeric(mxUINT32_CLASS, 1, 1, {2147483648.0}),
      numeric(mxUINT32_CLASS, 2, 1, {0, 1}), opts("F"), "pixel_pair_weights:rowIndex", ".*");
  add("negative first start", I({0}), I({-1, 1}), opts("F"), "pixel_pair_weights:columnStarts",
      ".*first element is -1.*");
  add("decreasing starts", I({0, 1, 1}), I({0, 2, 1}), opts("F"), "pixel_pair_weights:columnStarts",
      ".*non-decreasing.*");
  add("starts past rowIndices", I({0, 1}), I({0, 1, 3}), opts("F"),
      "pixel_pair_weights:columnStarts", ".*ends at 3.*only 2 elements.*");
  add("rows not ascending", I({1, 0, 1}), I({0, 2, 3}), opts("F"), "pixel_pair_weights:rowOrder",
      ".*column 0.*0 follows 1.*");
  add("repeated row", I({0, 0, 1}), I({0, 2, 3}), opts("F"), "pixel_pair_weights:rowOrder", ".*");

  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CallResult r = callWeights(c.rows.get(), c.starts.get(), c.options.get());
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.exceptionEscaped);
    EXPECT_EQ(r.errorId, c.id);
    EXPECT_TRUE(std::regex_match(r.errorText, std::regex(c.text))) << r.errorText;
    EXPECT_EQ(r.badFrees, 0);
    EXPECT_EQ(r.leftBlocks, 0);  // the mode text is freed on the error exits too
  }

  CallResult r = plugin("pixel_pair_weights").call(1, {rows.get(), starts.get()});
  EXPECT_EQ(r.errorId, "pixel_pair_weights:nargin");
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
