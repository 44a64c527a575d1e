// lower_sym_product through the own host: random symmetric matrices against
// the dense product, x in other shapes and longer than n, the block form
// against the vector calls on its columns and the shapes that take it, the
// empty and diagonal cases, the illegal-call messages of the checked reads in
// their order, the refused inputs that would make the product read outside
// an array, and a failed creation.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "block_form.h"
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

TEST(LowerSymProduct, BlockFormGivesEachColumnTheBitsOfTheVectorCall) {
  std::mt19937 gen(22);
  // Columns of up to 40 entries, taken eight at a time and then one by one.
  for (int n : {2, 9, 40}) {
    const reference::Dense w =
        reference::randomSymmetric(n, 0.6, gen, n > 2 ? std::vector<int>{1} : std::vector<int>{});
    for (const bool both : {false, true}) {
      // Both triangles stored: the entries above the diagonal, applied both
      // ways, must still give the vector call's bits.
      const ArrayPtr L = reference::toSparse(both ? w : reference::triangle(w, true));
      const block_form::Inputs inputs = [&L](const mxArray *x) {
        return std::vector<const mxArray *>{x, L.get()};
      };
      for (std::size_t b : {2, 3, 5, 17}) {
        const std::size_t rows = static_cast<std::size_t>(n);
        const std::vector<double> X = reference::randomVector(rows * b, gen);
        const std::string what = "n = " + std::to_string(n) + ", b = " + std::to_string(b) +
                                 (both ? ", both triangles" : "");
        const std::vector<double> want =
            block_form::vectorCalls("lower_sym_product", rows, b, X, inputs);
        block_form::expectBlockBits("lower_sym_product", rows, b, X, inputs, want, what);
        if (both || want.empty()) continue;
        for (std::size_t j = 0; j < b; ++j) {
          const std::vector<double> dense = reference::multiply(
              w, std::vector<double>(X.begin() + static_cast<std::ptrdiff_t>(j * rows),
                                     X.begin() + static_cast<std::ptrdiff_t>((j + 1) * rows)));
          for (std::size_t i = 0; i < rows; ++i)
            EXPECT_NEAR(want[i + j * rows], dense[i], 1e-12) << what << ", column " << j;
        }
      }
    }
  }
}

// x of n rows and more than one column is a block; every other shape is one
// vector, read flat, and fewer than n values are refused as before.
TEST(LowerSymProduct, ShapesOfTheBlockForm) {
  // W = [2 1 0; 1 3 4; 0 4 5]: W*(1, 2, 3)' = (4, 19, 23)', W*(4, 5, 6)' = (13, 43, 50)'.
  auto W = [] { return sparse(3, 3, {0, 2, 4, 5}, {0, 1, 1, 2, 2}, {2, 1, 3, 4, 5}); };
  const std::vector<double> counting = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  auto first = [&counting](std::size_t count) {
    return std::vector<double>(counting.begin(),
                               counting.begin() + static_cast<std::ptrdiff_t>(count));
  };
  struct Case {
    const char *what;
    ArrayPtr x, W;
    mwSize rows, cols;
    std::vector<double> want;
  };
  Case cases[] = {
      {"3 x 2", dense(3, 2, first(6)), W(), 3, 2, {4, 19, 23, 13, 43, 50}},
      {"3 x 1", dense(3, 1, first(3)), W(), 3, 1, {4, 19, 23}},
      {"1 x 3", dense(1, 3, first(3)), W(), 3, 1, {4, 19, 23}},
      {"2 x 5", dense(2, 5, first(10)), W(), 3, 1, {4, 19, 23}},
      {"4 x 2", dense(4, 2, first(8)), W(), 3, 1, {4, 19, 23}},
      {"3 x 2 x 2", denseND({3, 2, 2}, first(12)), W(), 3, 1, {4, 19, 23}},
      {"1 x 4, n = 1", dense(1, 4, first(4)), sparse(1, 1, {0, 1}, {0}, {2}), 1, 1, {2}},
      {"0 x 3, n = 0", dense(0, 3, {}), sparse(0, 0, {0}, {}, {}), 0, 1, {}},
  };
  for (Case &c : cases) {
    const CallResult r =
        gateway::call("lower_sym_product", 1, args(std::move(c.x), std::move(c.W)));
    ASSERT_TRUE(r.ok) << c.what << ": " << r.errorText;
    EXPECT_EQ(mxGetM(r.out(0)), c.rows) << c.what;
    EXPECT_EQ(mxGetN(r.out(0)), c.cols) << c.what;
    EXPECT_EQ(values(r.out(0)), c.want) << c.what;
  }
  using gateway::exactly;
  const gateway::Refusal refused[] = {
      {"3 x 0", args(dense(3, 0, {}), W()),
       exactly("lower_sym_product:size",
               "x (input 1) must hold at least 3 values, as many as W (input 2) has rows; got 0.")},
      {"2 x 1", args(dense(2, 1, {1, 2}), W()),
       exactly("lower_sym_product:size",
               "x (input 1) must hold at least 3 values, as many as W (input 2) has rows; got 2.")},
  };
  gateway::expectRefused("lower_sym_product", refused);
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
      {"one input", args(x()),
       gateway::exactly("lower_sym_product:nargin",
                        "lower_sym_product needs two inputs, the vector x and the lower triangle W "
                        "of a symmetric sparse matrix; got 1.")},
      {"null x", args(nullptr, W()), xNull},
      {"int32 x", args(numeric(mxINT32_CLASS, 2, 1, {1, 2}), W()), xClass},
      {"single x before a full W",
       args(numeric(mxSINGLE_CLASS, 2, 1, {1, 2}), dense(2, 2, {1, 0, 0, 1})), xClass},
      {"null W", args(x(), nullptr), wNull},
      {"int32 W", args(x(), numeric(mxINT32_CLASS, 2, 2, {1, 0, 0, 1})), wClass},
      {"full W", args(x(), dense(2, 2, {1, 0, 0, 1})), wFull},
      {"sparse x", args(sparse(2, 1, {0, 1}, {0}, {1}), W()),
       gateway::exactly("lower_sym_product:input", "x (input 1) must be a full double array.")},
      {"x shorter than n", args(column({1}), W()), withId("lower_sym_product:size")},
      {"more rows than columns", args(column({1, 2, 3}), sparse(3, 2, {0, 1, 1}, {2}, {1})),
       gateway::exactly("lower_sym_product:size",
                        "W (input 2), the lower triangle of a symmetric matrix, must be n x n; got "
                        "3 rows and only 2 columns.")},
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
