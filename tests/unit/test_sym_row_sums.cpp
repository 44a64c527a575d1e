// sym_row_sums through the own host: the sparse path against dense row sums
// of the symmetric matrix (its lower triangle and the whole matrix alike),
// the entries it skips, the full path through the host's sum, the checked
// wrappers' messages, the refused shapes and the out-of-memory exits.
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

const char *const kSource = "operators/sym_row_sums.cpp";

CallResult rowSums(const std::vector<ArrayPtr> &inputs, const CallOptions &o = CallOptions()) {
  return gateway::call("sym_row_sums", 1, inputs, o);
}

void expectSums(const CallResult &r, const std::vector<double> &want, const std::string &what) {
  gateway::expectColumn(r, want, 1e-12, what);
}

}  // namespace

TEST(SymRowSums, SparseMatchesTheSymmetricRowSums) {
  std::mt19937 gen(41);
  for (int n : {1, 5, 17}) {
    reference::Dense w =
        reference::randomSymmetric(n, 0.4, gen, n > 2 ? std::vector<int>{2} : std::vector<int>{});
    w.at(0, 0) = 0.0;
    const std::vector<double> sums = reference::multiply(w, std::vector<double>(n, 1.0));
    const std::string what = "n = " + std::to_string(n);
    expectSums(rowSums(args(reference::toSparse(reference::triangle(w, true)))), sums,
               what + ", lower triangle");
    expectSums(rowSums(args(reference::toSparse(w))), sums, what + ", whole matrix");
  }
}

TEST(SymRowSums, SparseEdgeCases) {
  expectSums(rowSums(args(sparse(0, 0, {0}, {}, {}))), {}, "0 x 0");
  expectSums(rowSums(args(sparse(3, 3, {0, 0, 1, 3}, {0, 0, 1}, {5, 6, 7}))), {0, 0, 0},
             "entries above the diagonal only");
  expectSums(rowSums(args(sparse(3, 3, {0, 1, 1, 2}, {0, 2}, {4, -2}))), {4, 0, -2},
             "diagonal only");
  // Imaginary parts are not read; fewer rows than columns walk the first n.
  expectSums(rowSums(args(sparse(2, 2, {0, 2, 3}, {0, 1, 1}, {1, 2, 3}, {9, 9, 9}))), {3, 5},
             "complex");
  expectSums(rowSums(args(sparse(2, 3, {0, 2, 3, 4}, {0, 1, 1, 0}, {1, 2, 3, 8}))), {3, 5},
             "2 x 3");
}

TEST(SymRowSums, FullInputGoesToTheHostSum) {
  expectSums(rowSums(args(dense(3, 2, {1, 2, 3, 10, 20, 30}))), {11, 22, 33}, "3 x 2");
  CallResult r = rowSums(args(complexDense(2, 2, {1, 2, 3, 4}, {1, 0, 0, 1})));
  expectSums(r, {4, 6}, "complex");
  EXPECT_EQ(imagValues(r.out(0)), (std::vector<double>{1, 1}));
  // What the host's sum refuses ends the call with the host's error, and
  // the dimension argument made for it goes too.
  r = rowSums(args(structure(fields("a", scalar(1)))));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.errorId, "mexhost:callMATLAB");
  EXPECT_EQ(r.leftArrays, 0);
}

TEST(SymRowSums, Errors) {
  const gateway::Refusal cases[] = {
      {"no input", args(),
       gateway::exactly("sym_row_sums:nargin",
                        "sym_row_sums needs one input, the symmetric matrix W; got 0.")},
      {"null W", args(nullptr),
       gateway::illegalCall("mxIsSparse", kSource, "Invalid NULL input (input #1)", 1)},
      {"more rows than columns", args(sparse(3, 2, {0, 1, 2}, {0, 2}, {1, 1})),
       gateway::exactly("sym_row_sums:size",
                        "A sparse W (input 1) must be n x n; got 3 rows and only 2 columns.")},
  };
  gateway::expectRefused("sym_row_sums", cases);
}

TEST(SymRowSums, OutOfMemory) {
  auto W = args(sparse(2, 2, {0, 2, 3}, {0, 1, 1}, {1, 2, 3}));
  CallResult r = rowSums(W, CallOptions{0});
  EXPECT_EQ(r.errorId, "sym_row_sums:outOfMemory");
  expectSums(rowSums(W, CallOptions{1}), {3, 5}, "sparse");
  auto F = args(dense(1, 2, {1, 2}));
  r = rowSums(F, CallOptions{0});
  EXPECT_EQ(r.errorId, "sym_row_sums:outOfMemory");
  r = rowSums(F, CallOptions{1});
  EXPECT_EQ(r.errorId, "MATLAB:nomem");
  r = rowSums(F, CallOptions{2});
  expectSums(r, {3}, "full");
  EXPECT_EQ(r.allocations, 2);
}
