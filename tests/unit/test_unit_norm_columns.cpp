// unit_norm_columns through the own host: in place and into a new output,
// the worked example, zero and infinite columns, empty and N-d inputs, the
// refused inputs and a failed creation.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "gateway_checks.h"
#include "sparse_reference.h"

using namespace mexhost;
using gateway::args;

namespace {

// Unlike the direct plugin calls below, this takes owning pointers, so a test can hand over arrays
// built in the argument list and need not name them.
CallResult normalise(int nlhs, const std::vector<ArrayPtr> &inputs,
                     const CallOptions &o = CallOptions()) {
  return gateway::call("unit_norm_columns", nlhs, inputs, o);
}

// Every column times the reciprocal of its length, as a plain loop.
std::vector<double> unitColumns(std::vector<double> x, std::size_t m) {
  // m > 0 has to be tested first, or a 0 x 3 input would divide by zero. Dividing the element
  // count by m also folds further dimensions into columns: 2 x 2 x 2 gives 8 / 2 = 4.
  for (std::size_t c = 0; m > 0 && c < x.size() / m; ++c) {
    double s = 0;
    for (std::size_t i = 0; i < m; ++i) s += x[c * m + i] * x[c * m + i];
    // A zero column gives 1 / 0 = Inf and 0 * Inf = NaN. An infinite entry gives 1 / Inf = 0, so
    // finite entries become 0 and the infinite one NaN.
    for (std::size_t i = 0; i < m; ++i) x[c * m + i] *= 1.0 / std::sqrt(s);
  }
  return x;
}

// NaN equals nothing, itself included, and the difference of two infinities is NaN, so both need
// their own branch before the tolerance check. The sign of a zero is not told apart.
void expectValues(const std::vector<double> &got, const std::vector<double> &want,
                  const std::string &what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < want.size(); ++i) {
    if (std::isnan(want[i])) {
      EXPECT_TRUE(std::isnan(got[i])) << what << ", entry " << i;
    } else if (std::isinf(want[i])) {
      EXPECT_EQ(got[i], want[i]) << what << ", entry " << i;
    } else {
      EXPECT_NEAR(got[i], want[i], 1e-15) << what << ", entry " << i;
    }
  }
}

}  // namespace

TEST(UnitNormColumns, InPlaceAndWithAnOutput) {
  std::mt19937 gen(61);
  const double inf = INFINITY;
  struct Case {
    const char *what;
    std::vector<mwSize> dims;
    std::vector<double> x, want;
  };
  const std::vector<double> random = reference::randomVector(7 * 4, gen);
  // In the 2 x 2 x 2 case the four columns have lengths 5, 2, 13 and 1, which gives the fractions
  // listed.
  const Case cases[] = {
      {"[3; 4]", {2, 1}, {3, 4}, {0.6, 0.8}},
      {"random 7 x 4", {7, 4}, random, unitColumns(random, 7)},
      {"a zero column", {2, 2}, {0, 0, 3, 4}, {NAN, NAN, 0.6, 0.8}},
      {"an infinite entry", {3, 1}, {1, inf, -2}, {0, NAN, -0}},
      {"2 x 2 x 2",
       {2, 2, 2},
       {3, 4, 0, 2, 5, 12, 1, 0},
       {0.6, 0.8, 0, 1, 5.0 / 13, 12.0 / 13, 1, 0}},
      {"0 x 3", {0, 3}, {}, {}},
      {"3 x 0", {3, 0}, {}, {}},
  };
  for (const Case &c : cases) {
    // X serves the two later calls, while the first gets an array of its own. The in-place call
    // must come last because it destroys the values that the input-kept check compares.
    ArrayPtr X = denseND(c.dims, c.x);
    CallResult r = normalise(1, args(denseND(c.dims, c.x)));
    ASSERT_TRUE(r.ok) << c.what << ": " << r.errorText;
    EXPECT_EQ(mxGetM(r.out(0)), static_cast<std::size_t>(c.dims[0])) << c.what;
    // The output has two dimensions whatever the input had, so 2 x 2 x 2 comes back as 2 x 4.
    EXPECT_EQ(mxGetNumberOfDimensions(r.out(0)), 2) << c.what;
    EXPECT_EQ(mxGetNumberOfElements(r.out(0)), c.x.size()) << c.what;
    expectValues(values(r.out(0)), c.want, std::string(c.what) + ", output");

    // With an output the input is left alone; without one it is overwritten.
    r = plugin("unit_norm_columns").call(1, {X.get()});
    ASSERT_TRUE(r.ok);
    expectValues(values(X.get()), c.x, std::string(c.what) + ", input kept");
    r = plugin("unit_norm_columns").call(0, {X.get()});
    ASSERT_TRUE(r.ok) << c.what << ": " << r.errorText;
    EXPECT_EQ(r.allocations, 0) << c.what;
    EXPECT_EQ(r.out(0), nullptr) << c.what;
    expectValues(values(X.get()), c.want, std::string(c.what) + ", in place");
  }
}

TEST(UnitNormColumns, Errors) {
  using gateway::exactly;
  using gateway::withId;
  const gateway::Refusal cases[] = {
      {"no input", args(),
       exactly("unit_norm_columns:nargin",
               "unit_norm_columns needs one input, the matrix X; got 0.")},
      {"null", args(nullptr),
       exactly("unit_norm_columns:input", "X (input 1) must be a full double array.")},
      {"int8", args(numeric(mxINT8_CLASS, 2, 2, {1, 2, 3, 4})), withId("unit_norm_columns:input")},
      {"single", args(numeric(mxSINGLE_CLASS, 2, 1, {3, 4})), withId("unit_norm_columns:input")},
      {"sparse", args(sparse(2, 1, {0, 1}, {0}, {3})), withId("unit_norm_columns:input")},
      {"char", args(string("ab")), withId("unit_norm_columns:input")},
  };
  // The same refusals must hold in place and with an output.
  gateway::expectRefused("unit_norm_columns", cases, 0);
  gateway::expectRefused("unit_norm_columns", cases, 1);
  // An output has to be requested here: in place the plug-in creates nothing, so there would be no
  // creation to fail.
  CallResult r = normalise(1, args(dense(2, 1, {3, 4})), CallOptions{0});
  EXPECT_EQ(r.errorId, "unit_norm_columns:outOfMemory");
}
