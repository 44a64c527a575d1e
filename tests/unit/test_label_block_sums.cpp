// label_block_sums through the own host: the worked cases, random labels
// against the indicator product summed in the same order (bit for bit), the
// errors for labels and matrices outside the contract, which must end the
// call before anything is written, and every failed allocation.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "gateway_checks.h"

using namespace mexhost;

namespace {

CallResult callSums(const std::vector<const mxArray *> &inputs,
                    const CallOptions &options = CallOptions()) {
  return plugin("label_block_sums").call(1, inputs, options);
}

CallResult sums(const std::vector<double> &labels, int M, int N, const std::vector<double> &X) {
  auto l = int32Column(labels);
  auto x = dense(M, N, X);
  return callSums({l.get(), x.get()});
}

// S of a successful call, after checking that it is a real double N x N.
std::vector<double> sumsOf(const CallResult &r, std::size_t N) {
  EXPECT_TRUE(r.ok) << r.errorText;
  if (!r.ok) return {};
  EXPECT_EQ(mxGetClassID(r.out(0)), mxDOUBLE_CLASS);
  EXPECT_FALSE(mxIsComplex(r.out(0)));
  EXPECT_EQ(mxGetM(r.out(0)), N);
  EXPECT_EQ(mxGetN(r.out(0)), N);
  EXPECT_EQ(r.leftArrays, 0);
  return values(r.out(0));
}

// Z' X with Z(k, l) = 1 where row k has label l, every product written out:
// adding the zero terms too leaves each sum as the rows labelled l give it.
std::vector<double> indicatorProduct(const std::vector<double> &labels, int M, int N,
                                     const std::vector<double> &X) {
  std::vector<double> S(static_cast<std::size_t>(N) * N, 0.0);
  for (int j = 0; j < N; ++j)
    for (int l = 1; l <= N; ++l)
      for (int k = 0; k < M; ++k)
        if (labels[k] == l) S[(l - 1) + j * N] += X[k + j * M];
  return S;
}

}  // namespace

TEST(LabelBlockSums, WorkedCases) {
  struct Case {
    const char *what;
    std::vector<double> labels;
    int M, N;
    std::vector<double> X, expected;  // column-major
  };
  const Case cases[] = {
      {"two labels", {1, 2, 1}, 3, 2, {1, 3, 5, 2, 4, 6}, {6, 3, 8, 4}},
      {"all rows labelled 1: column sums in row 1",
       {1, 1, 1},
       3,
       2,
       {1, 3, 5, 2, 4, 6},
       {9, 0, 12, 0}},
      {"a label no row carries stays 0",
       {3, 3},
       2,
       3,
       {1, 2, 3, 4, 5, 6},
       {0, 0, 3, 0, 0, 7, 0, 0, 11}},
      {"labels beyond the rows are ignored", {2, 1, 7, -4}, 2, 2, {1, 2, 3, 4}, {2, 1, 4, 3}},
      {"no rows", {}, 0, 3, {}, std::vector<double>(9, 0.0)},
      {"no columns and no rows", {}, 0, 0, {}, {}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(sumsOf(sums(c.labels, c.M, c.N, c.X), c.N), c.expected) << c.what;

  // A label row vector serves as well as a column.
  auto l = numeric(mxINT32_CLASS, 1, 3, {1, 2, 1});
  auto x = dense(3, 2, {1, 3, 5, 2, 4, 6});
  EXPECT_EQ(sumsOf(callSums({l.get(), x.get()}), 2), (std::vector<double>{6, 3, 8, 4}));
}

TEST(LabelBlockSums, RandomLabelsMatchTheIndicatorProduct) {
  std::mt19937 gen(5);
  std::normal_distribution<double> value;
  for (int M : {1, 5, 40, 257})
    for (int N : {1, 2, 6, 20}) {
      std::uniform_int_distribution<int> label(1, N);
      std::vector<double> labels(M), X(static_cast<std::size_t>(M) * N);
      for (double &l : labels) l = label(gen);
      for (double &x : X) x = value(gen);
      EXPECT_EQ(sumsOf(sums(labels, M, N, X), N), indicatorProduct(labels, M, N, X))
          << M << " x " << N;
    }
}

TEST(LabelBlockSums, InputsOutsideTheContract) {
  auto x = dense(3, 2, {1, 3, 5, 2, 4, 6});
  auto good = int32Column({1, 2, 1});
  auto doubleLabels = column({1, 2, 1});
  auto uintLabels = uint32Column({1, 2, 1});
  auto twoLabels = int32Column({1, 2});
  auto zero = int32Column({1, 0, 1}), above = int32Column({1, 3, 1});
  auto negative = int32Column({-1, 1, 1}), lowest = int32Column({1, 1, -2147483648.0});
  auto highest = int32Column({2147483647.0, 1, 1});
  auto singleX = numeric(mxSINGLE_CLASS, 3, 2, {1, 3, 5, 2, 4, 6});
  auto complexX = complexDense(3, 1, {1, 2, 3}, {0, 0, 1});
  auto sparseX = sparse(3, 2, {0, 1, 1}, {0}, {1.0});
  auto intX = numeric(mxINT32_CLASS, 3, 2, {1, 3, 5, 2, 4, 6});
  // 46341^2 elements do not fit the own host's 32-bit sizes.
  auto wide = dense(0, 46341, {});
  auto none = int32Column({});
  using gateway::exactly;
  using gateway::withId;
  const gateway::Refusal cases[] = {
      {"no input", {}, withId("label_block_sums:nargin")},
      {"one input", {good.get()}, withId("label_block_sums:nargin")},
      {"null labels", {nullptr, x.get()}, withId("label_block_sums:labels")},
      {"double labels", {doubleLabels.get(), x.get()}, withId("label_block_sums:labels")},
      {"uint32 labels", {uintLabels.get(), x.get()}, withId("label_block_sums:labels")},
      {"null X", {good.get(), nullptr}, withId("label_block_sums:input")},
      {"single X",
       {good.get(), singleX.get()},
       exactly("label_block_sums:input", "X (input 2) must be a full real double array.")},
      {"int32 X", {good.get(), intX.get()}, withId("label_block_sums:input")},
      {"complex X", {good.get(), complexX.get()}, withId("label_block_sums:input")},
      {"sparse X", {good.get(), sparseX.get()}, withId("label_block_sums:input")},
      {"fewer labels than rows",
       {twoLabels.get(), x.get()},
       exactly("label_block_sums:labelCount",
               "The labels (input 1) must hold at least 3 values, one for each row of X (input "
               "2); got 2.")},
      {"label 0", {zero.get(), x.get()}, withId("label_block_sums:labelRange")},
      // The message names the offending label, its position and the range.
      {"label N + 1",
       {above.get(), x.get()},
       exactly("label_block_sums:labelRange",
               "Label 2 (input 1) is 3; labels must lie in 1 to 2, the number of columns of X.")},
      {"negative label", {negative.get(), x.get()}, withId("label_block_sums:labelRange")},
      {"lowest int32 label", {lowest.get(), x.get()}, withId("label_block_sums:labelRange")},
      {"highest int32 label", {highest.get(), x.get()}, withId("label_block_sums:labelRange")},
      {"N^2 beyond the host's sizes",
       {none.get(), wide.get()},
       withId("label_block_sums:tooLarge")},
  };
  gateway::expectRefused("label_block_sums", cases);
}

TEST(LabelBlockSums, FailedCreation) {
  auto l = int32Column({1, 2, 1});
  auto x = dense(3, 2, {1, 3, 5, 2, 4, 6});
  CallResult r = callSums({l.get(), x.get()}, CallOptions{0});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.errorId, "label_block_sums:outOfMemory");
  EXPECT_EQ(r.leftArrays, 0);
  r = callSums({l.get(), x.get()}, CallOptions{1});
  EXPECT_EQ(sumsOf(r, 2), (std::vector<double>{6, 3, 8, 4}));
  EXPECT_EQ(r.allocations, 1);
}
