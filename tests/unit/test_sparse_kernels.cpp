// The sparse kernel library against dense references computed here, for
// 32-bit, 64-bit and unsigned 64-bit indices (own host, Octave, MATLAB): every member on random
// matrices with empty rows and columns, outputs prefilled with NaN where a member must clear them
// and with values where it must add to them, accumulation over two calls, a = -1, no rows or
// columns at all, and the four triangular solves.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "sparse_kernels/sparse_kernels.h"
#include "sparse_reference.h"

using reference::Dense;
using reference::randomVector;

namespace {

// A NaN start value marks an output the member must clear or write in full: adding to NaN gives
// NaN, and an entry left alone stays NaN, so either slip fails the comparison. The product and
// solve tests build small dense matrices, compress them to the index type under test, and compute
// the expected output from the dense form. Most of those comparisons are tables of Case that
// runCases works through; the remaining tests call the members directly on short arrays written
// out by hand.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The tolerance is absolute near zero and relative for large values: want = 0 allows 1e-12, want =
// 99 allows 1e-10. A NaN in `got` fails, since no comparison with NaN holds.
void expectNear(const std::vector<double> &got, const std::vector<double> &want,
                const std::string &what) {
  // The loop below indexes `got` by the length of `want`, so a mismatch must stop here. ASSERT
  // returns from this helper only; the caller goes on with its next case.
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < want.size(); ++i)
    EXPECT_NEAR(got[i], want[i], 1e-12 * (1.0 + std::fabs(want[i]))) << what << ", entry " << i;
}

// One member run on an output that starts as `start`; the result must be `want`.
struct Case {
  std::string name;
  // `start` also fixes the length of the output, and `want` must have the same length. Complex
  // members get one vector of twice the length, real half first.
  std::vector<double> start, want;
  // The callables refer to locals of the test that builds them, so a table has to be run before
  // those locals go out of scope, within the same pass of the matrix loop.
  std::function<void(double *out)> run;
};

void runCases(const std::vector<Case> &cases, const std::string &matrix) {
  for (const Case &c : cases) {
    // Each case works on its own copy, so `start` stays as given and no member sees what an
    // earlier one wrote.
    std::vector<double> out = c.start;
    c.run(out.data());
    expectNear(out, c.want, c.name + " on " + matrix);
  }
}

// Entrywise a + f*b, the expected result of a member that adds to its output: a = 2, b = 4, f =
// 0.5 gives 4. `b` must be at least as long as `a`.
std::vector<double> plus(const std::vector<double> &a, double f, const std::vector<double> &b) {
  std::vector<double> r(a);
  for (std::size_t i = 0; i < r.size(); ++i) r[i] += f * b[i];
  return r;
}

// `a` is taken by value, so the caller's vector is left unchanged. Complex results are joined this
// way, real part then imaginary part, to match the split output.
std::vector<double> concat(std::vector<double> a, const std::vector<double> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::string shape(const Dense &a) { return std::to_string(a.m) + " x " + std::to_string(a.n); }

// The last member, the imaginary part, stays empty for a real matrix. The cast comes before the
// product so that m * n is formed in std::size_t, and either dimension may be 0.
Dense zeros(int m, int n) {
  return Dense{m, n, std::vector<double>(static_cast<std::size_t>(m) * n, 0.0), {}};
}

// Column-major m x p matrix of the columns A*X(:, j).
std::vector<double> multiplyColumns(const Dense &a, const std::vector<double> &X, int p) {
  std::vector<double> Y;
  for (int j = 0; j < p; ++j) {
    // Column j of X starts at j * a.n: with a.n = 7, column 2 covers entries 14 to 20.
    const auto first = X.begin() + static_cast<std::ptrdiff_t>(j) * a.n;
    // Each product has a.m entries, and appending them in order of j gives the column-major
    // layout.
    Y = concat(Y, reference::multiply(a, std::vector<double>(first, first + a.n)));
  }
  return Y;
}

template <class Index>
class SparseKernels : public ::testing::Test {};
using IndexTypes = ::testing::Types<std::int32_t, std::int64_t, std::uint64_t>;
// Every TYPED_TEST below runs once per index type. With std::uint64_t an index stepped below zero
// wraps to a huge value, so a backward loop that waits for a negative index would never end.
TYPED_TEST_SUITE(SparseKernels, IndexTypes);

// The same three arrays serve both readings: taken by columns they give A*x, with x of length n
// and output of length m; taken by rows they give A'*x, with the lengths exchanged. Tall and wide
// shapes make a mix-up of m and n show.
TYPED_TEST(SparseKernels, ProductsByColumnsAndByRows) {
  using Index = TypeParam;
  std::mt19937 gen(11);
  // The 3 x 0 and 0 x 4 matrices leave one of input and output empty while the other still has
  // entries, so a CAB member must clear its output without any stored entry to visit.
  const Dense matrices[] = {reference::randomDense(7, 5, 0.5, gen, {2}, {3}),
                            reference::randomDense(4, 6, 0.7, gen, {0, 3}, {5}), zeros(3, 4),
                            zeros(3, 0), zeros(0, 4)};
  for (const Dense &a : matrices) {
    const auto c = reference::compress<Index>(a);
    const Index m = static_cast<Index>(a.m), n = static_cast<Index>(a.n);
    const std::size_t M = static_cast<std::size_t>(a.m), N = static_cast<std::size_t>(a.n);
    const std::vector<double> xn = randomVector(N, gen), xm = randomVector(M, gen);
    const std::vector<double> ym = randomVector(M, gen), yn = randomVector(N, gen);
    const std::vector<double> Ax = reference::multiply(a, xn);
    const std::vector<double> Atx = reference::multiply(reference::transpose(a), xm);
    const double *pr = c.pr.data();
    const Index *ir = c.ir.data(), *jc = c.jc.data();
    auto cscAdd = [&](double f) {
      // The returned callable outlives this call, so the factor f has to be copied into it. xn is
      // held by reference and lives until the end of this matrix's pass.
      return [=, &xn](double *y) {
        pixgraph::CSC_VecMult_CaABC_double(m, n, f, pr, ir, jc, xn.data(), y);
      };
    };
    auto csrAdd = [&](double f) {
      return [=, &xm](double *y) {
        pixgraph::CSR_VecMult_CaABC_double(m, n, f, pr, ir, jc, xm.data(), y);
      };
    };
    const std::vector<Case> cases = {
        {"CSC_VecMult_CAB_double", std::vector<double>(M, kNaN), Ax,
         [&](double *y) { pixgraph::CSC_VecMult_CAB_double(m, n, pr, ir, jc, xn.data(), y); }},
        {"CSC_VecMult_CaABC_double, a = 0.5", ym, plus(ym, 0.5, Ax), cscAdd(0.5)},
        {"CSC_VecMult_CaABC_double, a = -1", ym, plus(ym, -1.0, Ax), cscAdd(-1.0)},
        {"CSC_VecMult_CaABC_double twice", ym, plus(ym, 1.5, Ax),
         [&](double *y) {
           // Two additions of 0.75*Ax must equal one of 1.5*Ax: an entry that starts at 1 with Ax
           // = 2 goes to 2.5 and then 4. A member that cleared its output first would lose both ym
           // and the first addition.
           cscAdd(0.75)(y);
           cscAdd(0.75)(y);
         }},
        {"CSR_VecMult_CAB_double", std::vector<double>(N, kNaN), Atx,
         [&](double *y) { pixgraph::CSR_VecMult_CAB_double(m, n, pr, ir, jc, xm.data(), y); }},
        {"CSR_VecMult_CaABC_double, a = -1", yn, plus(yn, -1.0, Atx), csrAdd(-1.0)},
        {"CSR_VecMult_CaABC_double twice", yn, plus(yn, 4.0, Atx),
         [&](double *y) {
           // As above by rows: 2.0 twice must give yn + 4*A'x.
           csrAdd(2.0)(y);
           csrAdd(2.0)(y);
         }},
    };
    runCases(cases, shape(a));
  }
}

// Real and imaginary values are two arrays that share one set of indices. The reading by rows must
// give the plain transpose times t, so a member that conjugated would get the sign of the
// imaginary part's contribution wrong.
TYPED_TEST(SparseKernels, ComplexProducts) {
  using Index = TypeParam;
  std::mt19937 gen(12);
  const Dense matrices[] = {reference::randomDense(6, 4, 0.6, gen, {1}, {2}, true),
                            reference::randomDense(3, 5, 0.8, gen, {}, {0, 4}, true)};
  for (const Dense &a : matrices) {
    const auto c = reference::compress<Index>(a);
    const Index m = static_cast<Index>(a.m), n = static_cast<Index>(a.n);
    const std::size_t M = static_cast<std::size_t>(a.m), N = static_cast<std::size_t>(a.n);
    const std::vector<double> xr = randomVector(N, gen), xi = randomVector(N, gen);
    const std::vector<double> tr = randomVector(M, gen), ti = randomVector(M, gen);
    std::vector<double> yr, yi, zr, zi;
    reference::multiplyComplex(a, xr, xi, yr, yi);
    // The transpose (no conjugation) of a is (a.re', a.im').
    Dense at = reference::transpose(a);
    // The imaginary part is passed as the real part of a temporary matrix, so that the same
    // transpose moves it; at.im then matches the n x m shape of at.re.
    at.im = reference::transpose(Dense{a.m, a.n, a.im, {}}).re;
    reference::multiplyComplex(at, tr, ti, zr, zi);
    const std::vector<Case> cases = {
        {"CSC_CmplxVecMult_CAB_double", std::vector<double>(2 * M, kNaN), concat(yr, yi),
         [&](double *y) {
           // The output is one vector in two halves: with M = 6 the real part fills entries 0 to 5
           // and the imaginary part 6 to 11.
           pixgraph::CSC_CmplxVecMult_CAB_double(m, n, c.pr.data(), c.pi.data(), c.ir.data(),
                                                 c.jc.data(), xr.data(), xi.data(), y, y + M);
         }},
        {"CSR_CmplxVecMult_CAB_double", std::vector<double>(2 * N, kNaN), concat(zr, zi),
         [&](double *y) {
           pixgraph::CSR_CmplxVecMult_CAB_double(m, n, c.pr.data(), c.pi.data(), c.ir.data(),
                                                 c.jc.data(), tr.data(), ti.data(), y, y + N);
         }},
    };
    runCases(cases, shape(a));
  }
}

// Only one triangle is stored, yet the product must be that of the whole matrix: an off-diagonal
// entry w at (i, j) has to add w*x[j] to y[i] and w*x[i] to y[j], while a diagonal entry counts
// once.
TYPED_TEST(SparseKernels, SymmetricProductsFromOneTriangle) {
  using Index = TypeParam;
  std::mt19937 gen(13);
  Dense w = reference::randomSymmetric(7, 0.5, gen, {4});
  w.at(1, 1) = 0.0;  // a row whose diagonal is not stored
  // A nonzero diagonal entry right after the missing one, so both situations occur whatever the
  // random draw gives.
  w.at(2, 2) = 0.5;
  Dense diagonal = zeros(5, 5);
  // The diagonal is 1, 2, 3, 0, 5. The zero leaves column 3 with no stored entry, so y[3] must
  // still be cleared to 0.
  for (int i = 0; i < 5; ++i) diagonal.at(i, i) = i == 3 ? 0.0 : i + 1.0;
  const Dense matrices[] = {w, diagonal, zeros(4, 4), zeros(0, 0)};
  const int p = 3;
  for (const Dense &a : matrices) {
    // Both triangles come from the same matrix and must lead to the same Wx. The _tril member gets
    // the lower one only, while CSRsymm_VecMult_CAB_double is run on each.
    const auto lower = reference::compress<Index>(reference::triangle(a, true));
    const auto upper = reference::compress<Index>(reference::triangle(a, false));
    const Index n = static_cast<Index>(a.n);
    const std::size_t N = static_cast<std::size_t>(a.n);
    const std::vector<double> x = randomVector(N, gen), X = randomVector(N * p, gen);
    const std::vector<double> Wx = reference::multiply(a, x), WX = multiplyColumns(a, X, p);
    const std::vector<double> garbage(N, kNaN), garbageP(N * p, kNaN);
    const std::vector<Case> cases = {
        {"CSRsymm_VecMult_CAB_double_tril", garbage, Wx,
         [&](double *y) {
           pixgraph::CSRsymm_VecMult_CAB_double_tril(n, lower.pr.data(), lower.ir.data(),
                                                     lower.jc.data(), x.data(), y);
         }},
        {"CSRsymm_VecMult_CAB_double, lower triangle", garbage, Wx,
         [&](double *y) {
           pixgraph::CSRsymm_VecMult_CAB_double(n, n, lower.pr.data(), lower.ir.data(),
                                                lower.jc.data(), x.data(), y);
         }},
        {"CSRsymm_VecMult_CAB_double, upper triangle", garbage, Wx,
         [&](double *y) {
           pixgraph::CSRsymm_VecMult_CAB_double(n, n, upper.pr.data(), upper.ir.data(),
                                                upper.jc.data(), x.data(), y);
         }},
        {"CSRsymm_MatMult_CAB_double", garbageP, WX,
         [&](double *Y) {
           pixgraph::CSRsymm_MatMult_CAB_double(n, static_cast<Index>(p), n, upper.pr.data(),
                                                upper.ir.data(), upper.jc.data(), X.data(), Y);
         }},
        {"CSRsymm_MatMult_CAB_double_bis", garbageP, WX,
         [&](double *Y) {
           pixgraph::CSRsymm_MatMult_CAB_double_bis(n, static_cast<Index>(p), n, lower.pr.data(),
                                                    lower.ir.data(), lower.jc.data(), X.data(), Y);
         }},
    };
    runCases(cases, "symmetric " + shape(a));
  }
}

TYPED_TEST(SparseKernels, DiagonalOnlyProductScalesEachEntry) {
  using Index = TypeParam;
  // jc[2] equals jc[3], so column 2 is empty and the three entries sit at (0,0), (1,1) and (3,3).
  const std::vector<Index> jc = {0, 1, 2, 2, 3}, ir = {0, 1, 3};
  const std::vector<double> pr = {2.0, -3.0, 0.5}, x = {1.0, 2.0, 3.0, 4.0};
  std::vector<double> y(4, kNaN);
  pixgraph::CSRsymm_VecMult_CAB_double_tril(Index(4), pr.data(), ir.data(), jc.data(), x.data(),
                                            y.data());
  // The products are 2*1, -3*2, nothing for the empty column, and 0.5*4. All are exact in double,
  // so the comparison can be exact too.
  EXPECT_EQ(y, (std::vector<double>{2.0, -6.0, 0.0, 2.0}));
}

// The complex member uses the entries on and below the diagonal only, so the
// whole symmetric matrix and its lower triangle give the same product.
TYPED_TEST(SparseKernels, ComplexSymmetricProduct) {
  using Index = TypeParam;
  std::mt19937 gen(14);
  Dense w = reference::randomSymmetric(6, 0.6, gen, {2});
  const Dense wi = reference::randomSymmetric(6, 0.6, gen, {2});
  // The two parts are drawn separately, so a position can be nonzero in one part and zero in the
  // other; the shared indices have to cover both.
  w.im = wi.re;
  const std::size_t N = 6;
  const std::vector<double> xr = randomVector(N, gen), xi = randomVector(N, gen);
  std::vector<double> yr, yi;
  reference::multiplyComplex(w, xr, xi, yr, yi);
  for (bool lowerOnly : {false, true}) {
    const auto c = reference::compress<Index>(lowerOnly ? reference::triangle(w, true) : w);
    std::vector<double> out(2 * N, kNaN);
    // As in ComplexProducts, the imaginary half of the output begins N entries after the real
    // half.
    pixgraph::CSRsymm_CmplxVecMult_CAB_double(Index(6), Index(6), c.pr.data(), c.pi.data(),
                                              c.ir.data(), c.jc.data(), xr.data(), xi.data(),
                                              out.data(), out.data() + N);
    expectNear(out, concat(yr, yi), lowerOnly ? "lower triangle" : "both triangles");
  }
}

TYPED_TEST(SparseKernels, MatrixProductByColumns) {
  using Index = TypeParam;
  std::mt19937 gen(15);
  const Dense a = reference::randomDense(5, 5, 0.5, gen, {1}, {3});
  const auto c = reference::compress<Index>(a);
  const int p = 4;
  const std::vector<double> X = randomVector(5 * p, gen);
  // Y holds 4 columns of 5 entries, all NaN at first, so the member has to clear every column and
  // not just the first.
  std::vector<double> Y(5 * p, kNaN);
  pixgraph::CSC_MatMult_CAB_double(Index(5), Index(p), Index(5), c.pr.data(), c.ir.data(),
                                   c.jc.data(), X.data(), 5, Y.data(), 5);
  expectNear(Y, multiplyColumns(a, X, p), "CSC_MatMult_CAB_double");
}

TYPED_TEST(SparseKernels, TriangularSolves) {
  using Index = TypeParam;
  std::mt19937 gen(16);
  Dense t = reference::triangle(reference::randomDense(6, 6, 0.6, gen), true);
  // The diagonal becomes 1.5, -1.75, 2, -2.25, 2.5, -2.75. A triangular solve divides by it, so no
  // entry may be zero or missing; the changing sign shows a solve that drops the sign of the
  // pivot.
  for (int i = 0; i < 6; ++i) t.at(i, i) = (i % 2 ? -1.0 : 1.0) * (1.5 + 0.25 * i);
  const Dense r = reference::transpose(t);  // upper, diagonal last in each column
  const auto lower = reference::compress<Index>(t);
  const auto upper = reference::compress<Index>(r);
  const std::vector<double> b = randomVector(6, gen);
  // Builds the callable for one solve. `member` is copied because it is a parameter that ends with
  // this call; the compressed matrix and b are held by reference and outlive the table.
  auto solve = [&](auto member, const reference::Compressed<Index> &c) {
    return [&, member](double *x) {
      member(Index(6), c.pr.data(), c.ir.data(), c.jc.data(), b.data(), x);
    };
  };
  using pixgraph::CSC_VecTriangSlvLD_CAB_double;
  using pixgraph::CSC_VecTriangSlvUD_CAB_double;
  using pixgraph::CSR_VecTriangSlvLD_CAB_double;
  using pixgraph::CSR_VecTriangSlvUD_CAB_double;
  const std::vector<double> garbage(6, kNaN);
  // The lower system is solved from the first unknown down, the upper one from the last unknown
  // up. As R = T', these two solutions serve all four members.
  const std::vector<double> lowerSolution = reference::solveTriangular(t, b, true);
  const std::vector<double> upperSolution = reference::solveTriangular(r, b, false);
  const std::vector<Case> cases = {
      {"CSC_VecTriangSlvLD_CAB_double: T x = b", garbage, lowerSolution,
       solve(CSC_VecTriangSlvLD_CAB_double<Index>, lower)},
      {"CSC_VecTriangSlvUD_CAB_double: R x = b", garbage, upperSolution,
       solve(CSC_VecTriangSlvUD_CAB_double<Index>, upper)},
      // Read by rows, the host's R is R' = T and the host's T is T' = R.
      {"CSR_VecTriangSlvLD_CAB_double: R' x = b", garbage, lowerSolution,
       solve(CSR_VecTriangSlvLD_CAB_double<Index>, upper)},
      {"CSR_VecTriangSlvUD_CAB_double: T' x = b", garbage, upperSolution,
       solve(CSR_VecTriangSlvUD_CAB_double<Index>, lower)},
      {"CSR_VecTriangSlvLD_CAB_double then CSC_VecTriangSlvUD_CAB_double: R'R x = b", garbage,
       reference::solveTriangular(r, lowerSolution, false),
       [&](double *x) {
         // R'R x = b takes two steps in a fixed order: R' z = b gives z, which equals
         // lowerSolution, and then R x = z gives x. Both steps read the same upper arrays, first
         // by rows and then by columns.
         std::vector<double> between(6, kNaN);
         CSR_VecTriangSlvLD_CAB_double(Index(6), upper.pr.data(), upper.ir.data(), upper.jc.data(),
                                       b.data(), between.data());
         CSC_VecTriangSlvUD_CAB_double(Index(6), upper.pr.data(), upper.ir.data(), upper.jc.data(),
                                       between.data(), x);
       }},
  };
  runCases(cases, "6 x 6 triangular");
}

// With nothing to visit a member reads no entry (the arrays here are null),
// and a CAB member still clears its whole output.
TYPED_TEST(SparseKernels, NoRowsOrColumns) {
  using Index = TypeParam;
  // With no columns the pointer array still has its one entry, 0, so a member may read jc[0] even
  // though the other arrays are null.
  const Index jc[] = {0};
  const double *none = nullptr;
  const Index *noIndex = nullptr;
  std::vector<double> y(3, kNaN);
  // Three rows and no columns: the output has length 3 and must change from NaN to zeros without
  // any entry being read.
  pixgraph::CSC_VecMult_CAB_double(Index(3), Index(0), none, noIndex, jc, none, y.data());
  EXPECT_EQ(y, std::vector<double>(3, 0.0));
  std::vector<double> yr(3, kNaN), yi(3, kNaN);
  pixgraph::CSC_CmplxVecMult_CAB_double(Index(3), Index(0), none, none, noIndex, jc, none, none,
                                        yr.data(), yi.data());
  EXPECT_EQ(concat(yr, yi), std::vector<double>(6, 0.0));
  // In the calls that follow the output has length 0, so y must keep its 7s. They can share one
  // vector because any write into it would still show in the final check.
  y.assign(3, 7.0);
  pixgraph::CSR_VecMult_CAB_double(Index(3), Index(0), none, noIndex, jc, none, y.data());
  pixgraph::CSRsymm_VecMult_CAB_double_tril(Index(0), none, noIndex, jc, none, y.data());
  pixgraph::CSC_VecTriangSlvLD_CAB_double(Index(0), none, noIndex, jc, none, y.data());
  // A solve that runs backward from n - 1 has to deal with n = 0 first, since for the unsigned
  // index type that difference wraps around.
  pixgraph::CSC_VecTriangSlvUD_CAB_double(Index(0), none, noIndex, jc, none, y.data());
  pixgraph::CSR_VecTriangSlvLD_CAB_double(Index(0), none, noIndex, jc, none, y.data());
  pixgraph::CSR_VecTriangSlvUD_CAB_double(Index(0), none, noIndex, jc, none, y.data());
  EXPECT_EQ(y, std::vector<double>(3, 7.0));
}

}  // namespace
