// simplex_projection through the own host: the worked projections (vertex
// shortcut, shift, one and three passes of the active-set loop, negative
// zeros, n = 1, the -3.47 case that needs the wider evaluation, NaN), random
// vectors against the sort-based projection, the gateway's reading of n and
// of its first input, the usage path, and the errors for inputs outside the
// contract and a failed creation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "gateway_checks.h"

using namespace mexhost;
using gateway::args;

namespace {

const char *const kUsage =
    "SimplexProjection: Syntax is simplex_projection(vector, number of elements in vector)\n"
    "SimplexProjection: Example: simplex_projection([1 1.5 -2.1], 3)\n";

CallResult callProjection(const std::vector<const mxArray *> &inputs, int nlhs = 1,
                          const CallOptions &options = CallOptions()) {
  return plugin("simplex_projection").call(nlhs, inputs, options);
}

// The 1 x n row of a successful call.
std::vector<double> project(const std::vector<double> &v, double n) {
  auto a = dense(1, static_cast<mwSize>(v.size()), v), b = scalar(n);
  CallResult r = callProjection({a.get(), b.get()});
  EXPECT_TRUE(r.ok) << r.errorText;
  EXPECT_EQ(r.printed, "");
  if (!r.ok) return {};
  EXPECT_EQ(mxGetM(r.out(0)), 1u);
  EXPECT_EQ(mxGetN(r.out(0)), static_cast<std::size_t>(std::trunc(n)));
  return values(r.out(0));
}

std::vector<double> project(const std::vector<double> &v) {
  return project(v, static_cast<double>(v.size()));
}

// Euclidean projection by sorting: x = max(v - tau, 0) with tau from the
// largest prefix of the sorted values that stays positive.
std::vector<double> sortProjection(const std::vector<double> &v) {
  std::vector<double> u(v);
  std::sort(u.begin(), u.end(), std::greater<double>());
  double sum = 0, tau = 0;
  for (std::size_t j = 0; j < u.size(); ++j) {
    sum += u[j];
    const double t = (sum - 1) / static_cast<double>(j + 1);
    if (u[j] - t > 0) tau = t;
  }
  std::vector<double> x(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) x[i] = std::max(v[i] - tau, 0.0);
  return x;
}

std::vector<bool> signs(const std::vector<double> &v) {
  std::vector<bool> s;
  for (double x : v) s.push_back(std::signbit(x));
  return s;
}

}  // namespace

TEST(SimplexProjection, WorkedCases) {
  const double third = 1.0 / 3.0;
  struct Case {
    const char *what;
    std::vector<double> v, x;
  };
  const Case cases[] = {
      {"vertex shortcut, not the Euclidean (2/3, 1/6, 1/6)", {0.5, 0, 0}, {1, 0, 0}},
      {"vertex shortcut whatever the size", {3, 0, 0}, {1, 0, 0}},
      {"vertex shortcut with mass below 1e-5 elsewhere", {0.5, 1e-6, 0}, {1, 0, 0}},
      {"vertex shortcut on the last entry", {0, -1e-6, 2}, {0, 0, 1}},
      {"first of equal maxima", {0, 2, 2}, {0, 0.5, 0.5}},
      {"no positive maximum: the shift", {0, 0, 0}, {third, third, third}},
      {"already on the simplex", {0.2, 0.3, 0.5}, {0.2, 0.3, 0.5}},
      {"one pass of the loop", {1, 1.5, -2.1}, {0.25, 0.75, 0}},
      {"three passes", {2, -1, -1, 0.5}, {1, 0, 0, 0}},
      {"two equal negatives", {-1, -1}, {0.5, 0.5}},
      {"shift to a zero", {-0.5, 0, 0}, {0, 0.5, 0.5}},
  };
  for (const Case &c : cases) EXPECT_EQ(project(c.v), c.x) << c.what;
  // Dropped coordinates are zeros with the sign of the shifted value they replace.
  EXPECT_EQ(signs(project({1, 1.5, -2.1})), (std::vector<bool>{false, false, true}));
  EXPECT_EQ(signs(project({2, -1, -1, 0.5})), (std::vector<bool>{false, true, true, true}));
  EXPECT_EQ(signs(project({-0.5, 0, 0})), (std::vector<bool>{false, false, false}));
}

TEST(SimplexProjection, SingleKeptCoordinateIsExactlyOne) {
  // In double, -3.47 + (1 + 3.47) is 1 + 4.4e-16: out of range, and the loop
  // would end on its guard message.
  EXPECT_EQ(project({-3.47, -10}), (std::vector<double>{1, 0}));
  EXPECT_EQ(project({-10, 5, -3.47, -20}), (std::vector<double>{0, 1, 0, 0}));
  for (double v : {-3.47, 0.0, -0.0, 5.0, -1e10, 0.37, -123.456})
    EXPECT_EQ(project({v}), std::vector<double>{1}) << v;
}

TEST(SimplexProjection, NaNGivesNaNsWithoutMessage) {
  for (const std::vector<double> &v : {std::vector<double>{NAN, 1, 2}, {1, NAN, 0.5}, {NAN}}) {
    const std::vector<double> x = project(v);  // also checks that nothing is printed
    ASSERT_EQ(x.size(), v.size());
    for (double e : x) EXPECT_TRUE(std::isnan(e));
  }
}

TEST(SimplexProjection, RandomVectorsMatchTheSortedProjection) {
  std::mt19937 gen(7);
  std::normal_distribution<double> normal;
  int compared = 0;
  for (int trial = 0; trial < 300; ++trial) {
    const int n = 1 + trial % 100;
    const double scale = trial % 3 == 0 ? 0.1 : trial % 3 == 1 ? 1.0 : 20.0;
    std::vector<double> v(n);
    for (double &e : v) e = scale * normal(gen);
    const double m = *std::max_element(v.begin(), v.end());
    double a = 0;
    for (double e : v) a += std::fabs(e);
    if (m > 0 && a - m < 1e-5) continue;  // the vertex shortcut
    ++compared;
    const std::vector<double> x = project(v), ref = sortProjection(v);
    ASSERT_EQ(x.size(), ref.size());
    double sum = 0;
    for (int i = 0; i < n; ++i) {
      EXPECT_NEAR(x[i], ref[i], 1e-12 * std::max(1.0, scale)) << "n = " << n << ", entry " << i;
      EXPECT_GE(x[i], 0.0);
      sum += x[i];
    }
    EXPECT_NEAR(sum, 1.0, 1e-12) << "n = " << n;
  }
  EXPECT_GT(compared, 250);
}

TEST(SimplexProjection, GatewayReadsNAndTheFirstElements) {
  // Only the first n elements, in memory order, whatever the shape.
  EXPECT_EQ(project({0.2, 0.3, 0.5, 9}, 3), (std::vector<double>{0.2, 0.3, 0.5}));
  EXPECT_EQ(project({1, 2, 3}, 2.7), (std::vector<double>{0, 1}));
  EXPECT_EQ(project({1, 2, 3}, 100.9 - 98), (std::vector<double>{0, 1}));
  auto column = dense(2, 1, {-1, -1}), two = scalar(2);
  CallResult r = callProjection({column.get(), two.get()});
  ASSERT_TRUE(r.ok) << r.errorText;
  EXPECT_EQ(mxGetM(r.out(0)), 1u);
  EXPECT_EQ(values(r.out(0)), (std::vector<double>{0.5, 0.5}));
  auto matrix = dense(2, 2, {1, 1.5, -2.1, 7}), three = scalar(3);
  r = callProjection({matrix.get(), three.get()});
  ASSERT_TRUE(r.ok) << r.errorText;
  EXPECT_EQ(values(r.out(0)), (std::vector<double>{0.25, 0.75, 0}));
  // The output slot is filled even when no output is requested.
  r = callProjection({matrix.get(), three.get()}, 0);
  ASSERT_TRUE(r.ok) << r.errorText;
  ASSERT_NE(r.out(0), nullptr);
  EXPECT_EQ(r.leftArrays, 0);
}

TEST(SimplexProjection, UsageWhenInputsAreMissingOrEmpty) {
  auto v = dense(1, 3, {1, 2, 3}), n = scalar(3), empty = dense(0, 0, {});
  auto emptyInt = numeric(mxINT32_CLASS, 0, 1, {});
  const std::vector<std::vector<const mxArray *>> calls = {{},
                                                           {v.get()},
                                                           {empty.get(), n.get()},
                                                           {v.get(), empty.get()},
                                                           {nullptr, n.get()},
                                                           {emptyInt.get(), n.get()}};
  for (const auto &inputs : calls) {
    CallResult r = callProjection(inputs);
    // No output: the host reports the unassigned slot, the plug-in raised nothing.
    EXPECT_EQ(r.errorId, "mexhost:outputNotAssigned") << inputs.size();
    EXPECT_EQ(r.printed, kUsage);
    EXPECT_EQ(r.out(0), nullptr);
    EXPECT_EQ(r.allocations, 0);
    r = callProjection(inputs, 0);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.printed, kUsage);
  }
}

TEST(SimplexProjection, InputsOutsideTheContract) {
  auto v = [] { return dense(1, 3, {1, 2, 3}); };
  using gateway::exactly;
  using gateway::withId;
  const gateway::Refusal cases[] = {
      {"n = 0", args(v(), scalar(0)),
       exactly("simplex_projection:count",
               "The number of elements (input 2) must be a whole number from 1 to 100 after "
               "truncation toward zero; got 0.")},
      {"n = 0.9 truncates to 0", args(v(), scalar(0.9)), withId("simplex_projection:count")},
      {"negative n", args(v(), scalar(-2)), withId("simplex_projection:count")},
      {"NaN n", args(v(), scalar(NAN)), withId("simplex_projection:count")},
      {"n = 101", args(dense(1, 101, std::vector<double>(101, 1)), scalar(101)),
       withId("simplex_projection:count")},
      {"n beyond the vector", args(v(), scalar(4)),
       exactly("simplex_projection:count",
               "The vector (input 1) must hold at least 4 values, the number to project; got 3.")},
      {"int32 vector", args(numeric(mxINT32_CLASS, 1, 3, {1, 2, 3}), scalar(3)),
       exactly("simplex_projection:input",
               "The vector (input 1) must be a full real double array.")},
      {"single n", args(v(), numeric(mxSINGLE_CLASS, 1, 1, {3})),
       exactly("simplex_projection:input",
               "The number of elements (input 2) must be a full real double array.")},
      {"char vector", args(string("abc"), scalar(3)), withId("simplex_projection:input")},
      {"complex vector", args(complexDense(1, 3, {1, 2, 3}, {0, 1, 0}), scalar(3)),
       withId("simplex_projection:input")},
      {"sparse vector", args(sparse(3, 1, {0, 3}, {0, 1, 2}, {1, 2, 3}), scalar(3)),
       withId("simplex_projection:input")},
  };
  gateway::expectRefused("simplex_projection", cases);
  // The largest n.
  std::vector<double> hundred(100, 0.01);
  EXPECT_EQ(project(hundred, 100).size(), 100u);
}

TEST(SimplexProjection, FailedCreation) {
  auto v = dense(1, 3, {1, 1.5, -2.1}), n = scalar(3);
  CallResult r = callProjection({v.get(), n.get()}, 1, CallOptions{0});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.errorId, "simplex_projection:outOfMemory");
  EXPECT_EQ(r.leftArrays, 0);
  r = callProjection({v.get(), n.get()}, 1, CallOptions{1});
  EXPECT_TRUE(r.ok) << r.errorText;
  EXPECT_EQ(r.allocations, 1);
}

// The compensated evaluation of the shifted entries, which builds without a
// type wider than double use, against long double here.
TEST(SimplexProjection, CompensatedShiftWhereLongDoubleIsNotWider) {
  auto shiftOf = [](const std::vector<double> &v, double s, double n) {
    CallResult r = plugin("fit_probe")
                       .call(1, {string("compensatedShift").get(),
                                 dense(1, static_cast<mwSize>(v.size()), v).get(), scalar(s).get(),
                                 scalar(n).get()});
    EXPECT_TRUE(r.ok) << r.errorText;
    return values(r.out(0));
  };
  // A single kept coordinate: z + (1 - z) is exactly 1.
  std::mt19937 gen(3);
  std::uniform_real_distribution<double> u(-1e6, 1e6);
  std::vector<double> zs = {-3.47, -10, 0.37, -1e10, 123.456, -0.1, 0, -0.0};
  for (int k = 0; k < 200; ++k) zs.push_back(u(gen) / std::pow(10.0, k % 7));
  for (double z : zs) EXPECT_EQ(shiftOf({z}, z, 1), std::vector<double>{1}) << z;
  // Otherwise the once-rounded sum, as long double gives it here.
  int differ = 0;
  for (int k = 0; k < 500; ++k) {
    const int n = 1 + k % 100;
    const double s = u(gen) / std::pow(10.0, k % 5);
    std::vector<double> v(8);
    for (double &e : v) e = u(gen) / std::pow(10.0, k % 9);
    const std::vector<double> y = shiftOf(v, s, n);
    for (std::size_t i = 0; i < v.size(); ++i) {
      const double wide = static_cast<double>(v[i] + (1.0L - s) / n);
      if (y[i] != wide) ++differ;
      EXPECT_LE(std::fabs(y[i] - wide), std::fabs(wide) * 2.3e-16) << v[i] << " " << s << " " << n;
    }
  }
  EXPECT_LT(differ, 20);
  // Infinite sums as the wider type gives them.
  EXPECT_EQ(shiftOf({2}, INFINITY, 3), std::vector<double>{-INFINITY});
  EXPECT_TRUE(std::isnan(shiftOf({INFINITY}, INFINITY, 3)[0]));
}
