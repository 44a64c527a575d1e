// diag_scale_sparse through the own host: diag(d1)*S*diag(d2) against the
// dense product for every combination of given and empty factors, real and
// complex S, the pattern and capacity kept as they are (scaled zeros stay
// stored), every fixed message in its order, the refused factors that would
// be read outside their arrays, a failed creation, and the form without an
// output that scales S where it is.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "gateway_checks.h"
#include "sparse_reference.h"

using namespace mexhost;
using gateway::args;
using reference::Dense;

namespace {

// Runs the plug-in on owning pointers through gateway::call. The tests that vary the call options
// use it, while the others call the plug-in directly with borrowed pointers.
CallResult scale(const std::vector<ArrayPtr> &inputs, int nlhs = 1,
                 const CallOptions &o = CallOptions()) {
  return gateway::call("diag_scale_sparse", nlhs, inputs, o);
}

// diag(d1)*a*diag(d2), an empty factor leaving its side alone.
Dense scaled(Dense a, const std::vector<double> &d1, const std::vector<double> &d2) {
  // Values lie column by column, so entry (i, j) is at i + j * a.m: in a 6 x 5 matrix, row 2 of
  // column 3 is at 2 + 3 * 6 = 20.
  for (int j = 0; j < a.n; ++j)
    for (int i = 0; i < a.m; ++i) {
      // The emptiness test comes before the indexing, so an empty factor counts as 1.0 and is not
      // read. A factor that is not empty needs a.m values for d1 or a.n values for d2.
      const double f = (d1.empty() ? 1.0 : d1[i]) * (d2.empty() ? 1.0 : d2[j]);
      const std::size_t e = static_cast<std::size_t>(i + j * a.m);
      a.re[e] *= f;
      // The factors are real, so the imaginary part scales on its own, with no cross terms between
      // the two parts.
      if (!a.im.empty()) a.im[e] *= f;
    }
  return a;
}

// Checks a result in two ways: its pattern, capacity and complexity against S itself, and its
// values against the dense product, looked up only at the positions S stores. A stored entry that
// was scaled to zero therefore still has to be present in the result.
void expectScaled(const CallResult &r, const mxArray *S, const Dense &want,
                  const std::string &what) {
  // A fatal assertion leaves only this helper, so a caller that loops over cases goes on with the
  // next one.
  ASSERT_TRUE(r.ok) << what << ": " << r.errorText;
  const SparseCopy got = readSparse(r.out(0)), s = readSparse(S);
  EXPECT_EQ(got.rows, s.rows) << what;
  EXPECT_EQ(got.cols, s.cols) << what;
  EXPECT_EQ(got.nzmax, s.nzmax) << what;
  EXPECT_EQ(got.jc, s.jc) << what;
  EXPECT_EQ(got.ir, s.ir) << what;
  EXPECT_EQ(got.pi.empty(), s.pi.empty()) << what;
  std::vector<double> wantPr, wantPi;
  // Walks S in storage order, so that wantPr[k] lines up with got.pr[k]. With jc = {0, 1, 2}, ir =
  // {2, 0} and three rows, entry 0 is looked up at 2 + 0 * 3 = 2 and entry 1 at 0 + 1 * 3 = 3.
  for (std::size_t c = 0; c < s.cols; ++c)
    for (long long k = s.jc[c]; k < s.jc[c + 1]; ++k) {
      const std::size_t e = static_cast<std::size_t>(s.ir[static_cast<std::size_t>(k)]) +
                            c * static_cast<std::size_t>(want.m);
      wantPr.push_back(want.re[e]);
      if (!want.im.empty()) wantPi.push_back(want.im[e]);
    }
  // The sizes must agree before the loop below, which indexes got.pr by the length of wantPr.
  ASSERT_EQ(got.pr.size(), wantPr.size()) << what;
  for (std::size_t k = 0; k < wantPr.size(); ++k) {
    // The reference multiplies the two factors first and then the value. Another order of the same
    // products may round differently, hence a tolerance and not equality.
    EXPECT_NEAR(got.pr[k], wantPr[k], 1e-14) << what << ", entry " << k;
    if (!wantPi.empty()) {
      EXPECT_NEAR(got.pi[k], wantPi[k], 1e-14) << what << ", entry " << k;
    }
  }
  EXPECT_EQ(r.leftArrays, 0) << what;
  EXPECT_EQ(r.leftBlocks, 0) << what;
}

}  // namespace

TEST(DiagScaleSparse, MatchesTheDenseProduct) {
  // One generator with a fixed seed serves both passes, so the complex matrix depends on the draws
  // made for the real one. Adding or reordering draws changes the data that follows.
  std::mt19937 gen(51);
  for (bool complex : {false, true}) {
    const Dense a = reference::randomDense(6, 5, 0.5, gen, {1}, {3}, complex);
    std::vector<double> d1 = reference::randomVector(6, gen), d2 = reference::randomVector(5, gen);
    d1[0] = 0.0;  // scaled to zero, still stored
    const std::vector<double> none;
    struct Case {
      const char *what;
      ArrayPtr d1, d2;
      Dense want;
    };
    // A factor may lie in any direction: 6 x 1, 1 x 6 and 1 x 1 x 5 all count as vectors. The last
    // case gives d1 an imaginary part equal to its real part but expects the product with the real
    // part alone, so any use of the imaginary part would change the values.
    const Case cases[] = {
        {"both", column(d1), column(d2), scaled(a, d1, d2)},
        {"rows only", column(d1), dense(0, 0, {}), scaled(a, d1, none)},
        {"rows only, as a row vector", dense(1, 6, d1), dense(0, 0, {}), scaled(a, d1, none)},
        {"columns only", dense(0, 0, {}), dense(1, 5, d2), scaled(a, none, d2)},
        {"columns only, 1 x 1 x 5", dense(0, 0, {}), denseND({1, 1, 5}, d2), scaled(a, none, d2)},
        {"neither", dense(0, 0, {}), dense(0, 0, {}), a},
        {"complex factors, real parts read", complexDense(6, 1, d1, d1), column(d2),
         scaled(a, d1, d2)},
    };
    // All cases of a pass share this S, while their expected values come from the dense a. A call
    // that changed S despite having an output would give wrong values in the next case.
    const ArrayPtr S = reference::toSparse(a);
    for (const Case &c : cases) {
      const std::string what = std::string(c.what) + (complex ? ", complex S" : ", real S");
      expectScaled(plugin("diag_scale_sparse").call(1, {S.get(), c.d1.get(), c.d2.get()}), S.get(),
                   c.want, what);
    }
  }
}

// Without an output S itself is scaled: its values become the bits of the
// output form's, its pattern stays, nothing is created or allocated; on a
// matrix large enough for the threads too.
TEST(DiagScaleSparse, InPlaceIsTheOutputForm) {
  std::mt19937 gen(52);
  // The small size takes half as the third argument of randomDense and the large one 0.01. At n =
  // 3000 the dense reference has 9,000,000 elements for each part.
  for (const int n : {6, 3000}) {
    for (bool complex : {false, true}) {
      const Dense a = reference::randomDense(n, n, n > 100 ? 0.01 : 0.5, gen, {1}, {3}, complex);
      const std::vector<double> d1 = reference::randomVector(static_cast<std::size_t>(n), gen);
      const std::vector<double> d2 = reference::randomVector(static_cast<std::size_t>(n), gen);
      struct Case {
        const char *what;
        ArrayPtr d1, d2;
      };
      const Case cases[] = {{"both", column(d1), column(d2)},
                            {"rows only", column(d1), dense(0, 0, {})},
                            {"columns only", dense(0, 0, {}), column(d2)},
                            {"neither", dense(0, 0, {}), dense(0, 0, {})}};
      for (const Case &c : cases) {
        const std::string what =
            std::string(c.what) + (complex ? ", complex" : ", real") + ", n = " + std::to_string(n);
        // S is built anew for each case, because the second call below overwrites its values and a
        // later case would otherwise start from scaled data.
        const ArrayPtr S = reference::toSparse(a);
        // The output form has to run first, while S still holds its original values.
        const CallResult out =
            plugin("diag_scale_sparse").call(1, {S.get(), c.d1.get(), c.d2.get()});
        ASSERT_TRUE(out.ok) << what << ": " << out.errorText;
        // Both copies are taken before the call without an output, so they keep the expected
        // values and the old pattern when S changes.
        const SparseCopy want = readSparse(out.out(0)), before = readSparse(S.get());
        const CallResult r = plugin("diag_scale_sparse").call(0, {S.get(), c.d1.get(), c.d2.get()});
        ASSERT_TRUE(r.ok) << what << ": " << r.errorText;
        EXPECT_EQ(r.out(0), nullptr) << what;
        EXPECT_EQ(r.allocations, 0) << what;
        EXPECT_EQ(r.leftArrays, 0) << what;
        const SparseCopy got = readSparse(S.get());
        EXPECT_EQ(got.jc, before.jc) << what;
        EXPECT_EQ(got.ir, before.ir) << what;
        EXPECT_EQ(got.nzmax, before.nzmax) << what;
        // Equality without a tolerance, unlike in expectScaled: both forms have to round each
        // product alike.
        EXPECT_EQ(got.pr, want.pr) << what;
        EXPECT_EQ(got.pi, want.pi) << what;
      }
    }
  }
}

TEST(DiagScaleSparse, ShapesAndCapacity) {
  // Room for more entries than are stored: T keeps the capacity of S.
  ArrayPtr S(mxCreateSparse(3, 2, 6, mxREAL));
  // These pointers lead into S, so the writes below fill its pattern directly. jc[0] is not
  // written because a new sparse array starts with zero column starts.
  mwIndex *jc = mxGetJc(S.get()), *ir = mxGetIr(S.get());
  double *pr = mxGetPr(S.get());
  jc[1] = 1;
  jc[2] = 2;
  ir[0] = 2;
  ir[1] = 0;
  pr[0] = 4;
  pr[1] = -1;
  // Column by column, the 4 in row 2 of column 0 becomes 4 * 3 * 10 = 120 at index 2, and the -1
  // in row 0 of column 1 becomes -1 * 1 * 20 = -20 at index 3.
  Dense want{3, 2, {0, 0, 4 * 3 * 10, -1 * 1 * 20, 0, 0}, {}};
  ArrayPtr d1 = column({1, 2, 3}), d2 = column({10, 20});
  expectScaled(plugin("diag_scale_sparse").call(1, {S.get(), d1.get(), d2.get()}), S.get(), want,
               "spare capacity");
  // No columns: T is m x 0 with its one column start.
  ArrayPtr empty = sparse(4, 0, {0}, {}, {});
  ArrayPtr four = column({1, 2, 3, 4}), none = dense(0, 0, {});
  expectScaled(plugin("diag_scale_sparse").call(1, {empty.get(), four.get(), none.get()}),
               empty.get(), Dense{4, 0, {}, {}}, "4 x 0");
}

TEST(DiagScaleSparse, MessagesInTheirOrder) {
  // A valid 2 x 3 matrix with an empty middle column, so a fitting d1 has length 2 and a fitting
  // d2 length 3.
  auto S = [] { return sparse(2, 3, {0, 1, 1, 2}, {0, 1}, {1, 2}); };
  auto v = [](int n) { return column(std::vector<double>(static_cast<std::size_t>(n), 1.0)); };
  using gateway::exactly;
  // Some entries break two rules at once to fix which one is reported: a missing input comes
  // before a surplus output, and a sparse d1, here also of the wrong length, is refused for its
  // type. The trailing 2 in two entries is the number of outputs asked for. The 2 x 0 factor
  // passes the length rule, as its larger size is 2, and is stopped only by the count of its
  // values.
  const gateway::Refusal cases[] = {
      {"two inputs", args(S(), v(2)), exactly("", "Three input arguments required")},
      {"two inputs, two outputs", args(S(), v(2)), exactly("", "Three input arguments required"),
       2},
      {"four inputs", args(S(), v(2), v(3), v(3)), exactly("", "Three input arguments required")},
      {"two outputs, inputs not inspected", args(nullptr, nullptr, nullptr),
       exactly("", "Too many output arguments."), 2},
      {"full S", args(dense(2, 3, {1, 2, 3, 4, 5, 6}), v(2), v(3)),
       exactly("", "Input argument #1 must be of type sparse")},
      {"sparse d1", args(S(), S(), v(3)),
       exactly("", "Input argument #2 & #3 must be of type full")},
      {"sparse d2", args(S(), v(2), sparse(3, 1, {0, 0}, {}, {})),
       exactly("", "Input argument #2 & #3 must be of type full")},
      {"d1 of length m + 1", args(S(), v(3), v(3)),
       exactly("", "Row multiplication dimension mismatch.")},
      {"d1 wrong before d2 wrong", args(S(), v(1), v(1)),
       exactly("", "Row multiplication dimension mismatch.")},
      {"d2 of length n + 1", args(S(), v(2), v(4)),
       exactly("", "Column multiplication dimension mismatch.")},
      // The length of a factor is the larger of its two sizes.
      {"1 x 0 d2 has length 1", args(S(), v(2), dense(1, 0, {})),
       exactly("", "Column multiplication dimension mismatch.")},
      {"int32 d1", args(S(), numeric(mxINT32_CLASS, 2, 1, {1, 2}), v(3)),
       exactly("diag_scale_sparse:input",
               "The row factor d1 (input 2) must be a full double array.")},
      {"single d2", args(S(), v(2), numeric(mxSINGLE_CLASS, 1, 3, {1, 2, 3})),
       exactly("diag_scale_sparse:input",
               "The column factor d2 (input 3) must be a full double array.")},
      {"2 x 0 d1: length 2, no values", args(S(), dense(2, 0, {}), v(3)),
       exactly("diag_scale_sparse:input",
               "The row factor d1 (input 2) must hold at least 2 values, one for each row of S; "
               "got 0.")},
  };
  gateway::expectRefused("diag_scale_sparse", cases);
  // An empty factor of another class is not read.
  CallResult r = scale(args(S(), numeric(mxINT8_CLASS, 0, 0, {}), v(3)));
  EXPECT_TRUE(r.ok) << r.errorText;
}

TEST(DiagScaleSparse, FailedCreation) {
  auto inputs = args(sparse(2, 2, {0, 1, 2}, {0, 1}, {1, 2}), column({1, 2}), column({3, 4}));
  // The option picks the allocation that fails, counted from zero, so 0 hits the first one. With 1
  // the call succeeds, as the plug-in does not reach a second allocation.
  CallResult r = scale(inputs, 1, CallOptions{0});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.errorId, "");
  EXPECT_EQ(r.errorText, "Not enough space for the output matrix.");
  r = scale(inputs, 1, CallOptions{1});
  EXPECT_TRUE(r.ok) << r.errorText;
}
