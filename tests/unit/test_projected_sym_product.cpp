// projected_sym_product through the own host: P*W*P*x against the projector
// formed from the Gram matrix A'*A solved directly, the special cases (no
// constraints, x in the span of A, orthonormal A, W the identity), the block
// form against the vector calls on its columns and the shapes that take it
// (an identity W, whose product the block form skips, among them),
// every refused input, and an out-of-memory failure at each of the call's
// allocations, none of which may leave anything behind. Single x and Y:
// near the double computation on the same values, with the bits that do
// not depend on the precision (a single x into a double Y, the block form
// against the vector calls, into Y and in place against the result
// returned).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "block_form.h"
#include "gateway_checks.h"
#include "sparse_reference.h"

using namespace mexhost;
using gateway::args;
using reference::Dense;

namespace {

CallResult projected(const std::vector<ArrayPtr> &inputs, const CallOptions &o = CallOptions()) {
  return gateway::call("projected_sym_product", 1, inputs, o);
}

std::vector<double> gram(const Dense &a) {
  const Dense at = reference::transpose(a);
  std::vector<double> G(static_cast<std::size_t>(a.n) * a.n);
  for (int j = 0; j < a.n; ++j) {
    const std::vector<double> column(a.re.begin() + j * a.m, a.re.begin() + (j + 1) * a.m);
    const std::vector<double> g = reference::multiply(at, column);
    std::copy(g.begin(), g.end(), G.begin() + j * a.n);
  }
  return G;
}

// v - A*inv(A'*A)*A'*v.
std::vector<double> project(const Dense &a, const std::vector<double> &v) {
  if (a.n == 0) return v;
  const std::vector<double> c =
      reference::solveDense(gram(a), reference::multiply(reference::transpose(a), v));
  const std::vector<double> Ac = reference::multiply(a, c);
  std::vector<double> out(v);
  for (std::size_t i = 0; i < out.size(); ++i) out[i] -= Ac[i];
  return out;
}

// The upper triangular R with R'*R = A'*A and a positive diagonal.
Dense choleskyFactor(const Dense &a) { return reference::choleskyUpper(gram(a), a.n); }

// Constraints of full column rank: a random sparse part plus one entry per
// column in a row of its own.
Dense randomConstraints(int n, int k, std::mt19937 &gen) {
  Dense a = reference::randomDense(n, k, 0.3, gen);
  for (int j = 0; j < k; ++j) a.at(2 * j, j) = 2.0;
  return a;
}

void expectVector(const CallResult &r, const std::vector<double> &want, const std::string &what) {
  gateway::expectColumn(r, want, 1e-11, what);
}

struct Problem {
  Dense w, a;
  std::vector<double> x;
  std::vector<ArrayPtr> inputs() const { return inputs(column(x)); }
  std::vector<ArrayPtr> inputs(ArrayPtr X) const {
    return args(std::move(X), reference::toSparse(reference::triangle(w, true)),
                reference::toSparse(a), reference::toSparse(choleskyFactor(a)));
  }
  std::vector<double> expected() const { return project(a, reference::multiply(w, project(a, x))); }
};

Problem randomProblem(int n, int k, std::mt19937 &gen) {
  return {reference::randomSymmetric(n, 0.4, gen, {n - 1}), randomConstraints(n, k, gen),
          reference::randomVector(static_cast<std::size_t>(n), gen)};
}

// Constraints that share no row, as the tiles of an image: row i in column
// i % k, every row or all but every fifth; the block form projects these by
// constraints, not by vectors.
Dense disjointConstraints(int n, int k, bool everyRow, std::mt19937 &gen) {
  Dense a{n, k, std::vector<double>(static_cast<std::size_t>(n) * k, 0.0), {}};
  std::uniform_real_distribution<double> value(0.5, 2.0);
  for (int i = 0; i < n; ++i)
    if (everyRow || i % 5 != 4) a.at(i, i % k) = value(gen);
  return a;
}

// The identity of order n, stored as the lower triangle of W.
ArrayPtr identityW(std::size_t n) {
  std::vector<mwIndex> jc(n + 1), ir(n);
  for (std::size_t i = 0; i <= n; ++i) jc[i] = i;
  for (std::size_t i = 0; i < n; ++i) ir[i] = i;
  return sparse(n, n, jc, ir, std::vector<double>(n, 1.0));
}

// An n x b single matrix of the values X rounded, and those values.
ArrayPtr singles(std::size_t n, std::size_t b, const std::vector<double> &X) {
  return numeric(mxSINGLE_CLASS, static_cast<mwSize>(n), static_cast<mwSize>(b), X);
}
std::vector<double> rounded(std::vector<double> X) {
  for (double &v : X) v = static_cast<float>(v);
  return X;
}

// The values of a full single array, as they are stored.
std::vector<float> singleValues(const mxArray *a) {
  const float *data = static_cast<const float *>(mxGetData(a));
  return std::vector<float>(data, data + mxGetNumberOfElements(a));
}

bool sameBits(const std::vector<float> &a, const std::vector<float> &b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// A problem of three nodes and two constraints for the refusals: the lower
// triangle W, the constraints A and their factor R.
ArrayPtr threeNodeW() { return sparse(3, 3, {0, 2, 3, 4}, {0, 2, 1, 2}, {2, 1, 3, 4}); }
ArrayPtr threeNodeA() { return sparse(3, 2, {0, 2, 3}, {0, 1, 2}, {1, 1, 1}); }
ArrayPtr threeNodeR() { return sparse(2, 2, {0, 1, 3}, {0, 0, 1}, {1.5, 0.5, 1}); }

}  // namespace

TEST(ProjectedSymProduct, MatchesTheProjectorFromTheGramMatrix) {
  std::mt19937 gen(31);
  for (int k : {1, 3, 5}) {
    const Problem p = randomProblem(12, k, gen);
    const std::string what = "k = " + std::to_string(k);
    CallResult r = projected(p.inputs());
    expectVector(r, p.expected(), what);
    // y lies in the complement of the constraints.
    if (r.ok) {
      const std::vector<double> Aty =
          reference::multiply(reference::transpose(p.a), values(r.out(0)));
      for (double v : Aty) EXPECT_NEAR(v, 0.0, 1e-11) << what;
    }
  }
}

TEST(ProjectedSymProduct, SpecialCases) {
  std::mt19937 gen(32);
  const int n = 8;
  Problem p = randomProblem(n, 2, gen);
  // No constraints: the plain symmetric product.
  const std::vector<double> Wx = reference::multiply(p.w, p.x);
  expectVector(projected(args(column(p.x), reference::toSparse(reference::triangle(p.w, true)),
                              sparse(n, 0, {0}, {}, {}), sparse(0, 0, {0}, {}, {}))),
               Wx, "k = 0");
  // x in the span of A is projected away before W sees it.
  const std::vector<double> inSpan = reference::multiply(p.a, {0.5, -2.0});
  Problem spanned = p;
  spanned.x = inSpan;
  expectVector(projected(spanned.inputs()), std::vector<double>(n, 0.0), "x in the span of A");
  // Orthonormal columns with R the identity: P = I - A*A'.
  Dense q{n, 2, std::vector<double>(2 * n, 0.0), {}};
  q.at(0, 0) = 1.0;
  q.at(3, 1) = q.at(5, 1) = std::sqrt(0.5);
  expectVector(projected(args(column(p.x), reference::toSparse(reference::triangle(p.w, true)),
                              reference::toSparse(q), sparse(2, 2, {0, 1, 2}, {0, 1}, {1, 1}))),
               project(q, reference::multiply(p.w, project(q, p.x))), "orthonormal A, R = I");
  // W the identity: y = P*P*x = P*x.
  std::vector<mwIndex> jc, ir;
  for (int i = 0; i <= n; ++i) jc.push_back(i);
  for (int i = 0; i < n; ++i) ir.push_back(i);
  expectVector(projected(args(column(p.x), sparse(n, n, jc, ir, std::vector<double>(n, 1.0)),
                              reference::toSparse(p.a), reference::toSparse(choleskyFactor(p.a)))),
               project(p.a, p.x), "W = I");
}

TEST(ProjectedSymProduct, BlockFormGivesEachColumnTheBitsOfTheVectorCall) {
  std::mt19937 gen(34);
  const std::size_t n = 20;
  enum Kind { shared, disjoint, disjointSomeRowsFree };
  for (const auto &[k, kind] : {std::pair{0, shared}, {1, shared}, {3, shared}, {1, disjoint},
                                {4, disjoint}, {3, disjointSomeRowsFree}}) {
    Problem p = randomProblem(static_cast<int>(n), k, gen);
    if (kind != shared)
      p.a = disjointConstraints(static_cast<int>(n), k, kind == disjoint, gen);
    const std::vector<ArrayPtr> others = p.inputs();
    const block_form::Inputs inputs = [&others](const mxArray *x) {
      return std::vector<const mxArray *>{x, others[1].get(), others[2].get(), others[3].get()};
    };
    for (std::size_t b : {2, 3, 17}) {
      const std::vector<double> X = reference::randomVector(n * b, gen);
      const std::string what = "k = " + std::to_string(k) + ", kind " + std::to_string(kind) +
                               ", b = " + std::to_string(b);
      const std::vector<double> want =
          block_form::vectorCalls("projected_sym_product", n, b, X, inputs);
      block_form::expectBlockBits("projected_sym_product", n, b, X, inputs, want, what);
      if (want.empty()) continue;
      for (std::size_t j = 0; j < b; ++j) {
        Problem column = p;
        column.x.assign(X.begin() + static_cast<std::ptrdiff_t>(j * n),
                        X.begin() + static_cast<std::ptrdiff_t>((j + 1) * n));
        const std::vector<double> expected = column.expected();
        for (std::size_t i = 0; i < n; ++i)
          EXPECT_NEAR(want[i + j * n], expected[i], 1e-11) << what << ", column " << j;
      }
    }
  }
}

// x of n rows and more than one column is a block; every other shape is one
// vector, read flat, and fewer than n values are refused as before.
TEST(ProjectedSymProduct, ShapesOfTheBlockForm) {
  std::mt19937 gen(35);
  const Problem p = randomProblem(3, 1, gen);
  const std::vector<double> X = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  auto values3 = [&X](std::size_t from) {
    return std::vector<double>(X.begin() + static_cast<std::ptrdiff_t>(from),
                               X.begin() + static_cast<std::ptrdiff_t>(from + 3));
  };
  auto vectorCall = [&](std::size_t from) {
    const CallResult r = projected(p.inputs(column(values3(from))));
    EXPECT_TRUE(r.ok) << r.errorText;
    return r.ok ? values(r.out(0)) : std::vector<double>();
  };
  std::vector<double> block = vectorCall(0);
  const std::vector<double> second = vectorCall(3);
  block.insert(block.end(), second.begin(), second.end());
  struct Case {
    const char *what;
    ArrayPtr x;
    mwSize cols;
    std::vector<double> want;
  };
  Case cases[] = {
      {"3 x 2", dense(3, 2, std::vector<double>(X.begin(), X.begin() + 6)), 2, block},
      {"1 x 3", dense(1, 3, values3(0)), 1, vectorCall(0)},
      {"2 x 5", dense(2, 5, std::vector<double>(X.begin(), X.begin() + 10)), 1, vectorCall(0)},
      {"3 x 2 x 2", denseND({3, 2, 2}, X), 1, vectorCall(0)},
  };
  for (Case &c : cases) {
    const CallResult r = projected(p.inputs(std::move(c.x)));
    ASSERT_TRUE(r.ok) << c.what << ": " << r.errorText;
    EXPECT_EQ(mxGetM(r.out(0)), 3u) << c.what;
    EXPECT_EQ(mxGetN(r.out(0)), c.cols) << c.what;
    EXPECT_EQ(values(r.out(0)), c.want) << c.what;
  }
  const gateway::Refusal refused[] = {
      {"3 x 0", p.inputs(dense(3, 0, {})),
       gateway::exactly(
           "projected_sym_product:size",
           "x (input 1) must hold at least 3 values, as many as W (input 2) has rows; got 0.")},
  };
  gateway::expectRefused("projected_sym_product", refused);
}

TEST(ProjectedSymProduct, RefusesWhatItCannotReadSafely) {
  // n = 3, k = 2.
  auto x = [] { return column({1, 2, 3}); };
  const auto W = threeNodeW, A = threeNodeA, R = threeNodeR;
  auto full = [](mwSize m, mwSize n) {
    return dense(m, n, std::vector<double>(static_cast<std::size_t>(m) * n, 1.0));
  };
  using gateway::exactly;
  using gateway::withId;
  const gateway::Refusal cases[] = {
      {"three inputs", args(x(), W(), A()),
       exactly("projected_sym_product:nargin",
               "projected_sym_product needs four inputs, x, W, A and R; got 3.")},
      {"null x", args(nullptr, W(), A(), R()),
       exactly("projected_sym_product:input",
               "x (input 1) must be a full double or single array.")},
      {"complex single x",
       args(ArrayPtr(mxCreateNumericMatrix(3, 1, mxSINGLE_CLASS, mxCOMPLEX)), W(), A(), R()),
       exactly("projected_sym_product:input",
               "x (input 1) must be a full real double or single array.")},
      {"single x of three dimensions",
       args(numericND(mxSINGLE_CLASS, {3, 1, 2}, {1, 2, 3, 4, 5, 6}), W(), A(), R()),
       exactly("projected_sym_product:input",
               "x (input 1) must be a matrix; got an array of 3 dimensions.")},
      {"single x shorter than n", args(numeric(mxSINGLE_CLASS, 2, 1, {1, 2}), W(), A(), R()),
       withId("projected_sym_product:size")},
      {"int32 x", args(numeric(mxINT32_CLASS, 3, 1, {1, 2, 3}), W(), A(), R()),
       withId("projected_sym_product:input")},
      {"sparse x", args(sparse(3, 1, {0, 1}, {0}, {1}), W(), A(), R()),
       withId("projected_sym_product:input")},
      {"full W", args(x(), full(3, 3), A(), R()), withId("projected_sym_product:input")},
      {"null W", args(x(), nullptr, A(), R()), withId("projected_sym_product:input")},
      {"full A", args(x(), W(), full(3, 2), R()),
       exactly("projected_sym_product:input", "A (input 3) must be a sparse double matrix.")},
      {"full R", args(x(), W(), A(), full(2, 2)), withId("projected_sym_product:input")},
      {"x shorter than n", args(column({1, 2}), W(), A(), R()),
       withId("projected_sym_product:size")},
      {"W with more rows than columns", args(x(), sparse(3, 2, {0, 1, 1}, {0}, {1}), A(), R()),
       exactly("projected_sym_product:size",
               "W (input 2), the lower triangle of a symmetric matrix, must be n x n; got 3 rows "
               "and only 2 columns.")},
      {"A with other than n rows", args(x(), W(), sparse(2, 2, {0, 1, 2}, {0, 1}, {1, 1}), R()),
       withId("projected_sym_product:size")},
      {"R of order k + 1", args(x(), W(), A(), sparse(3, 3, {0, 1, 2, 3}, {0, 1, 2}, {1, 1, 1})),
       withId("projected_sym_product:size")},
      {"R with k + 1 rows", args(x(), W(), A(), sparse(3, 2, {0, 1, 2}, {0, 1}, {1, 1})),
       withId("projected_sym_product:size")},
      {"R with an empty column", args(x(), W(), A(), sparse(2, 2, {0, 1, 1}, {0}, {1})),
       withId("projected_sym_product:triangular")},
      {"R with an entry below the diagonal",
       args(x(), W(), A(), sparse(2, 2, {0, 2, 3}, {0, 1, 1}, {1, 1, 1})),
       withId("projected_sym_product:triangular")},
      {"R without its last diagonal entry",
       args(x(), W(), A(), sparse(2, 2, {0, 1, 2}, {0, 0}, {1, 1})),
       withId("projected_sym_product:triangular")},
  };
  gateway::expectRefused("projected_sym_product", cases);
  CallResult valid = projected(args(x(), W(), A(), R()));
  EXPECT_TRUE(valid.ok) << valid.errorText;
}

TEST(ProjectedSymProduct, OutOfMemoryAtEveryAllocation) {
  std::mt19937 gen(33);
  const Problem p = randomProblem(6, 2, gen);
  // One vector, and a block of three: the output and eight work buffers,
  // and for the block the buffer of its product with W as well.
  for (const std::size_t b : {1, 3}) {
    const std::vector<double> X = reference::randomVector(6 * b, gen);
    const std::vector<ArrayPtr> inputs = p.inputs(dense(6, static_cast<mwSize>(b), X));
    const std::vector<double> want =
        block_form::vectorCalls("projected_sym_product", 6, b, X, [&inputs](const mxArray *x) {
          return std::vector<const mxArray *>{x, inputs[1].get(), inputs[2].get(), inputs[3].get()};
        });
    long k = 0;
    for (;; ++k) {
      const std::string what = "b = " + std::to_string(b) + ", failAt " + std::to_string(k);
      CallResult r = projected(inputs, CallOptions{k});
      EXPECT_EQ(r.leftBlocks, 0) << what;
      EXPECT_EQ(r.leftArrays, 0) << what;
      EXPECT_EQ(r.badFrees, 0) << what;
      if (r.ok) {
        EXPECT_EQ(values(r.out(0)), want) << what;
        EXPECT_EQ(r.allocations, k) << what;
        break;
      }
      EXPECT_EQ(r.errorId, "projected_sym_product:outOfMemory") << what;
      ASSERT_LT(k, 20) << what;
    }
    EXPECT_EQ(k, b == 1 ? 9 : 10) << "b = " << b;
    // Single: the vector form's product takes its buffer of n sums too.
    const ArrayPtr xs = singles(6, b, X);
    std::vector<const mxArray *> raw = gateway::raw(inputs);
    raw[0] = xs.get();
    const CallResult whole = plugin("projected_sym_product").call(1, raw);
    ASSERT_TRUE(whole.ok) << whole.errorText;
    EXPECT_EQ(whole.allocations, 10) << "single, b = " << b;
    for (long failAt = 0; failAt < whole.allocations; ++failAt) {
      const std::string what =
          "single, b = " + std::to_string(b) + ", failAt " + std::to_string(failAt);
      const CallResult r = plugin("projected_sym_product").call(1, raw, CallOptions{failAt});
      EXPECT_EQ(r.errorId, "projected_sym_product:outOfMemory") << what;
      EXPECT_EQ(r.leftBlocks, 0) << what;
      EXPECT_EQ(r.leftArrays, 0) << what;
      EXPECT_EQ(r.badFrees, 0) << what;
    }
  }
}

// W the identity: the block form projects without the product where no node
// lies in two constraints, and still gives the bits of the vector calls and
// of the product made (the identity with a stored 0, which is not skipped),
// -0 in X included; on shared constraints the product is made after all,
// with its whole buffer where that is longer. Every failed allocation leaves
// nothing behind.
TEST(ProjectedSymProduct, IdentityWGivesTheBitsOfItsProduct) {
  std::mt19937 gen(36);
  const std::size_t n = 20;
  std::vector<mwIndex> jc, ir, jcZero = {0}, irZero;
  std::vector<double> zeroPr;
  for (std::size_t i = 0; i <= n; ++i) jc.push_back(i);
  for (std::size_t i = 0; i < n; ++i) {
    ir.push_back(i);
    irZero.push_back(i);
    zeroPr.push_back(1.0);
    if (i == 2) {
      irZero.push_back(7);
      zeroPr.push_back(0.0);
    }
    jcZero.push_back(irZero.size());
  }
  for (const bool shared : {false, true}) {
    const Dense a = shared ? randomConstraints(static_cast<int>(n), 3, gen)
                           : disjointConstraints(static_cast<int>(n), 3, false, gen);
    const ArrayPtr I = sparse(n, n, jc, ir, std::vector<double>(n, 1.0));
    const ArrayPtr withZero = sparse(n, n, jcZero, irZero, zeroPr);
    const ArrayPtr A = reference::toSparse(a), R = reference::toSparse(choleskyFactor(a));
    for (const std::size_t b : {3, 13}) {
      const std::string what = std::string(shared ? "shared" : "disjoint") + ", b = " +
                               std::to_string(b);
      std::vector<double> X = reference::randomVector(n * b, gen);
      for (std::size_t e = 0; e < X.size(); e += 7) X[e] = -0.0;
      const auto with = [&](const mxArray *W) {
        return [W, &A, &R](const mxArray *x) {
          return std::vector<const mxArray *>{x, W, A.get(), R.get()};
        };
      };
      const std::vector<double> want =
          block_form::vectorCalls("projected_sym_product", n, b, X, with(I.get()));
      block_form::expectBlockBits("projected_sym_product", n, b, X, with(I.get()), want, what);
      block_form::expectBlockBits("projected_sym_product", n, b, X, with(withZero.get()), want,
                                  what + ", stored 0");
      const std::vector<ArrayPtr> inputs =
          args(dense(n, static_cast<mwSize>(b), X), sparse(n, n, jc, ir, std::vector<double>(n, 1.0)),
               reference::toSparse(a), reference::toSparse(choleskyFactor(a)));
      for (long k = 0;; ++k) {
        CallResult r = projected(inputs, CallOptions{k});
        EXPECT_EQ(r.leftBlocks, 0) << what << ", failAt " << k;
        EXPECT_EQ(r.leftArrays, 0) << what << ", failAt " << k;
        if (r.ok) {
          // the output and nine buffers; on shared constraints a tenth where
          // the product's whole buffer exceeds the n values first taken
          if (!shared) {
            EXPECT_EQ(k, 10) << what;
          }
          EXPECT_EQ(values(r.out(0)), want) << what;
          break;
        }
        EXPECT_EQ(r.errorId, "projected_sym_product:outOfMemory") << what;
        ASSERT_LT(k, 20) << what;
      }
    }
  }
}

// Written into Y(:, first:first+b-1): the bits of the product returned, for
// one vector and blocks, on shared and disjoint constraints, whatever Y held
// there (NaN), every other column of Y untouched; no output array, and on a
// failed work buffer nothing written. The refusals of the form.
TEST(ProjectedSymProduct, WrittenIntoColumnsOfY) {
  std::mt19937 gen(35);
  const std::size_t n = 20;
  for (const bool disjoint : {false, true}) {
    Problem p = randomProblem(static_cast<int>(n), 3, gen);
    if (disjoint) p.a = disjointConstraints(static_cast<int>(n), 3, true, gen);
    for (const std::size_t b : {1, 4, 13}) {
      const std::string what = std::string(disjoint ? "disjoint" : "shared") + ", b = " +
                               std::to_string(b);
      const std::vector<double> X = reference::randomVector(n * b, gen);
      const std::vector<ArrayPtr> inputs = p.inputs(dense(n, static_cast<mwSize>(b), X));
      const CallResult returned = projected(inputs);
      ASSERT_TRUE(returned.ok) << what << ": " << returned.errorText;
      const std::vector<double> want = values(returned.out(0));
      const std::size_t columns = b + 3, first = 3;
      std::vector<double> held(n * columns);
      for (std::size_t e = 0; e < held.size(); ++e) held[e] = static_cast<double>(e);
      for (std::size_t e = (first - 1) * n; e < (first - 1 + b) * n; ++e) held[e] = NAN;
      ArrayPtr Y = dense(n, static_cast<mwSize>(columns), held);
      ArrayPtr at = scalar(static_cast<double>(first));
      std::vector<const mxArray *> raw = gateway::raw(inputs);
      raw.push_back(Y.get());
      raw.push_back(at.get());
      const CallResult r = plugin("projected_sym_product").call(0, raw);
      ASSERT_TRUE(r.ok) << what << ": " << r.errorText;
      EXPECT_EQ(r.leftBlocks, 0) << what;
      EXPECT_EQ(r.allocations, returned.allocations - 1) << what << ": an output was made";
      std::vector<double> expected = held;
      std::copy(want.begin(), want.end(),
                expected.begin() + static_cast<std::ptrdiff_t>((first - 1) * n));
      EXPECT_EQ(values(Y.get()), expected) << what;
      // In place, x being the very columns written (Y is x itself): the same
      // bits, with W and with the identity (the projector alone, made
      // without the product on disjoint constraints).
      std::vector<mwIndex> jc(n + 1), ir(n);
      for (std::size_t i = 0; i <= n; ++i) jc[i] = i;
      for (std::size_t i = 0; i < n; ++i) ir[i] = i;
      const ArrayPtr I = sparse(n, n, jc, ir, std::vector<double>(n, 1.0));
      for (const bool identity : {false, true}) {
        std::vector<const mxArray *> own = gateway::raw(inputs);
        if (identity) own[1] = I.get();
        const CallResult apart = plugin("projected_sym_product").call(1, own);
        ASSERT_TRUE(apart.ok) << what << ": " << apart.errorText;
        ArrayPtr self = dense(n, static_cast<mwSize>(b), X);
        ArrayPtr one = scalar(1);
        own[0] = self.get();
        own.push_back(self.get());
        own.push_back(one.get());
        const CallResult r2 = plugin("projected_sym_product").call(0, own);
        ASSERT_TRUE(r2.ok) << what << (identity ? ", identity" : "") << ": " << r2.errorText;
        EXPECT_EQ(values(self.get()), values(apart.out(0)))
            << what << (identity ? ", identity" : "") << ", in place";
      }
      // A failed allocation, at any of them, writes nothing.
      for (long k = 0; k < r.allocations; ++k) {
        ArrayPtr Z = dense(n, static_cast<mwSize>(columns), held);
        raw[4] = Z.get();
        const CallResult failed = plugin("projected_sym_product").call(0, raw, CallOptions{k});
        EXPECT_EQ(failed.errorId, "projected_sym_product:outOfMemory") << what << ", " << k;
        EXPECT_EQ(failed.leftBlocks, 0) << what;
        const std::vector<double> kept = values(Z.get());
        for (std::size_t e = 0; e < kept.size(); ++e)
          EXPECT_TRUE(kept[e] == held[e] || (std::isnan(kept[e]) && std::isnan(held[e])))
              << what << ", failAt " << k << ", entry " << e << " written";
      }
    }
  }

  auto x = [] { return dense(3, 2, {1, 2, 3, 4, 5, 6}); };
  const auto W = threeNodeW, A = threeNodeA, R = threeNodeR;
  auto Y = [](mwSize m, mwSize c) {
    return dense(m, c, std::vector<double>(static_cast<std::size_t>(m) * c, 0.0));
  };
  using gateway::exactly;
  using gateway::withId;
  const std::string sizeText =
      "Y (input 5) must have n = 3 rows and columns first (input 6) to first + 2 - 1, a whole "
      "number of them from 1; it is 3 x 4 and first is 4.";
  const gateway::Refusal cases[] = {
      {"five inputs", args(x(), W(), A(), R(), Y(3, 4)),
       exactly("projected_sym_product:nargin",
               "projected_sym_product takes x, W, A and R, and returns the product, or those and "
               "Y and first, and writes it into Y; got 5 input(s) and 0 output(s).")},
      {"seven inputs", args(x(), W(), A(), R(), Y(3, 4), scalar(1), scalar(1)),
       withId("projected_sym_product:nargin")},
      {"sparse Y", args(x(), W(), A(), R(), sparse(3, 4, {0, 0, 0, 0, 0}, {}, {}), scalar(1)),
       exactly("projected_sym_product:input",
               "Y (input 5) must be a full real double or single array.")},
      {"complex single Y",
       args(x(), W(), A(), R(), ArrayPtr(mxCreateNumericMatrix(3, 2, mxSINGLE_CLASS, mxCOMPLEX)),
            scalar(1)),
       withId("projected_sym_product:input")},
      {"int32 Y",
       args(x(), W(), A(), R(), numeric(mxINT32_CLASS, 3, 2, {0, 0, 0, 0, 0, 0}), scalar(1)),
       withId("projected_sym_product:input")},
      {"single Y of three dimensions",
       args(x(), W(), A(), R(), numericND(mxSINGLE_CLASS, {3, 2, 1, 2}, std::vector<double>(12)),
            scalar(1)),
       exactly("projected_sym_product:input",
               "Y (input 5) must be a matrix; got an array of 4 dimensions.")},
      {"single Y of 2 rows",
       args(x(), W(), A(), R(), numeric(mxSINGLE_CLASS, 2, 4, std::vector<double>(8)), scalar(1)),
       withId("projected_sym_product:size")},
      {"first a text", args(x(), W(), A(), R(), Y(3, 4), string("a")), withId("projected_sym_product:size")},
      {"no first", args(x(), W(), A(), R(), Y(3, 4), dense(0, 0, {})),
       withId("projected_sym_product:input")},
      {"first past the end", args(x(), W(), A(), R(), Y(3, 4), scalar(4)),
       exactly("projected_sym_product:size", sizeText)},
      {"first 0", args(x(), W(), A(), R(), Y(3, 4), scalar(0)), withId("projected_sym_product:size")},
      {"first 1.5", args(x(), W(), A(), R(), Y(3, 4), scalar(1.5)),
       withId("projected_sym_product:size")},
      {"first NaN", args(x(), W(), A(), R(), Y(3, 4), scalar(NAN)),
       withId("projected_sym_product:size")},
      {"Y of 2 rows", args(x(), W(), A(), R(), Y(2, 4), scalar(1)),
       withId("projected_sym_product:size")},
      {"Y of 1 column", args(x(), W(), A(), R(), Y(3, 1), scalar(1)),
       withId("projected_sym_product:size")},
  };
  gateway::expectRefused("projected_sym_product", cases, 0);
  // With an output as well.
  const CallResult both = gateway::call("projected_sym_product", 1,
                                        args(x(), W(), A(), R(), Y(3, 4), scalar(1)));
  EXPECT_EQ(both.errorId, "projected_sym_product:nargin");
  // x may be Y's very columns written (above); an x that overlaps them
  // otherwise, a slice of Y, is refused in the Octave test, since this host
  // makes no slices.
}

// Single x and Y, for one vector and blocks, on shared and disjoint
// constraints, with W and with the identity: every value near the double
// call on the same values (the single path holds n values between its steps
// in single: x's copy and each subtraction of a projection, the product and
// its copy by rows, each rounded where it is stored; a value's error stays
// within a few roundings of the values that meet in it, which the bound
// takes as the norms of the column of x, scaled by W, and of the result).
// Exact: a single x with a double Y gives the double call's bits; the block
// form's columns the single vector calls' bits; a single Y written, or the
// very columns of x written in place, the bits of the single result
// returned; a double x into a single Y, each column the bits of its vector
// call into a single Y, near the double result.
TEST(ProjectedSymProduct, SingleValuesNearTheDoubleComputation) {
  std::mt19937 gen(37);
  const std::size_t n = 20;
  const double eps = std::numeric_limits<float>::epsilon();
  enum Kind { shared, disjoint, disjointSomeRowsFree };
  const ArrayPtr I = identityW(n);
  for (const Kind kind : {shared, disjoint, disjointSomeRowsFree}) {
    Problem p = randomProblem(static_cast<int>(n), 3, gen);
    if (kind != shared) p.a = disjointConstraints(static_cast<int>(n), 3, kind == disjoint, gen);
    const std::vector<ArrayPtr> others = p.inputs();
    for (const bool identity : {false, true}) {
      // the largest column sum of |W|, which bounds its norm
      double normW = 1.0;
      if (!identity) {
        normW = 0.0;
        for (int j = 0; j < p.w.n; ++j) {
          double sum = 0.0;
          for (int i = 0; i < p.w.m; ++i) sum += std::fabs(p.w.at(i, j));
          normW = std::max(normW, sum);
        }
      }
      const auto with = [&](const mxArray *x) {
        return std::vector<const mxArray *>{x, identity ? I.get() : others[1].get(),
                                            others[2].get(), others[3].get()};
      };
      const auto call = [&](const mxArray *x) {
        CallResult r = plugin("projected_sym_product").call(1, with(x));
        EXPECT_TRUE(r.ok) << r.errorText;
        EXPECT_EQ(r.leftBlocks, 0);
        return r;
      };
      // Y of class yClass, columns b + 3, holding e; x written from column 2
      // with the others kept: the columns written.
      const auto into = [&](const mxArray *x, mxClassID yClass, std::size_t b,
                            const std::string &what) {
        const std::size_t columns = b + 3;
        std::vector<double> held(n * columns);
        for (std::size_t e = 0; e < held.size(); ++e) held[e] = static_cast<double>(e);
        ArrayPtr Y = numeric(yClass, static_cast<mwSize>(n), static_cast<mwSize>(columns), held);
        const ArrayPtr first = scalar(2);
        std::vector<const mxArray *> raw = with(x);
        raw.push_back(Y.get());
        raw.push_back(first.get());
        const CallResult r = plugin("projected_sym_product").call(0, raw);
        EXPECT_TRUE(r.ok) << what << ": " << r.errorText;
        EXPECT_EQ(r.leftBlocks, 0) << what;
        EXPECT_EQ(mxGetClassID(Y.get()), yClass) << what;
        const std::vector<double> got = values(Y.get());
        for (std::size_t e = 0; e < got.size(); ++e) {
          if (e < n || e >= (b + 1) * n) {
            EXPECT_EQ(got[e], held[e]) << what << ", entry " << e;
          }
        }
        return numeric(yClass, static_cast<mwSize>(n), static_cast<mwSize>(b),
                       std::vector<double>(got.begin() + static_cast<std::ptrdiff_t>(n),
                                           got.begin() + static_cast<std::ptrdiff_t>((b + 1) * n)));
      };
      for (const std::size_t b : {1, 4, 13}) {
        const std::string what = "kind " + std::to_string(kind) + (identity ? ", W = I" : ", W") +
                                 ", b = " + std::to_string(b);
        const std::vector<double> X = reference::randomVector(n * b, gen);
        const std::vector<double> Xs = rounded(X);
        const ArrayPtr xs = singles(n, b, X), xd = dense(n, static_cast<mwSize>(b), Xs);
        const CallResult single = call(xs.get()), twin = call(xd.get());
        ASSERT_TRUE(single.ok && twin.ok) << what;
        const mxArray *ys = single.out(0);
        ASSERT_TRUE(mxIsSingle(ys) && !mxIsComplex(ys)) << what;
        ASSERT_EQ(mxGetM(ys), n) << what;
        ASSERT_EQ(mxGetN(ys), b) << what;
        const std::vector<double> got = values(ys), want = values(twin.out(0));
        for (std::size_t j = 0; j < b; ++j) {
          double normX = 0.0, normY = 0.0, most = 0.0;
          for (std::size_t i = j * n; i < (j + 1) * n; ++i) {
            normX += Xs[i] * Xs[i];
            normY += want[i] * want[i];
            most = std::max(most, std::fabs(got[i] - want[i]));
          }
          EXPECT_LE(most, 8 * eps * (std::sqrt(normY) + normW * std::sqrt(normX)))
              << what << ", column " << j;
        }
        const std::vector<float> bits = singleValues(ys);
        // a single x into a double Y: the double call's bits
        EXPECT_EQ(values(into(xs.get(), mxDOUBLE_CLASS, b, what + ", into double Y").get()), want)
            << what;
        // into a single Y, and in place (Y x itself), the single result's bits
        EXPECT_TRUE(sameBits(
            singleValues(into(xs.get(), mxSINGLE_CLASS, b, what + ", into single Y").get()), bits))
            << what << ", into single Y";
        {
          ArrayPtr self = singles(n, b, X);
          const ArrayPtr one = scalar(1);
          std::vector<const mxArray *> raw = with(self.get());
          raw.push_back(self.get());
          raw.push_back(one.get());
          const CallResult r = plugin("projected_sym_product").call(0, raw);
          ASSERT_TRUE(r.ok) << what << ", in place: " << r.errorText;
          EXPECT_TRUE(sameBits(singleValues(self.get()), bits)) << what << ", in place";
        }
        // double x into a single Y: near the double result on x
        const ArrayPtr x = dense(n, static_cast<mwSize>(b), X);
        const ArrayPtr mixed = into(x.get(), mxSINGLE_CLASS, b, what + ", double x into single Y");
        const CallResult exact = call(x.get());
        ASSERT_TRUE(exact.ok) << what;
        const std::vector<double> mixedValues = values(mixed.get()),
                                  exactValues = values(exact.out(0));
        for (std::size_t j = 0; j < b; ++j) {
          double normX = 0.0, normY = 0.0, most = 0.0;
          for (std::size_t i = j * n; i < (j + 1) * n; ++i) {
            normX += X[i] * X[i];
            normY += exactValues[i] * exactValues[i];
            most = std::max(most, std::fabs(mixedValues[i] - exactValues[i]));
          }
          EXPECT_LE(most, 8 * eps * (std::sqrt(normY) + normW * std::sqrt(normX)))
              << what << ", double x into single Y, column " << j;
        }
        if (b == 1) continue;
        // the block form's columns: the bits of the vector calls on them
        const std::vector<float> mixedBits = singleValues(mixed.get());
        for (std::size_t j = 0; j < b; ++j) {
          const std::vector<double> column(X.begin() + static_cast<std::ptrdiff_t>(j * n),
                                           X.begin() + static_cast<std::ptrdiff_t>((j + 1) * n));
          const CallResult alone = call(singles(n, 1, column).get());
          ASSERT_TRUE(alone.ok) << what;
          EXPECT_EQ(std::memcmp(singleValues(alone.out(0)).data(), bits.data() + j * n,
                                n * sizeof(float)),
                    0)
              << what << ", column " << j;
          const std::vector<float> mixedAlone = singleValues(
              into(mexhost::column(column).get(), mxSINGLE_CLASS, 1, what + ", a column").get());
          EXPECT_EQ(std::memcmp(mixedAlone.data(), mixedBits.data() + j * n, n * sizeof(float)), 0)
              << what << ", double x into single Y, column " << j;
        }
      }
    }
  }
}

// Where the single path rounds, to the bit, on disjoint constraints (R
// diagonal) with W the identity, whose product is its input plus 0: each
// projection sums A'*x in double over the rows in order, solves with R's
// diagonal twice, copies its input into single storage (rounded) and
// subtracts each row's one term in double, rounded where it is stored; the
// product then holds those values. For one vector (through u and v) and a
// block (in the result, without the product), a single x, a double x into a
// single Y and a single x in place.
TEST(ProjectedSymProduct, SingleValuesRoundedWhereTheyAreStored) {
  std::mt19937 gen(38);
  const int n = 20, k = 3;
  const Dense a = disjointConstraints(n, k, false, gen);
  std::vector<double> diagonal(k);
  for (int c = 0; c < k; ++c) {
    double s = 0.0;
    for (int i = 0; i < n; ++i) s += a.at(i, c) * a.at(i, c);
    diagonal[static_cast<std::size_t>(c)] = std::sqrt(s);
  }
  const ArrayPtr W = identityW(n), A = reference::toSparse(a),
                 R = sparse(k, k, {0, 1, 2, 3}, {0, 1, 2}, diagonal);
  // in - A*c with c = inv(R)*inv(R')*A'*in, into single storage
  const auto project = [&](const std::vector<double> &in) {
    std::vector<float> out(in.begin(), in.end());
    for (int c = 0; c < k; ++c) {
      double s = 0.0;
      for (int i = 0; i < n; ++i)
        if (a.at(i, c) != 0.0) s += in[static_cast<std::size_t>(i)] * a.at(i, c);
      const double t = -1.0 * (s / diagonal[c] / diagonal[c]);
      for (int i = 0; i < n; ++i)
        if (a.at(i, c) != 0.0)
          out[i] = static_cast<float>(static_cast<double>(out[i]) + t * a.at(i, c));
    }
    return out;
  };
  const auto expected = [&](const std::vector<double> &x) {
    const std::vector<float> u = project(x);
    std::vector<double> v(u.begin(), u.end());
    for (double &value : v) value += 0.0;
    return project(v);
  };
  for (const std::size_t b : {1, 3}) {
    std::vector<double> X = reference::randomVector(n * b, gen);
    X[1] = -0.0;
    const std::vector<double> Xs = rounded(X);
    std::vector<float> want, wantMixed;
    for (std::size_t j = 0; j < b; ++j) {
      const auto part = [&](const std::vector<double> &from) {
        return std::vector<double>(from.begin() + static_cast<std::ptrdiff_t>(j * n),
                                   from.begin() + static_cast<std::ptrdiff_t>((j + 1) * n));
      };
      const std::vector<float> y = expected(part(Xs)), mixed = expected(part(X));
      want.insert(want.end(), y.begin(), y.end());
      wantMixed.insert(wantMixed.end(), mixed.begin(), mixed.end());
    }
    const std::string what = "b = " + std::to_string(b);
    const ArrayPtr xs = singles(n, b, X);
    const CallResult r =
        plugin("projected_sym_product").call(1, {xs.get(), W.get(), A.get(), R.get()});
    ASSERT_TRUE(r.ok) << what << ": " << r.errorText;
    EXPECT_TRUE(sameBits(singleValues(r.out(0)), want)) << what;
    const ArrayPtr x = dense(n, static_cast<mwSize>(b), X), one = scalar(1);
    ArrayPtr Y = singles(n, b, std::vector<double>(n * b, NAN));
    ASSERT_TRUE(plugin("projected_sym_product")
                    .call(0, {x.get(), W.get(), A.get(), R.get(), Y.get(), one.get()})
                    .ok)
        << what;
    EXPECT_TRUE(sameBits(singleValues(Y.get()), wantMixed)) << what << ", double x into single Y";
    ArrayPtr self = singles(n, b, X);
    ASSERT_TRUE(plugin("projected_sym_product")
                    .call(0, {self.get(), W.get(), A.get(), R.get(), self.get(), one.get()})
                    .ok)
        << what;
    EXPECT_TRUE(sameBits(singleValues(self.get()), want)) << what << ", in place";
  }
}
