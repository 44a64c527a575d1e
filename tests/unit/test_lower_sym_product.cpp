// lower_sym_product through the own host: random symmetric matrices against
// the dense product, x in other shapes and longer than n, the empty and
// diagonal cases, the illegal-call messages of the checked reads in their
// order, the refused inputs that would make the product read outside an
// array, and a failed creation.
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

const char *const kSource = "operators/lower_sym_product.cpp";

CallResult product(const std::vector<ArrayPtr> &inputs, const CallOptions &o = CallOptions()) {
  return gateway::call("lower_sym_product", 1, inputs, o);
}

void expectProduct(const CallResult &r, const std::vector<double> &want, const std::string &what) {
  gateway::expectColumn(r, want, 1e-12, what);
}

}  // namespace

TEST(LowerSymProduct, MatchesTheDenseSymmetricProduct) {
  std::mt19937 gen(21);
  for (int n : {1, 2, 9, 30}) {
    reference::Dense w =
        reference::randomSymmetric(n, 0.4, gen, n > 2 ? std::vector<int>{1} : std::vector<int>{});
    w.at(0, 0) = 0.0;  // no stored diagonal in the first column
    const std::vector<double> x = reference::randomVector(static_cast<std::size_t>(n), gen);
    const std::vector<double> want = reference::multiply(w, x);
    const std::string what = "n = " + std::to_string(n);
    auto lower = [&] { return reference::toSparse(reference::triangle(w, true)); };
    CallResult r = product(args(column(x), lower()));
    expectProduct(r, want, what);
    EXPECT_FALSE(mxIsComplex(r.out(0))) << what;
    expectProduct(product(args(dense(1, n, x), lower())), want, what + ", x a row");
    std::vector<double> longer = x;
    longer.insert(longer.end(), {5.0, -7.0});
    expectProduct(product(args(column(longer), lower())), want, what + ", x longer than n");
    // Imaginary parts are not read, and inputs beyond the second are ignored.
    expectProduct(product(args(complexDense(n, 1, x, x), lower(), scalar(1))), want,
                  what + ", complex x and a third input");
  }
}

TEST(LowerSymProduct, EmptyAndDiagonalMatrices) {
  expectProduct(product(args(dense(0, 0, {}), sparse(0, 0, {0}, {}, {}))), {}, "0 x 0");
  expectProduct(product(args(column({1, 2, 3}), sparse(3, 3, {0, 0, 0, 0}, {}, {}))), {0, 0, 0},
                "no entries");
  expectProduct(product(args(column({1, 2, 3}), sparse(3, 3, {0, 1, 1, 2}, {0, 2}, {4, -2}))),
                {4, 0, -6}, "diagonal only");
  // Fewer rows than columns: the product of the leading square block.
  expectProduct(product(args(column({1, 2}), sparse(2, 3, {0, 2, 3, 3}, {0, 1, 1}, {1, 2, 3}))),
                {5, 8}, "2 x 3");
}

TEST(LowerSymProduct, ChecksInTheOrderOfTheReads) {
  auto W = [] { return sparse(2, 2, {0, 2, 3}, {0, 1, 1}, {1, 2, 3}); };
  auto x = [] { return column({1, 2}); };
  // The reads in their order: x's values (site 1), W's values (2) and row
  // indices (3).
  auto illegal = [](const char *call, const char *problem, int site) {
    return gateway::illegalCall(call, kSource, problem, site);
  };
  const gateway::Error xNull = illegal("mxGetPr", "Invalid NULL input", 1);
  const gateway::Error xClass = illegal("mxGetPr", "input array is not a double (input #1)", 1);
  const gateway::Error wNull = illegal("mxGetPr", "Invalid NULL input", 2);
  const gateway::Error wClass = illegal("mxGetPr", "input array is not a double (input #1)", 2);
  const gateway::Error wFull = illegal("mxGetIr", "Invalid non-sparse input (input #1)", 3);
  using gateway::withId;
  const gateway::Refusal cases[] = {
      {"no input", args(), withId("lower_sym_product:nargin")},
      {"one input", args(x()), withId("lower_sym_product:nargin")},
      {"null x", args(nullptr, W()), xNull},
      {"int32 x", args(numeric(mxINT32_CLASS, 2, 1, {1, 2}), W()), xClass},
      {"single x before a full W",
       args(numeric(mxSINGLE_CLASS, 2, 1, {1, 2}), dense(2, 2, {1, 0, 0, 1})), xClass},
      {"null W", args(x(), nullptr), wNull},
      {"int32 W", args(x(), numeric(mxINT32_CLASS, 2, 2, {1, 0, 0, 1})), wClass},
      {"full W", args(x(), dense(2, 2, {1, 0, 0, 1})), wFull},
      {"sparse x", args(sparse(2, 1, {0, 1}, {0}, {1}), W()), withId("lower_sym_product:input")},
      {"x shorter than n", args(column({1}), W()), withId("lower_sym_product:size")},
      {"more rows than columns", args(column({1, 2, 3}), sparse(3, 2, {0, 1, 1}, {2}, {1})),
       withId("lower_sym_product:size")},
  };
  gateway::expectRefused("lower_sym_product", cases);
}

TEST(LowerSymProduct, FailedCreation) {
  auto inputs = args(column({1, 2}), sparse(2, 2, {0, 2, 3}, {0, 1, 1}, {1, 2, 3}));
  CallResult r = product(inputs, CallOptions{0});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.errorId, "lower_sym_product:outOfMemory");
  r = product(inputs, CallOptions{1});
  EXPECT_TRUE(r.ok) << r.errorText;
  EXPECT_EQ(r.allocations, 1);
}
