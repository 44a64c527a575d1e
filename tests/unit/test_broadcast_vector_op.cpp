// broadcast_vector_op through the own host: the worked row and col cases in
// place and into a new array, the untouched tail beyond g n, complex
// products, random arrays of both classes and complexities against the
// products written out, the system's four messages to the letter, the
// checked wrappers' reports, the inputs left open, and every failed
// allocation, with both texts freed on every exit.
#include <gtest/gtest.h>

#include <complex>
#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "plugins.h"

using namespace mexhost;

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

// Line of the first line of the gateway that contains needle.
int gatewayLine(const std::string &needle) {
  std::ifstream in(std::string(PIXGRAPH_SOURCE_DIR) + "/" + kGateway);
  std::string text;
  for (int line = 1; std::getline(in, text); ++line)
    if (text.find(needle) != std::string::npos) return line;
  return -1;
}

std::string illegalCall(const std::string &call, int line, const std::string &problem) {
  return "Illegal call to " + call + " on line " + std::to_string(line) + " of \"" + kGateway +
         "\": " + problem;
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

TEST(BroadcastVectorOp, TwoOutputsWorkInPlaceAndSetNone) {
  auto A = dense(1, 2, {1, 2});
  auto v = dense(1, 1, {3});
  CallResult r = callOp(2, A.get(), v.get(), ".*", "row");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.errorId, "mexhost:outputNotAssigned");
  EXPECT_EQ(values(A.get()), (std::vector<double>{3, 6}));
  EXPECT_EQ(r.leftBlocks, 0);
}

TEST(BroadcastVectorOp, SystemMessages) {
  auto A = dense(1, 2, {1, 2});
  auto v = dense(1, 2, {3, 4});
  auto ints = numeric(mxINT32_CLASS, 1, 2, {1, 2});
  struct Case {
    const mxArray *A;
    const char *op, *direction;
    const char *text;
  };
  const Case cases[] = {
      {A.get(), ".*", "rows", "enter col or row\n"},
      {A.get(), ".*", "Row", "enter col or row\n"},
      {A.get(), ".*", "", "enter col or row\n"},
      // The direction is checked before the operator.
      {A.get(), "+", "COL", "enter col or row\n"},
      {A.get(), "-", "col ", "enter col or row\n"},
      {A.get(), "+", "row", "todo\n"},
      {A.get(), "-", "row", "enter +,.*\n"},
      {A.get(), "*", "col", "enter +,.*\n"},
      {A.get(), ".* ", "col", "enter +,.*\n"},
      {ints.get(), ".*", "row", "wrong input class type\n"},
      // The class is checked after the texts.
      {ints.get(), ".*", "rows", "enter col or row\n"},
  };
  for (const Case &c : cases)
    for (int nlhs : {0, 1}) {
      CallResult r = callOp(nlhs, c.A, v.get(), c.op, c.direction);
      const std::string what =
          std::string(c.op) + " " + c.direction + ", " + std::to_string(nlhs) + " output(s)";
      EXPECT_FALSE(r.ok) << what;
      EXPECT_EQ(r.errorId, "") << what;
      EXPECT_EQ(r.errorText, c.text) << what;
      EXPECT_EQ(r.leftBlocks, 0) << what << ": both texts are freed";
      EXPECT_EQ(r.leftArrays, 0) << what;
      EXPECT_EQ(values(A.get()), (std::vector<double>{1, 2})) << what;
    }
}

TEST(BroadcastVectorOp, CheckedWrapperReports) {
  auto A = dense(1, 2, {1, 2});
  auto single = numeric(mxSINGLE_CLASS, 1, 2, {1, 2});
  auto v = dense(1, 2, {3, 4});
  auto intV = numeric(mxINT32_CLASS, 1, 2, {3, 4});
  auto text = string("ab");
  auto op = string(".*"), row = string("row"), number = scalar(1);
  const int elementsLine = gatewayLine("mxGetNumberOfElementsChecked(v)");
  const int aElementsLine = gatewayLine("mxGetNumberOfElementsChecked(A)");
  const int opLine = gatewayLine("mxArrayToStringChecked(prhs[2])");
  const int directionLine = gatewayLine("mxArrayToStringChecked(prhs[3])");
  const int createLine = gatewayLine("mxCreateNumericArrayChecked(");
  const int vPiLine = gatewayLine("p.vi = mxGetPiChecked(v)");
  struct Case {
    const char *what;
    int nlhs;
    std::vector<const mxArray *> inputs;
    std::string text;
  };
  const Case cases[] = {
      {"null v",
       1,
       {A.get(), nullptr, op.get(), row.get()},
       illegalCall("mxGetNumberOfElements", elementsLine, "Invalid NULL input (input #1)")},
      {"null A",
       1,
       {nullptr, v.get(), op.get(), row.get()},
       illegalCall("mxGetNumberOfElements", aElementsLine, "Invalid NULL input (input #1)")},
      {"numeric operator",
       0,
       {A.get(), v.get(), number.get(), row.get()},
       illegalCall("mxArrayToString", opLine, "non-character array / out of memory")},
      {"null direction",
       0,
       {A.get(), v.get(), op.get(), nullptr},
       illegalCall("mxArrayToString", directionLine, "Invalid NULL input (input #1)")},
      {"numeric direction",
       1,
       {A.get(), v.get(), op.get(), number.get()},
       illegalCall("mxArrayToString", directionLine, "non-character array / out of memory")},
      {"int32 v for double A",
       0,
       {A.get(), intV.get(), op.get(), row.get()},
       illegalCall("mxGetPi", vPiLine, "input array is not a double (input #1)")},
      {"single v for double A",
       1,
       {A.get(), single.get(), op.get(), row.get()},
       illegalCall("mxGetPi", vPiLine, "input array is not a double (input #1)")},
      // With an output, an A that cannot be created is reported before the class check.
      {"char A with an output",
       1,
       {text.get(), v.get(), op.get(), row.get()},
       illegalCall("mxCreateNumericArray", createLine, "Invalid class type (input #3)")},
      {"char A in place",
       0,
       {text.get(), v.get(), op.get(), row.get()},
       "wrong input class type\n"},
  };
  for (const Case &c : cases) {
    CallResult r = callOp(c.nlhs, c.inputs);
    EXPECT_FALSE(r.ok) << c.what;
    EXPECT_EQ(r.errorText, c.text) << c.what;
    EXPECT_EQ(r.leftBlocks, 0) << c.what << ": both texts are freed";
    EXPECT_EQ(values(A.get()), (std::vector<double>{1, 2})) << c.what;
  }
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
  struct Case {
    const char *what;
    std::vector<const mxArray *> inputs;
    const char *id;
  };
  const Case cases[] = {
      {"no input", {}, "broadcast_vector_op:nargin"},
      {"three inputs", {A.get(), v.get(), op.get()}, "broadcast_vector_op:nargin"},
      {"v with no elements",
       {A.get(), emptyV.get(), op.get(), row.get()},
       "broadcast_vector_op:emptyVector"},
      {"sparse A", {sparseA.get(), v.get(), op.get(), row.get()}, "broadcast_vector_op:sparse"},
      {"sparse v", {A.get(), sparseV.get(), op.get(), row.get()}, "broadcast_vector_op:sparse"},
      {"double v for single A",
       {single.get(), doubleV.get(), op.get(), row.get()},
       "broadcast_vector_op:vectorClass"},
      {"int8 v for single A",
       {single.get(), int8V.get(), op.get(), row.get()},
       "broadcast_vector_op:vectorClass"},
  };
  for (const Case &c : cases)
    for (int nlhs : {0, 1}) {
      CallResult r = callOp(nlhs, c.inputs);
      EXPECT_FALSE(r.ok) << c.what;
      EXPECT_EQ(r.errorId, c.id) << c.what << ": " << r.errorText;
      EXPECT_FALSE(r.errorText.empty()) << c.what;
      EXPECT_EQ(r.leftBlocks, 0) << c.what;
      EXPECT_EQ(r.leftArrays, 0) << c.what;
      EXPECT_EQ(values(A.get()), (std::vector<double>{1, 2, 3, 4})) << c.what;
      EXPECT_EQ(values(single.get()), (std::vector<double>{1, 2, 3, 4})) << c.what;
    }
}

TEST(BroadcastVectorOp, EveryFailedAllocationEndsWithAnError) {
  auto v = dense(1, 2, {10, 20});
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
      if (k < 2) {
        const int line = gatewayLine(k == 0 ? "mxArrayToStringChecked(prhs[2])"
                                            : "mxArrayToStringChecked(prhs[3])");
        EXPECT_EQ(r.errorText,
                  illegalCall("mxArrayToString", line, "non-character array / out of memory"));
      } else {
        EXPECT_EQ(r.errorId, "broadcast_vector_op:outOfMemory") << r.errorText;
      }
    }
  }
}
