// window_pair_map through the own host: the full list against a brute-force
// construction from the window's definition, the worked examples, the rate
// rules, sampled lists against their properties and against a replay of the
// clock-seeded generator, every message, and out-of-memory at every step.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

#include "gateway_checks.h"

using namespace mexhost;
using gateway::args;

namespace {

// The entries of pixel p are rows[starts[p]] up to, but not including, rows[starts[p + 1]]. starts
// therefore has one element more than there are pixels and begins with 0. Pixels are numbered from
// 0 down the columns. Doubles hold every uint32 exactly, so lists can be compared with ==.
struct PairList {
  std::vector<double> rows, starts;
};

bool operator==(const PairList &a, const PairList &b) {
  return a.rows == b.rows && a.starts == b.starts;
}

CallResult callMap(int nlhs, const std::vector<const mxArray *> &inputs,
                   const CallOptions &options = CallOptions()) {
  return plugin("window_pair_map").call(nlhs, inputs, options);
}

// Both outputs of a successful call, after checking their class and shape.
PairList listOf(const CallResult &r) {
  PairList list;
  EXPECT_TRUE(r.ok) << r.errorText;
  // The empty list returned here has no leading 0 in starts, so it also differs from each list the
  // tests expect.
  if (!r.ok) return list;
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(mxGetClassID(r.out(k)), mxUINT32_CLASS);
    EXPECT_FALSE(mxIsComplex(r.out(k)));
    EXPECT_EQ(mxGetN(r.out(k)), 1u);
  }
  list.rows = values(r.out(0));
  list.starts = values(r.out(1));
  EXPECT_EQ(r.leftArrays, 0);
  EXPECT_EQ(r.leftBlocks, 0);
  return list;
}

// The vectors go in at the length given, so a single value tests the short forms: {3} is a 3 x 3
// image and {1} a radius of one both ways.
PairList mapOf(const std::vector<double> &size, const std::vector<double> &radii) {
  auto s = dense(1, static_cast<mwSize>(size.size()), size);
  auto r = dense(1, static_cast<mwSize>(radii.size()), radii);
  return listOf(callMap(2, {s.get(), r.get()}));
}

// p and q count down the columns, so % nr gives the row and / nr the column. The window reaches ri
// rows up and down but only forward in columns. With nr = 3 and radii 1, p = 1 and q = 3 differ by
// -1 row and 1 column and pair up; q = 0 is in reach but fails q >= p.
bool inWindow(int nr, int ri, int ci, int p, int q) {
  const int dr = q % nr - p % nr, dc = q / nr - p / nr;
  return q >= p && std::abs(dr) <= ri && dc >= 0 && dc <= ci;
}

// Every (p, q) with q >= p inside the window, straight from the definition.
PairList bruteForce(int nr, int nc, int ri, int ci) {
  PairList list;
  list.starts.push_back(0);
  for (int p = 0; p < nr * nc; ++p) {
    // Starting at q = p puts the pixel itself first, and rising q keeps its entries ascending, the
    // order the plug-in's list is compared in.
    for (int q = p; q < nr * nc; ++q)
      if (inWindow(nr, ri, ci, p, q)) list.rows.push_back(q);
    list.starts.push_back(static_cast<double>(list.rows.size()));
  }
  return list;
}

// The window's candidates of pixel p in window order (own column below p,
// then the next columns from the top of the window).
std::vector<int> windowOrder(int nr, int nc, int ri, int ci, int p) {
  std::vector<int> order;
  const int j = p % nr, i = p / nr;
  // The pixel itself is left out. In a 3 x 3 image with radii 1, pixel 4 gives 5 from its own
  // column and then 6, 7, 8. The limits are clipped to the image, so pixels at the border have
  // fewer candidates.
  for (int col = i; col <= std::min(i + ci, nc - 1); ++col)
    for (int row = col == i ? j + 1 : std::max(0, j - ri); row <= std::min(j + ri, nr - 1); ++row)
      order.push_back(row + col * nr);
  return order;
}

// The most entries one pixel may have, itself included. u is the unclipped window: ri + 1 in the
// own column and 2 ri + 1 in each of ci further ones, so radii 3 and 4 give 24 + 3 + 4 + 1 = 32.
// At rate 0.3 that allows ceil(9.6) = 10. The products are formed in long long so that they do not
// overflow an int.
int capacityOf(int nr, int nc, int ri, int ci, double rate) {
  const long long u = 2LL * ri * ci + ri + ci + 1, P = 1LL * nr * nc;
  return static_cast<int>(std::ceil(static_cast<double>(std::min(P, u)) * rate));
}

// The sampled walk written independently, with one cursor stepping through
// the window and drawing from the process's generator, which the test seeds as the
// plug-in did.
PairList cursorWalk(int nr, int nc, int ri, int ci, double rate) {
  const int w = capacityOf(nr, nc, ri, ci, rate);
  // A draw below T is accepted, which happens with a probability of about rate. Rounding up keeps
  // T at 1 or more for any positive rate.
  const int T = static_cast<int>(std::ceil(rate * RAND_MAX));
  PairList list;
  list.starts.push_back(0);
  for (int i = 0; i < nc; ++i) {
    for (int j = 0; j < nr; ++j) {
      // The pixel itself is listed without a draw and takes one of the w places, which is why the
      // loop below stops at w - 1.
      list.rows.push_back(j + i * nr);
      const int rowStart = std::max(0, j - ri), rowEnd = std::min(j + ri, nr - 1);
      const int colEnd = std::min(i + ci, nc - 1);
      int row = j + 1, col = i;
      // In the last row, or with ri = 0, nothing lies below the pixel, so the cursor moves on to
      // the next column before the first draw.
      if (row > rowEnd) row = rowStart, ++col;
      // m counts acceptances, not candidates. Once w - 1 are reached no further number is drawn;
      // one draw more or less here would shift the random sequence for all later pixels.
      for (int m = 0; m < w - 1 && col <= colEnd;) {
        if (std::rand() < T) list.rows.push_back(row + col * nr), ++m;
        if (++row > rowEnd) row = rowStart, ++col;
      }
      list.starts.push_back(static_cast<double>(list.rows.size()));
    }
  }
  return list;
}

}  // namespace

TEST(WindowPairMap, ThreeByThreeWithRadiusOne) {
  const PairList list = mapOf({3}, {1});
  // Pixel 0 is a corner and pairs with 0, 1, 3 and 4. Pixel 1 also reaches up into the next column
  // and has 1 to 5, so starts goes 0, 4, 9.
  EXPECT_EQ(list.starts, (std::vector<double>{0, 4, 9, 12, 16, 21, 24, 26, 28, 29}));
  EXPECT_EQ(list.rows, (std::vector<double>{0, 1, 3, 4, 1, 2, 3, 4, 5, 2, 4, 5, 3, 4, 6,
                                            7, 4, 5, 6, 7, 8, 5, 7, 8, 6, 7, 7, 8, 8}));
}

TEST(WindowPairMap, WorkedShapes) {
  struct Case {
    const char *what;
    std::vector<double> size, radii;
    PairList expected;
  };
  // The first radius runs down the rows, the second across the columns. In the column-only case
  // pixel 2 has just itself, since pixel 3 is next in number but heads another column. In the
  // truncated case the image is 2 x 2 with radii 0 and 1, so 0 pairs with 2 and 1 with 3.
  const Case cases[] = {
      {"radii 0: identity",
       {3, 4},
       {0, 0},
       {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}},
      {"column only", {3, 2}, {1, 0}, {{0, 1, 1, 2, 2, 3, 4, 4, 5, 5}, {0, 2, 4, 5, 7, 9, 10}}},
      {"row only", {2, 3}, {0, 1}, {{0, 2, 1, 3, 2, 4, 3, 5, 4, 5}, {0, 2, 4, 6, 8, 9, 10}}},
      {"negative radii act as 0", {2, 2}, {-1, -5}, {{0, 1, 2, 3}, {0, 1, 2, 3, 4}}},
      {"fractions truncated", {2.9, 2.2}, {0.9, 1.7}, {{0, 2, 1, 3, 2, 3}, {0, 2, 4, 5, 6}}},
      {"one pixel", {1}, {4}, {{0}, {0, 1}}},
  };
  for (const Case &c : cases) EXPECT_EQ(mapOf(c.size, c.radii), c.expected) << c.what;
}

TEST(WindowPairMap, FullListMatchesTheWindowDefinition) {
  // Radii up to 4 span the largest side of 5 completely, so the loops cover windows from a single
  // pixel to the whole image. Sides start at 1 because a size of 0 is refused.
  for (int nr = 1; nr <= 5; ++nr)
    for (int nc = 1; nc <= 5; ++nc)
      for (int ri = 0; ri <= 4; ++ri)
        for (int ci = 0; ci <= 4; ++ci)
          ASSERT_EQ(mapOf({double(nr), double(nc)}, {double(ri), double(ci)}),
                    bruteForce(nr, nc, ri, ci))
              << nr << " x " << nc << ", radii " << ri << " " << ci;
}

TEST(WindowPairMap, LargeRadiiGiveTheFullLowerTriangle) {
  // A row radius of 3 already spans the 4 rows, and the huge column radius has to be clipped to
  // the image. Pixel p then pairs with all pixels from p to 11, which makes 12 - p entries.
  const PairList list = mapOf({4, 3}, {3, 1e9});
  for (int p = 0; p < 12; ++p) {
    ASSERT_EQ(list.starts[p + 1] - list.starts[p], 12 - p);
    for (int k = 0; k < 12 - p; ++k) EXPECT_EQ(list.rows[list.starts[p] + k], p + k);
  }
}

TEST(WindowPairMap, RatesThatDoNotSample) {
  auto size = dense(1, 2, {6, 5});
  auto radii = scalar(2);
  const PairList whole = bruteForce(6, 5, 2, 2);
  const auto one = scalar(1), above = scalar(2.5), inf = scalar(INFINITY), nan = scalar(NAN);
  const auto noRows = dense(0, 1, {}), half = scalar(0.5);
  // The last call shows that with four inputs the rate of 0.5 is ignored. A 0 x 1 rate also gives
  // the full list, whereas a 1 x 0 rate is refused in the contract test below.
  const std::vector<std::vector<const mxArray *>> calls = {
      {size.get(), radii.get(), one.get()},    {size.get(), radii.get(), above.get()},
      {size.get(), radii.get(), inf.get()},    {size.get(), radii.get(), nan.get()},
      {size.get(), radii.get(), noRows.get()}, {size.get(), radii.get(), half.get(), half.get()},
  };
  for (std::size_t k = 0; k < calls.size(); ++k) {
    // Neither a seed nor a draw: the generator goes on where the test left it.
    std::srand(12345);
    // This is the first number after the seed. Seeding again rewinds the generator, so the draw
    // after the call matches only if the call neither seeded it nor drew from it.
    const int expectedDraw = std::rand();
    std::srand(12345);
    EXPECT_EQ(listOf(callMap(2, calls[k])), whole) << "call " << k;
    EXPECT_EQ(std::rand(), expectedDraw) << "call " << k;
  }
}

TEST(WindowPairMap, SampledListsKeepTheirShape) {
  const int nr = 20, nc = 30, ri = 3, ci = 4;
  auto size = dense(1, 2, {nr, nc});
  auto radii = dense(1, 2, {ri, ci});
  for (double rate : {0.05, 0.3, 0.5, 0.9}) {
    auto r = scalar(rate);
    const PairList list = listOf(callMap(2, {size.get(), radii.get(), r.get()}));
    ASSERT_EQ(list.starts.size(), static_cast<std::size_t>(nr * nc + 1));
    ASSERT_EQ(list.starts.front(), 0);
    ASSERT_EQ(list.starts.back(), list.rows.size());
    // The unclipped window holds 32 pixels, so w runs from ceil(1.6) = 2 at rate 0.05 to
    // ceil(28.8) = 29 at rate 0.9.
    const int w = capacityOf(nr, nc, ri, ci, rate);
    // Per candidate examined the walk accepts with probability rate; the walk
    // stops right after the w - 1st acceptance, so examined candidates are
    // known from the output and, by Wald's identity, accepted / examined
    // tends to the rate even with the early stops.
    double accepted = 0, examined = 0;
    for (int p = 0; p < nr * nc; ++p) {
      const int begin = static_cast<int>(list.starts[p]),
                end = static_cast<int>(list.starts[p + 1]);
      ASSERT_GE(end - begin, 1);
      ASSERT_LE(end - begin, w) << "rate " << rate;
      // The pixel's own entry comes first and was not drawn, so it is left out of both counts
      // below.
      ASSERT_EQ(list.rows[begin], p);
      const std::vector<int> order = windowOrder(nr, nc, ri, ci, p);
      // position is one past the last candidate matched and never moves back, so the entries must
      // appear in window order as well as lie inside the window.
      std::size_t position = 0;
      for (int k = begin + 1; k < end; ++k) {
        ASSERT_GT(list.rows[k], list.rows[k - 1]);
        while (position < order.size() && order[position] != list.rows[k]) ++position;
        ASSERT_LT(position, order.size()) << "entry outside the window of pixel " << p;
        ++position;
      }
      accepted += end - begin - 1;
      // A full list means the walk stopped right after its last acceptance, at position. A shorter
      // one means that it went through the whole clipped window.
      examined += end - begin == w ? position : order.size();
    }
    // The seed comes from the clock, so the lists change from run to run and the ratio can only be
    // held to a tolerance. Summing over all 600 pixels keeps its spread small.
    EXPECT_NEAR(accepted / examined, rate, 0.03) << "rate " << rate;
  }
}

TEST(WindowPairMap, SamplingReplaysTheClockSeededGenerator) {
  const int nr = 9, nc = 11, ri = 2, ci = 3;
  auto size = dense(1, 2, {nr, nc});
  auto radii = dense(1, 2, {ri, ci});
  for (double rate : {0.1, 0.6}) {
    auto r = scalar(rate);
    // The seed is the calendar second of the call: retry when it ticks.
    for (int attempt = 0;; ++attempt) {
      // Bounds the retries, so a machine too slow to finish both calls within one second fails
      // with a message instead of looping forever.
      ASSERT_LT(attempt, 10) << "the clock ticked during every attempt";
      const std::time_t before = std::time(nullptr);
      const PairList first = listOf(callMap(2, {size.get(), radii.get(), r.get()}));
      const PairList second = listOf(callMap(2, {size.get(), radii.get(), r.get()}));
      // Has to come straight after the second call, before the generator is seeded again: it shows
      // how far that call advanced the sequence.
      const int drawAfterCall = std::rand();
      // If the second is still the same after both calls, both were seeded with before. Otherwise
      // the seed is unknown and the attempt is thrown away.
      if (std::time(nullptr) != before) continue;
      EXPECT_EQ(first, second) << "two calls within one second differ";
      // Puts the generator where each call started. The walk below then uses up its draws, so the
      // next number equals drawAfterCall only if the plug-in drew equally often.
      std::srand(static_cast<unsigned>(before));
      EXPECT_EQ(first, cursorWalk(nr, nc, ri, ci, rate)) << "rate " << rate;
      // The same number of draws as the walk: one per candidate examined.
      EXPECT_EQ(drawAfterCall, std::rand()) << "rate " << rate;
      break;
    }
  }
}

TEST(WindowPairMap, OneOrNoOutputRequested) {
  auto size = scalar(3);
  auto radii = scalar(1);
  // Asking for no output must still return the first one, as asking for one does, and the second
  // must be neither handed out nor left behind. 29 is the entry count of the 3 x 3 example.
  for (int nlhs : {0, 1}) {
    CallResult r = callMap(nlhs, {size.get(), radii.get()});
    ASSERT_TRUE(r.ok) << r.errorText;
    EXPECT_EQ(values(r.out(0)).size(), 29u);
    EXPECT_EQ(r.outputs.size(), 1u);
    EXPECT_EQ(r.leftArrays, 0);
    EXPECT_EQ(r.outputProblems, "");
  }
}

TEST(WindowPairMap, ArgumentCountMessages) {
  auto a = scalar(3);
  using gateway::exactly;
  // These messages come with an empty identifier. The trailing 3 is the number of outputs
  // requested. One input with three outputs breaks both rules and must report the inputs, which
  // fixes the order of the two checks.
  const gateway::Refusal cases[] = {
      {"no input", {}, exactly("", "Two input arguments required")},
      {"one input", {a.get()}, exactly("", "Two input arguments required")},
      {"one input, three outputs", {a.get()}, exactly("", "Two input arguments required"), 3},
      {"three outputs", {a.get(), a.get()}, exactly("", "Too many output arguments."), 3},
  };
  gateway::expectRefused("window_pair_map", cases);
}

TEST(WindowPairMap, InputsOutsideTheContractCreateNothing) {
  using gateway::exactly;
  using gateway::withId;
  auto S = [](double v) { return scalar(v); };
  auto pair = [](double a, double b) { return dense(1, 2, {a, b}); };
  // The two tooLarge size cases differ: 50000 x 50000 = 2.5e9 pixels is over the limit by itself,
  // while 60000 x 30000 = 1.8e9 fits and only the list, at almost 5 entries per pixel with radius
  // 1, does not.
  const gateway::Refusal cases[] = {
      {"empty size", args(dense(0, 0, {}), S(1)),
       exactly("window_pair_map:imageSize",
               "The image size (input 1) must hold at least 1 value, [rows columns], or one "
               "value for a square image; got 0."),
       2},
      {"int32 size", args(numeric(mxINT32_CLASS, 1, 1, {3}), S(1)),
       exactly("window_pair_map:imageSize",
               "The image size (input 1) must be a full double array."),
       2},
      {"sparse size", args(sparse(1, 1, {0, 1}, {0}, {3}), S(1)),
       withId("window_pair_map:imageSize"), 2},
      {"null size", args(nullptr, S(1)), withId("window_pair_map:imageSize"), 2},
      {"size 0", args(pair(0, 3), S(1)),
       exactly("window_pair_map:imageSize",
               "The image size (input 1) must be a whole number from 1 to 2147483647 after "
               "truncation toward zero; got 0."),
       2},
      {"size below 1", args(pair(3, 0.5), S(1)), withId("window_pair_map:imageSize"), 2},
      {"negative size", args(S(-4), S(1)), withId("window_pair_map:imageSize"), 2},
      {"size NaN", args(S(NAN), S(1)), withId("window_pair_map:imageSize"), 2},
      {"size 2^31", args(S(2147483648.0), S(1)), withId("window_pair_map:imageSize"), 2},
      {"P over 2^31", args(pair(50000, 50000), S(1)), withId("window_pair_map:tooLarge"), 2},
      {"total over 2^31", args(pair(60000, 30000), S(1)), withId("window_pair_map:tooLarge"), 2},
      {"empty radii", args(S(3), dense(1, 0, {})), withId("window_pair_map:radii"), 2},
      {"single radii", args(S(3), numeric(mxSINGLE_CLASS, 1, 1, {1})),
       withId("window_pair_map:radii"), 2},
      {"null radii", args(S(3), nullptr), withId("window_pair_map:radii"), 2},
      {"radius NaN", args(S(3), pair(1, NAN)), withId("window_pair_map:radii"), 2},
      {"radius 1e10", args(S(3), S(1e10)),
       exactly("window_pair_map:radii",
               "Each radius (input 2) must be a whole number from -2147483648 to 2147483647 after "
               "truncation toward zero; got 1e+10."),
       2},
      {"radius -1e10", args(S(3), S(-1e10)), withId("window_pair_map:radii"), 2},
      {"rate 0", args(S(3), S(1), S(0)), withId("window_pair_map:rate"), 2},
      {"rate negative", args(S(3), S(1), S(-0.5)), withId("window_pair_map:rate"), 2},
      {"rate -Inf", args(S(3), S(1), S(-INFINITY)), withId("window_pair_map:rate"), 2},
      {"rate 1 x 0", args(S(3), S(1), dense(1, 0, {})),
       exactly("window_pair_map:rate",
               "The sampling rate (input 3) must be a real number (a non-empty full numeric "
               "array, whose first element is used)."),
       2},
      {"rate structure", args(S(3), S(1), structure(fields("a", S(1)))),
       withId("window_pair_map:rate"), 2},
      // The total is worked out, not walked: a line of 2^31 - 2 pixels is
      // refused with its exact count (2 P - 1 with a reach of one) at once.
      {"a column of 2^31 - 2 pixels", args(pair(2147483646, 1), pair(1, 0)),
       exactly("window_pair_map:tooLarge",
               "The pixel-pair list of this image and window would hold 4294967291 entries, "
               "more than a 32-bit count allows (at most 2147483647)."),
       2},
      {"a row of 2^31 - 2 pixels", args(pair(1, 2147483646), pair(0, 1)),
       exactly("window_pair_map:tooLarge",
               "The pixel-pair list of this image and window would hold 4294967291 entries, "
               "more than a 32-bit count allows (at most 2147483647)."),
       2},
  };
  gateway::expectRefused("window_pair_map", cases);
}

TEST(WindowPairMap, OutOfMemoryAtEveryStep) {
  auto size = dense(1, 2, {60, 70});
  auto radii = scalar(3);
  auto rate = scalar(0.9);  // enough entries for several work blocks
  // Taken after the three inputs exist, so they are part of the baseline and the final comparison
  // shows only what the calls left behind.
  const long arraysBefore = liveArrays(), blocksBefore = liveBlocks();
  const std::vector<const mxArray *> whole = {size.get(), radii.get()},
                                     sampled = {size.get(), radii.get(), rate.get()};
  for (const auto &inputs : {whole, sampled}) {
    const bool sampling = inputs.size() == 3;
    // An undisturbed call first counts the creations, which gives the loop below its range without
    // fixing a number here.
    CallResult success = callMap(2, inputs);
    ASSERT_TRUE(success.ok) << success.errorText;
    // The outputs are the last two creations; everything before is work.
    const long outputsFrom = success.allocations - 2;
    // The full list needs no work storage, as its size is known beforehand. Sampling must create
    // at least two work items, or the loop would not test a failure with earlier ones to release.
    EXPECT_TRUE(sampling ? outputsFrom >= 2 : outputsFrom == 0) << outputsFrom;
    for (long k = 0; k < success.allocations; ++k) {
      // Creation k is the one that fails, so over the loop each creation fails once. The message
      // tells work storage from output, and whatever was created before k has to be released.
      CallResult r = callMap(2, inputs, CallOptions{k});
      ASSERT_FALSE(r.ok) << "failAt " << k;
      EXPECT_EQ(r.errorText, k < outputsFrom ? "Not enough space for my computation."
                                             : "Not enough space for the output matrix.")
          << "failAt " << k;
      EXPECT_EQ(r.leftArrays, 0) << "failAt " << k;
      EXPECT_EQ(r.leftBlocks, 0) << "failAt " << k;
      EXPECT_EQ(r.badFrees, 0) << "failAt " << k;
    }
    // This index is one past the last creation, so nothing fails. It shows that the loop covered
    // them all and that the earlier failures left no state that harms a later call.
    CallResult last = callMap(2, inputs, CallOptions{success.allocations});
    EXPECT_TRUE(last.ok) << last.errorText;
    EXPECT_EQ(last.leftBlocks, 0);
    EXPECT_EQ(last.badFrees, 0);
  }
  EXPECT_EQ(liveArrays(), arraysBefore);
  EXPECT_EQ(liveBlocks(), blocksBefore);
}
