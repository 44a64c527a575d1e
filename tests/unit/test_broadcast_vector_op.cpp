// broadcast_vector_op through the own host: the worked row and col cases in
// place and into a new array, the untouched tail beyond g n, complex
// products, random arrays of both classes and complexities against the
// products written out, the system's four messages to the letter, the
// checked wrappers' reports, the inputs left open, and every failed
// allocation, with both texts freed on every exit.
#include <gtest/gtest.h>

#include <complex>
#include <random>
#include <string>
#include <vector>

#include "gateway_checks.h"

using namespace mexhost;
using gateway::args;

namespace {

const char *const kGateway = "discretise/broadcast_vector_op.cpp";

CallResult callOp(int nlhs, const std::vector<const mxArray *> &inputs,
                  const CallOptions &options = CallOptions()) {
  return plugin("broadcast_vector_op").call(nlhs, inputs, options);
}

CallResult callOp(int nlhs, const mxArray *A, const mxArray *v, const char *op,
                  const char *direction, const CallOptions &options = CallOptions()) {
  auto o = string(op), d = string(direction);
  return callOp(nlhs, {A, v, o.get(), d.get()}, options);
}

// A complex array of the given class; values are converted to the class.
ArrayPtr complexArray(mxClassID classId, const std::vector<mwSize> &dims,
                      const std::vector<double> &re, const std::vector<double> &im) {
  ArrayPtr a(
      mxCreateNumericArray(static_cast<mwSize>(dims.size()), dims.data(), classId, mxCOMPLEX));
  for (std::size_t k = 0; k < re.size(); ++k) {
    if (classId == mxDOUBLE_CLASS) {
      mxGetPr(a.get())[k] = re[k];
      mxGetPi(a.get())[k] = im[k];
    } else {
      static_cast<float *>(mxGetData(a.get()))[k] = static_cast<float>(re[k]);
      static_cast<float *>(mxGetImagData(a.get()))[k] = static_cast<float>(im[k]);
    }
  }
  return a;
}

// What a successful call leaves in the result: B, or A itself in place.
struct Outcome {
  std::vector<double> re, im;
};

Outcome resultOf(const CallResult &r, const mxArray *A, bool inPlace) {
  EXPECT_TRUE(r.ok) << r.errorText;
  EXPECT_EQ(r.leftBlocks, 0);
  EXPECT_EQ(r.leftArrays, 0);
  const mxArray *result = inPlace ? A : r.out(0);
  if (!r.ok || result == nullptr) return {};
  if (!inPlace) {
    EXPECT_EQ(mxGetClassID(result), mxGetClassID(A));
    EXPECT_EQ(mxIsComplex(result), mxIsComplex(A));
    const mwSize ndim = mxGetNumberOfDimensions(A);
    EXPECT_EQ(std::vector<mwSize>(mxGetDimensions(result), mxGetDimensions(result) + ndim),
              std::vector<mwSize>(mxGetDimensions(A), mxGetDimensions(A) + ndim));
  }
  return {values(result), mxIsComplex(result) ? imagValues(result) : std::vector<double>()};
}

}  // namespace

TEST(BroadcastVectorOp, WorkedCasesInPlaceAndNew) {
  struct Case {
    const char *what;
    int rows, cols;
    std::vector<double> A, v;
    const char *direction;
    std::vector<double> inPlace, fresh;  // column-major
  };
  const Case cases[] = {
      {"row", 2, 2, {1, 3, 2, 4}, {10, 20}, "row", {10, 30, 40, 80}, {10, 30, 40, 80}},
      {"col", 2, 2, {1, 3, 2, 4}, {10, 20}, "col", {10, 60, 20, 80}, {10, 60, 20, 80}},
      {"g = 1 keeps the tail", 1, 3, {1, 2, 3}, {2, 2}, "col", {2, 4, 3}, {2, 4, 0}},
      {"g = 1 in rows too", 1, 3, {1, 2, 3}, {2, 5}, "row", {2, 10, 3}, {2, 10, 0}},
      {"v longer than A: g = 0", 1, 2, {1, 2}, {3, 3, 3}, "row", {1, 2}, {0, 0}},
      {"empty A", 0, 3, {}, {4}, "col", {}, {}},
  };
  for (const Case &c : cases) {
    auto v = dense(1, static_cast<mwSize>(c.v.size()), c.v);
    auto A = dense(c.rows, c.cols, c.A);
    CallResult r = callOp(1, A.get(), v.get(), ".*", c.direction);
    EXPECT_EQ(resultOf(r, A.get(), false).re, c.fresh) << c.what;
    EXPECT_EQ(values(A.get()), c.A) << c.what << ": with an output A is unchanged";
    r = callOp(0, A.get(), v.get(), ".*", c.direction);
    EXPECT_EQ(resultOf(r, A.get(), true).re, c.inPlace) << c.what;
    EXPECT_EQ(r.out(0), nullptr) << c.what << ": in place no output is set";
  }
}

TEST(BroadcastVectorOp, ComplexProducts) {
  for (mxClassID cls : {mxDOUBLE_CLASS, mxSINGLE_CLASS}) {
    SCOPED_TRACE(cls == mxDOUBLE_CLASS ? "double" : "single");
    // (1 + 2i)(3 + 4i) = -5 + 10i, in place and new alike.
    auto v = complexArray(cls, {1, 1}, {3}, {4});
    for (bool inPlace : {false, true}) {
      auto A = complexArray(cls, {1, 1}, {1}, {2});
      Outcome o =
          resultOf(callOp(inPlace ? 0 : 1, A.get(), v.get(), ".*", "col"), A.get(), inPlace);
      EXPECT_EQ(o.re, std::vector<double>{-5});
      EXPECT_EQ(o.im, std::vector<double>{10});
    }
    // A real with v complex: only the real part of v is used, the result is real.
    auto real = numeric(cls, 1, 2, {1, 2});
    CallResult r = callOp(1, real.get(), v.get(), ".*", "row");
    Outcome o = resultOf(r, real.get(), false);
    EXPECT_EQ(o.re, (std::vector<double>{3, 6}));
    EXPECT_FALSE(mxIsComplex(r.out(0)));
    // A complex with v real: v's imaginary part counts as zero.
    auto realV = numeric(cls, 1, 1, {3});
    for (bool inPlace : {false, true}) {
      auto A = complexArray(cls, {1, 2}, {1, 2}, {2, -1});
      o = resultOf(callOp(inPlace ? 0 : 1, A.get(), realV.get(), ".*", "col"), A.get(), inPlace);
      EXPECT_EQ(o.re, (std::vector<double>{3, 6}));
      EXPECT_EQ(o.im, (std::vector<double>{6, -3}));
    }
  }
  // In place A may be its own factor: both parts of each element are read
  // before either is written.
  auto A = complexArray(mxDOUBLE_CLASS, {1, 2}, {1, 2}, {2, 1});
  Outcome o = resultOf(callOp(0, A.get(), A.get(), ".*", "col"), A.get(), true);
  EXPECT_EQ(o.re, (std::vector<double>{-3, 3}));
  EXPECT_EQ(o.im, (std::vector<double>{4, 4}));
}

// Every class, complexity, direction and destination on random arrays whose
// element count is not a multiple of n, against the products written out in
// the class's own arithmetic.
TEST(BroadcastVectorOp, RandomArraysMatchTheProducts) {
  std::mt19937 gen(3);
  std::uniform_int_distribution<int> small(-9, 9);
  struct Shape {
    std::vector<mwSize> dims;
    std::size_t n;
  };
  const Shape shapes[] = {{{4, 5}, 4},    {{4, 5}, 5},  {{3, 7}, 4},
                          {{2, 3, 4}, 6}, {{17, 1}, 1}, {{5, 3}, 16}};
  for (mxClassID cls : {mxDOUBLE_CLASS, mxSINGLE_CLASS})
    for (bool complexA : {false, true})
      for (bool complexV : {false, true})
        for (const char *direction : {"row", "col"})
          for (bool inPlace : {false, true})
            for (const Shape &s : shapes) {
              std::size_t E = 1;
              for (mwSize d : s.dims) E *= static_cast<std::size_t>(d);
              // Quarters keep every product exact in single as well.
              auto draw = [&](std::size_t count) {
                std::vector<double> out(count);
                for (double &x : out) x = small(gen) / 4.0;
                return out;
              };
              const std::vector<double> ar = draw(E), ai = draw(E), vr = draw(s.n), vi = draw(s.n);
              ArrayPtr A =
                  complexA ? complexArray(cls, s.dims, ar, ai) : numericND(cls, s.dims, ar);
              ArrayPtr v = complexV ? complexArray(cls, {1, mwSize(s.n)}, vr, vi)
                                    : numeric(cls, 1, mwSize(s.n), vr);
              const bool col = std::string(direction) == "col";
              const std::size_t g = E / s.n;
              Outcome expected;
              expected.re.assign(E, 0.0);
              if (complexA) expected.im.assign(E, 0.0);
              if (inPlace) expected = {ar, complexA ? ai : std::vector<double>()};
              for (std::size_t k = 0; k < g * s.n; ++k) {
                const std::size_t i = col ? k % s.n : k / g;
                const double yi = complexA && complexV ? vi[i] : 0.0;
                const std::complex<double> p = std::complex<double>(ar[k], complexA ? ai[k] : 0.0) *
                                               std::complex<double>(vr[i], yi);
                expected.re[k] = p.real();
                if (complexA) expected.im[k] = p.imag();
              }
              CallResult r = callOp(inPlace ? 0 : 1, A.get(), v.get(), ".*", direction);
              const Outcome o = resultOf(r, A.get(), inPlace);
              const std::string what = std::string(cls == mxDOUBLE_CLASS ? "double" : "single") +
                                       (complexA ? " complex A" : " real A") +
                                       (complexV ? ", complex v, " : ", real v, ") + direction +
                                       (inPlace ? ", in place, " : ", new, ") + "E " +
                                       std::to_string(E) + ", n " + std::to_string(s.n);
              EXPECT_EQ(o.re, expected.re) << what;
              EXPECT_EQ(o.im, expected.im) << what;
            }
}

// A call of two outputs fails whatever it does, so it must not write over A
// first; the operator and direction are still checked before.
TEST(BroadcastVectorOp, TwoOutputsAreRefusedWithoutWritingA) {
  auto A = dense(1, 2, {1, 2});
  auto v = dense(1, 1, {3});
  auto op = string(".*"), row = string("row"), rows = string("rows");
  using gateway::exactly;
  // Both texts are read, and freed, before the output count is looked at.
  const gateway::Refusal cases[] = {
      {"two outputs",
       {A.get(), v.get(), op.get(), row.get()},
       exactly("broadcast_vector_op:nargout",
               "broadcast_vector_op returns at most one output, B; 2 were requested."),
       2,
       2},
      {"three outputs",
       {A.get(), v.get(), op.get(), row.get()},
       exactly("broadcast_vector_op:nargout",
               "broadcast_vector_op returns at most one output, B; 3 were requested."),
       3,
       2},
      {"two outputs, an unknown direction",
       {A.get(), v.get(), op.get(), rows.get()},
       exactly("", "enter col or row\n"),
       2,
       2},
  };
  gateway::expectRefused("broadcast_vector_op", cases);
}

TEST(BroadcastVectorOp, SystemMessages) {
  struct Case {
    bool intA;
    const char *op, *direction;
    const char *text;
  };
  const Case cases[] = {
      {false, ".*", "rows", "enter col or row\n"},
      {false, ".*", "Row", "enter col or row\n"},
      {false, ".*", "", "enter col or row\n"},
      // The direction is checked before the operator.
      {false, "+", "COL", "enter col or row\n"},
      {false, "-", "col ", "enter col or row\n"},
      {false, "+", "row", "todo\n"},
      {false, "-", "row", "enter +,.*\n"},
      {false, "*", "col", "enter +,.*\n"},
      {false, ".* ", "col", "enter +,.*\n"},
      {true, ".*", "row", "wrong input class type\n"},
      // The class is checked after the texts.
      {true, ".*", "rows", "enter col or row\n"},
  };
  // Both texts are read, and freed, before any of these messages; with an
  // output, an int32 A has its output made, and destroyed, before its class
  // is refused.
  for (int nlhs : {0, 1}) {
    std::vector<gateway::Refusal> refusals;
    for (const Case &c : cases) {
      ArrayPtr A = c.intA ? numeric(mxINT32_CLASS, 1, 2, {1, 2}) : dense(1, 2, {1, 2});
      const bool madeOutput = c.intA && nlhs == 1 && c.text[0] == 'w';
      refusals.push_back(
          {std::string(c.op) + " " + c.direction,
           args(std::move(A), dense(1, 2, {3, 4}), string(c.op), string(c.direction)),
           gateway::exactly("", c.text), nlhs, madeOutput ? 3 : 2});
    }
    gateway::expectRefused("broadcast_vector_op", refusals);
  }
}

TEST(BroadcastVectorOp, CheckedWrapperReports) {
  auto A = dense(1, 2, {1, 2});
  auto single = numeric(mxSINGLE_CLASS, 1, 2, {1, 2});
  auto v = dense(1, 2, {3, 4});
  auto intV = numeric(mxINT32_CLASS, 1, 2, {3, 4});
  auto text = string("ab");
  auto op = string(".*"), row = string("row"), number = scalar(1);
  // The wrappers' call sites in the order they stand in the gateway: v's
  // imaginary part (in doubleParts), the element counts of v and A, the
  // operator's and the direction's texts, the new output.
  auto illegal = [](const char *call, const char *problem, int site) {
    return gateway::illegalCall(call, kGateway, problem, site);
  };
  const gateway::Refusal cases[] = {
      {"null v",
       {A.get(), nullptr, op.get(), row.get()},
       illegal("mxGetNumberOfElements", "Invalid NULL input (input #1)", 2)},
      {"null A",
       {nullptr, v.get(), op.get(), row.get()},
       illegal("mxGetNumberOfElements", "Invalid NULL input (input #1)", 3)},
      {"numeric operator",
       {A.get(), v.get(), number.get(), row.get()},
       illegal("mxArrayToString", "non-character array / out of memory", 4),
       0,
       1},
      {"null direction",
       {A.get(), v.get(), op.get(), nullptr},
       illegal("mxArrayToString", "Invalid NULL input (input #1)", 5),
       0,
       1},
      {"numeric direction",
       {A.get(), v.get(), op.get(), number.get()},
       illegal("mxArrayToString", "non-character array / out of memory", 5),
       1,
       2},
      {"int32 v for double A",
       {A.get(), intV.get(), op.get(), row.get()},
       illegal("mxGetPi", "input array is not a double (input #1)", 1),
       0,
       2},
      // The new output is left to the host.
      {"single v for double A",
       {A.get(), single.get(), op.get(), row.get()},
       illegal("mxGetPi", "input array is not a double (input #1)", 1),
       1,
       3,
       1},
      // With an output, an A that cannot be created is reported before the class check.
      {"char A with an output",
       {text.get(), v.get(), op.get(), row.get()},
       illegal("mxCreateNumericArray", "Invalid class type (input #3)", 6),
       1,
       2},
      {"char A in place",
       {text.get(), v.get(), op.get(), row.get()},
       gateway::exactly("", "wrong input class type\n"),
       0,
       2},
  };
  gateway::expectRefused("broadcast_vector_op", cases);
}

TEST(BroadcastVectorOp, InputsLeftOpen) {
  auto A = dense(2, 2, {1, 2, 3, 4});
  auto single = numeric(mxSINGLE_CLASS, 2, 2, {1, 2, 3, 4});
  auto v = dense(1, 2, {3, 4});
  auto emptyV = dense(0, 1, {});
  auto doubleV = dense(1, 2, {3, 4});
  auto int8V = numeric(mxINT8_CLASS, 1, 2, {3, 4});
  auto sparseA = sparse(2, 2, {0, 1, 1}, {0}, {1.0});
  auto sparseV = sparse(1, 2, {0, 1, 1}, {0}, {1.0});
  auto op = string(".*"), row = string("row");
  using gateway::exactly;
  using gateway::withId;
  // The texts are read (and freed) before these checks and, with an output,
  // the output is made (and destroyed) too.
  for (int nlhs : {0, 1}) {
    const long made = 2 + nlhs;
    const gateway::Refusal cases[] = {
        {"no input",
         {},
         exactly("broadcast_vector_op:nargin",
                 "broadcast_vector_op needs four inputs: A, v, the operator and the direction; "
                 "got 0."),
         nlhs},
        {"three inputs", {A.get(), v.get(), op.get()}, withId("broadcast_vector_op:nargin"), nlhs},
        {"v with no elements",
         {A.get(), emptyV.get(), op.get(), row.get()},
         withId("broadcast_vector_op:emptyVector"),
         nlhs,
         made},
        {"sparse A",
         {sparseA.get(), v.get(), op.get(), row.get()},
         withId("broadcast_vector_op:sparse"),
         nlhs,
         made},
        {"sparse v",
         {A.get(), sparseV.get(), op.get(), row.get()},
         withId("broadcast_vector_op:sparse"),
         nlhs,
         made},
        {"double v for single A",
         {single.get(), doubleV.get(), op.get(), row.get()},
         withId("broadcast_vector_op:vectorClass"),
         nlhs,
         made},
        {"int8 v for single A",
         {single.get(), int8V.get(), op.get(), row.get()},
         withId("broadcast_vector_op:vectorClass"),
         nlhs,
         made},
    };
    gateway::expectRefused("broadcast_vector_op", cases);
  }
}

TEST(BroadcastVectorOp, EveryFailedAllocationEndsWithAnError) {
  auto v = dense(1, 2, {10, 20});
  gateway::SiteLines sites;
  for (int nlhs : {0, 1}) {
    for (long k = 0;; ++k) {
      ASSERT_LT(k, 10);
      auto A = dense(2, 2, {1, 3, 2, 4});
      CallResult r = callOp(nlhs, A.get(), v.get(), ".*", "row", CallOptions{k});
      EXPECT_FALSE(r.exceptionEscaped);
      EXPECT_EQ(r.leftBlocks, 0) << "allocation " << k << ": both texts are freed";
      EXPECT_EQ(r.leftArrays, 0) << "allocation " << k;
      if (r.ok) {
        // The two texts, and the result when one is requested.
        EXPECT_EQ(r.allocations, nlhs == 1 ? 3 : 2);
        EXPECT_EQ(resultOf(r, A.get(), nlhs == 0).re, (std::vector<double>{10, 30, 40, 80}));
        break;
      }
      EXPECT_EQ(values(A.get()), (std::vector<double>{1, 3, 2, 4}));
      // The operator's text (site 1), the direction's (site 2), then the output.
      gateway::expectError(r,
                           k < 2 ? gateway::illegalCall("mxArrayToString", kGateway,
                                                        "non-character array / out of memory",
                                                        static_cast<int>(k) + 1)
                                 : gateway::withId("broadcast_vector_op:outOfMemory"),
                           sites, "allocation " + std::to_string(k));
    }
  }
}
