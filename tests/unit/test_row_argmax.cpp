// row_argmax through the own host: the worked cases (ties, NaN rows, no
// rows), random matrices with many ties against a literal first-maximum
// search, the shape and class of the result, the errors for inputs outside
// the contract, and every failed allocation.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "gateway_checks.h"

using namespace mexhost;

namespace {

CallResult callArgmax(const std::vector<const mxArray *> &inputs, int nlhs = 1,
                      const CallOptions &options = CallOptions()) {
  return plugin("row_argmax").call(nlhs, inputs, options);
}

// The indices of a successful call, after checking the int32 M x 1 shape.
std::vector<double> indicesOf(const CallResult &r, std::size_t M) {
  EXPECT_TRUE(r.ok) << r.errorText;
  if (!r.ok || r.out(0) == nullptr) return {};
  const mxArray *idx = r.out(0);
  EXPECT_EQ(mxGetClassID(idx), mxINT32_CLASS);
  EXPECT_FALSE(mxIsComplex(idx));
  EXPECT_EQ(mxGetNumberOfDimensions(idx), 2);
  EXPECT_EQ(mxGetM(idx), M);
  EXPECT_EQ(mxGetN(idx), 1u);
  EXPECT_EQ(r.leftBlocks, 0);
  EXPECT_EQ(r.leftArrays, 0);
  return values(idx);
}

// Row by row, the first column holding a value that no earlier one
// compares below: the strict comparison written out.
std::vector<double> firstMaximum(int M, int N, const std::vector<double> &X) {
  std::vector<double> idx(M);
  for (int i = 0; i < M; ++i) {
    double best = X[i];
    idx[i] = 1;
    for (int c = 1; c < N; ++c)
      if (X[i + c * M] > best) {
        best = X[i + c * M];
        idx[i] = c + 1;
      }
  }
  return idx;
}

}  // namespace

TEST(RowArgmax, WorkedCases) {
  struct Case {
    const char *what;
    int M, N;
    std::vector<double> X;  // column-major
    std::vector<double> expected;
  };
  const double inf = INFINITY;
  const Case cases[] = {
      {"tie goes to the lowest column", 2, 3, {1, 5, 3, 5, 2, 0}, {2, 1}},
      {"one column", 3, 1, {-1, NAN, 7}, {1, 1, 1}},
      {"leading NaN stays", 1, 3, {NAN, 7, 9}, {1}},
      {"NaN never replaces", 1, 3, {4, NAN, 9}, {3}},
      {"all NaN", 1, 3, {NAN, NAN, NAN}, {1}},
      {"tie of the maximum later on", 1, 4, {1, 5, 2, 5}, {2}},
      {"infinities", 2, 3, {-inf, -inf, -inf, 0, inf, 0}, {3, 2}},
      {"negative zero equals zero", 1, 2, {0.0, -0.0}, {1}},
      {"no rows", 0, 3, {}, {}},
      {"no rows and 2^31 - 2 columns", 0, 2147483646, {}, {}},
  };
  for (const Case &c : cases) {
    auto X = dense(c.M, c.N, c.X);
    EXPECT_EQ(indicesOf(callArgmax({X.get()}), c.M), c.expected) << c.what;
  }
}

TEST(RowArgmax, RandomMatricesWithTies) {
  std::mt19937 gen(11);
  // Few distinct values, so most rows have ties; some NaN among them.
  std::uniform_int_distribution<int> level(0, 4);
  std::bernoulli_distribution nan(0.05);
  for (int M : {1, 2, 7, 64, 301})
    for (int N : {1, 2, 3, 8, 21}) {
      std::vector<double> X(static_cast<std::size_t>(M) * N);
      for (double &x : X) x = nan(gen) ? NAN : level(gen);
      auto a = dense(M, N, X);
      EXPECT_EQ(indicesOf(callArgmax({a.get()}), M), firstMaximum(M, N, X)) << M << " x " << N;
    }
}

TEST(RowArgmax, TrailingDimensionsCountAsColumns) {
  // 2 x 2 x 2: the host's N is 4.
  auto X = denseND({2, 2, 2}, {0, 1, 1, 0, 3, 0, 0, 4});
  EXPECT_EQ(indicesOf(callArgmax({X.get()}), 2), (std::vector<double>{3, 4}));
}

TEST(RowArgmax, OutputIsSetWithoutRequestedOutputs) {
  auto X = dense(1, 2, {1, 2});
  CallResult r = callArgmax({X.get()}, 0);
  EXPECT_EQ(indicesOf(r, 1), std::vector<double>{2});
}

TEST(RowArgmax, InputsOutsideTheContract) {
  auto single = numeric(mxSINGLE_CLASS, 2, 2, {1, 2, 3, 4});
  auto ints = numeric(mxINT32_CLASS, 2, 2, {1, 2, 3, 4});
  auto cplx = complexDense(1, 2, {1, 2}, {0, 1});
  auto sp = sparse(2, 2, {0, 1, 1}, {0}, {1.0});
  auto text = string("ab");
  auto noColumns = dense(3, 0, {}), empty = dense(0, 0, {});
  using gateway::withId;
  const gateway::Refusal cases[] = {
      {"no input", {}, withId("row_argmax:nargin")},
      {"null X", {nullptr}, withId("row_argmax:input")},
      {"single X", {single.get()}, withId("row_argmax:input")},
      {"int32 X", {ints.get()}, withId("row_argmax:input")},
      {"complex X", {cplx.get()}, withId("row_argmax:input")},
      {"sparse X", {sp.get()}, withId("row_argmax:input")},
      {"char X", {text.get()}, withId("row_argmax:input")},
      {"3 x 0", {noColumns.get()}, withId("row_argmax:noColumns")},
      {"0 x 0", {empty.get()}, withId("row_argmax:noColumns")},
  };
  gateway::expectRefused("row_argmax", cases);
}

TEST(RowArgmax, EveryFailedAllocationEndsWithAnError) {
  for (int M : {0, 3}) {
    auto X = dense(M, 2, std::vector<double>(2 * M, 1.0));
    for (long k = 0;; ++k) {
      ASSERT_LT(k, 10);
      CallResult r = callArgmax({X.get()}, 1, CallOptions{k});
      EXPECT_FALSE(r.exceptionEscaped);
      EXPECT_EQ(r.leftBlocks, 0) << "allocation " << k;
      EXPECT_EQ(r.leftArrays, 0) << "allocation " << k;
      if (r.ok) {
        // The running maximum (when there are rows) and the result.
        EXPECT_EQ(r.allocations, M > 0 ? 2 : 1);
        EXPECT_EQ(values(r.out(0)), std::vector<double>(M, 1.0));
        break;
      }
      EXPECT_EQ(r.errorId, "row_argmax:outOfMemory") << r.errorText;
    }
  }
}
