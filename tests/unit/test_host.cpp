// Tests of the own MEX host: the array model, builders and readers through
// the C API outside any call, and the call machinery through host_probe.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "mexhost.h"
#include "plugins.h"

using namespace mexhost;

namespace {

// Every test must give back every array and block it made, whatever path it takes.
class Host : public ::testing::Test {
 protected:
  // Takes the counts at the start of each test, so that TearDown compares against them and not
  // against zero. Arrays that were alive before the test do not matter.
  void SetUp() override {
    arrays_ = liveArrays();
    blocks_ = liveBlocks();
  }
  // Runs after the test body has returned, when its local ArrayPtr objects have already released
  // their arrays.
  void TearDown() override {
    EXPECT_EQ(liveArrays(), arrays_);
    EXPECT_EQ(liveBlocks(), blocks_);
  }

 private:
  long arrays_ = 0, blocks_ = 0;
};

// Calls host_probe with the command text as its first input and rest behind it. The text array
// lives until the call has returned. A failAt of -1 lets every allocation succeed, and k >= 0
// makes the allocation with that number fail, counting from zero.
CallResult run(int nlhs, const std::string &command, std::vector<const mxArray *> rest = {},
               long failAt = -1) {
  ArrayPtr name = string(command);
  rest.insert(rest.begin(), name.get());
  CallOptions options;
  options.failAt = failAt;
  return plugin("host_probe").call(nlhs, rest, options);
}

// Copies the sizes out, so the result stays valid when the array was a temporary that dies at the
// end of the caller's expression.
std::vector<mwSize> dimsOf(const mxArray *a) {
  return std::vector<mwSize>(mxGetDimensions(a), mxGetDimensions(a) + mxGetNumberOfDimensions(a));
}

}  // namespace

TEST_F(Host, ShapesAreNormalizedStorageZeroedAndLimitsEnforced) {
  // Only trailing sizes of 1 are dropped: {2, 1, 4, 1} becomes {2, 1, 4}, and the inner 1 stays.
  // mxGetN multiplies all sizes after the first, here 1 * 4 = 4, and the array has 2 * 1 * 4 = 8
  // elements.
  const mwSize d4[] = {2, 1, 4, 1};
  ArrayPtr nd(mxCreateNumericArray(4, d4, mxINT16_CLASS, mxCOMPLEX));
  EXPECT_EQ(dimsOf(nd.get()), (std::vector<mwSize>{2, 1, 4}));
  EXPECT_EQ(mxGetN(nd.get()), 4u);
  EXPECT_EQ(values(nd.get()), std::vector<double>(8, 0.0));
  EXPECT_EQ(imagValues(nd.get()), std::vector<double>(8, 0.0));
  EXPECT_NE(mxGetData(nd.get()), mxGetImagData(nd.get()));

  const mwSize d1[] = {5};
  EXPECT_EQ(dimsOf(ArrayPtr(mxCreateNumericArray(1, d1, mxDOUBLE_CLASS, mxREAL)).get()),
            (std::vector<mwSize>{5, 1}));
  // No sizes at all give a 0 x 0 array. Its data pointer is still not null, whereas the imaginary
  // pointer is null because the array is real.
  ArrayPtr empty(mxCreateNumericArray(0, nullptr, mxDOUBLE_CLASS, mxREAL));
  EXPECT_EQ(dimsOf(empty.get()), (std::vector<mwSize>{0, 0}));
  EXPECT_TRUE(mxIsEmpty(empty.get()));
  EXPECT_NE(mxGetPr(empty.get()), nullptr);
  EXPECT_EQ(mxGetPi(empty.get()), nullptr);
  EXPECT_EQ(mxGetScalar(empty.get()), 0.0);

  // Too many elements for 32-bit indices is "no memory"; a zero dimension is fine.
  EXPECT_EQ(mxCreateDoubleMatrix(65536, 65536, mxREAL), nullptr);
  // The first two sizes alone multiply to 2^32, the count refused just above. The zero makes the
  // whole product 0, so the limit must apply to the final count and not to a partial one.
  const mwSize huge[] = {65536, 65536, 0};
  EXPECT_TRUE(mxIsEmpty(ArrayPtr(mxCreateNumericArray(3, huge, mxUINT8_CLASS, mxREAL)).get()));
  // The product of count and size does not fit in size_t, so the request must give null and not a
  // block of the wrapped size.
  EXPECT_EQ(mxCalloc(SIZE_MAX / 2, 4), nullptr);
  // mxCalloc's blocks are zero; mxMalloc's hold 0xFF bytes (NaN as doubles),
  // so that a gateway reading a work buffer before writing it shows in its
  // results
  auto *zeros = static_cast<double *>(mxCalloc(3, sizeof(double)));
  auto *unset = static_cast<double *>(mxMalloc(3 * sizeof(double)));
  ASSERT_NE(zeros, nullptr);
  ASSERT_NE(unset, nullptr);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(zeros[i], 0.0);
    EXPECT_TRUE(std::isnan(unset[i]));
  }
  mxFree(zeros);
  mxFree(unset);
  // Outside a call a host error arrives as a std::runtime_error with the identifier in its text.
  // The try block is written out because that text is checked, which EXPECT_THROW alone cannot do.
  try {
    mxCreateSparse(2, -3, 1, mxREAL);
    ADD_FAILURE() << "a negative size was accepted";
  } catch (const std::runtime_error &e) {
    EXPECT_NE(std::string(e.what()).find("mexhost:invalidSize"), std::string::npos);
  }

  // A requested capacity of 0 is raised to 1. The element count is 4 * 3 = 12 whatever is stored,
  // and jc has one start for each of the three columns plus the end.
  ArrayPtr sp(mxCreateSparse(4, 3, 0, mxREAL));
  EXPECT_EQ(mxGetNzmax(sp.get()), 1);
  EXPECT_EQ(mxGetNumberOfElements(sp.get()), 12u);
  EXPECT_EQ(readSparse(sp.get()).jc, (std::vector<long long>{0, 0, 0, 0}));
  EXPECT_EQ(mxGetScalar(sp.get()), 0.0);
  EXPECT_EQ(mxGetIr(nd.get()), nullptr);
  // For a sparse array the scalar is the first stored value: 7.5 sits in row 1, and it is returned
  // although element (0, 0) is zero.
  EXPECT_EQ(mxGetScalar(ArrayPtr(sparse(2, 1, {0, 1}, {1}, {7.5})).get()), 7.5);
  EXPECT_EQ(mxGetScalar(numeric(mxUINT8_CLASS, 1, 2, {200, 1}).get()), 200.0);
}

TEST_F(Host, StructuresOwnTheirFieldsAndRefuseBadOwnership) {
  const long before = liveArrays();
  const char *names[] = {"a", "b"};
  ArrayPtr s(mxCreateStructMatrix(2, 1, 2, names));
  // The arguments after the structure are the element and then the field, both counted from zero:
  // field a of the second element.
  mxSetFieldByNumber(s.get(), 1, 0, mxCreateDoubleScalar(1));
  mxSetFieldByNumber(s.get(), 1, 0, mxCreateDoubleScalar(2));  // replaces and frees the first
  // The two live arrays are the structure and the scalar 2; the scalar 1 was freed when it was
  // replaced.
  EXPECT_EQ(liveArrays(), before + 2);
  EXPECT_EQ(mxGetScalar(mxGetField(s.get(), 1, "a")), 2.0);
  EXPECT_EQ(mxGetField(s.get(), 0, "a"), nullptr);  // empty slot
  EXPECT_EQ(mxGetField(s.get(), 2, "a"), nullptr);  // element out of range
  EXPECT_EQ(mxGetField(s.get(), 0, "c"), nullptr);  // no such field
  EXPECT_EQ(mxGetFieldNumber(s.get(), "b"), 1);
  EXPECT_EQ(mxGetFieldNameByNumber(s.get(), 2), nullptr);
  EXPECT_EQ(mxGetPr(s.get()), nullptr);

  // A field is freed with its structure only, never on its own or twice.
  mxArray *field = mxGetField(s.get(), 1, "a");
  // Destroying a field that its structure still owns has no effect here, so the count stays the
  // same and the pointer can be used below.
  mxDestroyArray(field);
  EXPECT_EQ(liveArrays(), before + 2);
  // An array has one owner. Putting the field into a second slot would have it freed twice, and a
  // structure holding itself would be its own owner, so both are refused.
  EXPECT_THROW(mxSetFieldByNumber(s.get(), 0, 1, field), std::runtime_error);
  EXPECT_THROW(mxSetFieldByNumber(s.get(), 0, 1, s.get()), std::runtime_error);

  ArrayPtr built = structure(fields("mode", string("F"), "w", column({1, 2})));
  EXPECT_EQ(values(mxGetField(built.get(), 0, "w")), (std::vector<double>{1, 2}));
  // The text is a block of its own that the caller has to free, or the block count in TearDown
  // would not match.
  char *mode = mxArrayToString(mxGetField(built.get(), 0, "mode"));
  EXPECT_STREQ(mode, "F");
  mxFree(mode);
  // Both structures are released by hand, because their destructors would otherwise run only after
  // the count below.
  s.reset();
  built.reset();
  EXPECT_EQ(liveArrays(), before);
}

TEST_F(Host, BuildersConvertAndCheckCounts) {
  // Fractions are cut toward zero, not rounded: -1.7 gives -1 and 2.9 gives 2. The last value is
  // the smallest int32 and must pass unchanged.
  EXPECT_EQ(values(int32Column({-1.7, 2.9, -2147483648.0}).get()),
            (std::vector<double>{-1, 2, -2147483648.0}));
  EXPECT_EQ(values(uint32Column({3.99, 4294967295.0}).get()),
            (std::vector<double>{3, 4294967295.0}));
  // The value goes through single precision, so it reads back as 0.1f, which differs from the
  // double 0.1.
  EXPECT_EQ(values(numeric(mxSINGLE_CLASS, 1, 1, {0.1}).get()), (std::vector<double>{0.1f}));
  EXPECT_EQ(mxGetClassID(int32Column({1}).get()), mxINT32_CLASS);
  // A value below the range of the class is refused instead of wrapping to a large number. The
  // next checks are about counts: 2 x 2 needs four values, two real parts need two imaginary ones,
  // two columns need three column starts, and two elements with one field need two values.
  EXPECT_THROW(uint32Column({-1}), std::invalid_argument);
  EXPECT_THROW(dense(2, 2, {1, 2, 3}), std::invalid_argument);
  EXPECT_THROW(complexDense(1, 2, {1, 2}, {1}), std::invalid_argument);
  EXPECT_THROW(sparse(2, 2, {0, 1}, {0}, {1}), std::invalid_argument);
  EXPECT_THROW(structArray(1, 2, {"a"}, {}), std::invalid_argument);

  const mwSize d[] = {2, 2};
  ArrayPtr chars(mxCreateNumericArray(2, d, mxCHAR_CLASS, mxREAL));
  // This host keeps one byte per character, which the copy through a char pointer relies on. The
  // text comes back in storage order, column by column, so it is acbd although the rows read ab
  // and cd.
  std::copy_n("acbd", 4, static_cast<char *>(mxGetData(chars.get())));
  char *text = mxArrayToString(chars.get());
  EXPECT_STREQ(text, "acbd");
  mxFree(text);
  EXPECT_EQ(mxArrayToString(dense(1, 1, {65}).get()), nullptr);

  // Duplicates are summed; readSparse copies only the used part.
  ArrayPtr sp = sparse(2, 2, {0, 2, 3}, {1, 1, 0}, {1, 2, 4});
  // Column 0 stores 1 and 2, both in row 1, which add up to 3. Column 1 stores 4 in row 0, hence
  // {0, 3, 4, 0}.
  EXPECT_EQ(sparseToDense(sp.get()), (std::vector<double>{0, 3, 4, 0}));
  EXPECT_EQ(readSparse(sp.get()).ir, (std::vector<long long>{1, 1, 0}));
}

TEST_F(Host, SparseProblemsNameEachDefect) {
  // An empty text means that no defect was found.
  EXPECT_EQ(sparseProblems(sparse(3, 2, {0, 1, 3}, {2, 0, 1}, {1, 2, 3}).get()), "");
  struct Case {
    ArrayPtr a;
    const char *expected;
  };
  // The sparse builder checks only counts, not the pattern, so it can make these arrays. In the
  // case that exceeds nzmax, for example, jc claims two entries while one value is stored.
  Case cases[] = {
      {dense(1, 1, {1}), "not a sparse"},
      {sparse(3, 1, {1, 1}, {0}, {1}), "jc[0]"},
      {sparse(3, 2, {0, 1, 0}, {0}, {1}), "jc decreases at column 1"},
      {sparse(3, 1, {0, 2}, {0}, {1}), "exceeds nzmax"},
      {sparse(3, 1, {0, 1}, {3}, {1}), "outside 0..2"},
      {sparse(3, 1, {0, 1}, {-1}, {1}), "outside 0..2"},
      {sparse(3, 1, {0, 2}, {1, 1}, {1, 1}), "not strictly ascending in column 0"},
      {sparse(3, 1, {0, 2}, {2, 0}, {1, 1}), "not strictly ascending in column 0"},
  };
  for (const Case &c : cases) {
    const std::string problems = sparseProblems(c.a.get());
    EXPECT_NE(problems.find(c.expected), std::string::npos) << "got: '" << problems << "'";
  }
  // Index 4 is the case with row 3 in a matrix of three rows, which has no place in the dense
  // result. A case inserted before it would shift the index.
  EXPECT_THROW(sparseToDense(cases[4].a.get()), std::invalid_argument);
}

TEST_F(Host, OutputsAreHandedOutAndMissingOnesReported) {
  CallResult r = run(1, "ok", {nullptr});
  ASSERT_TRUE(r.ok) << r.errorText;
  EXPECT_EQ(values(r.out(0)), (std::vector<double>{2}));
  EXPECT_EQ(r.leftArrays + r.leftBlocks + r.badFrees, 0);
  EXPECT_EQ(r.allocations, 2);  // the command string and the output

  r = run(0, "ok");  // plhs[0] is still there for the answer
  EXPECT_TRUE(r.ok);
  ASSERT_EQ(r.outputs.size(), 1u);
  EXPECT_NE(r.out(0), nullptr);

  // The probe sets only the first of the two outputs asked for. The call fails, yet the result
  // still has one slot for each output.
  r = run(2, "ok");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.errorId, "mexhost:outputNotAssigned");
  EXPECT_EQ(r.errorText, "One or more output arguments not assigned during call.");
  EXPECT_NE(r.outputProblems.find("output 1: not assigned"), std::string::npos);
  ASSERT_EQ(r.outputs.size(), 2u);

  // An input returned as an output comes back as a copy, owned by the result.
  ArrayPtr in = dense(1, 2, {3, 4});
  r = run(1, "echo", {in.get()});
  ASSERT_TRUE(r.ok);
  EXPECT_NE(r.out(0), in.get());
  EXPECT_EQ(values(r.out(0)), values(in.get()));

  // A malformed output does not fail the call; it is only described in outputProblems. The rfind
  // from position 0 checks that the text starts with the given words.
  r = run(1, "badsparse");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.outputProblems.rfind("output 0: rows not strictly ascending", 0), 0u)
      << r.outputProblems;
}

TEST_F(Host, LeftoversAndBadFreesAreCounted) {
  CallResult r = run(1, "leak");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.allocations, 7);
  EXPECT_EQ(r.leftBlocks, 2);
  EXPECT_EQ(r.leftArrays, 1);
  EXPECT_EQ(r.badFrees, 0);

  ArrayPtr victim = dense(1, 1, {9});
  // Bad frees are counted and otherwise ignored, so the call succeeds and the input keeps its
  // value.
  r = run(1, "badfree", {victim.get()});
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.badFrees, 4);  // a stack address, a block twice, an input, an array twice
  EXPECT_EQ(values(victim.get()), (std::vector<double>{9}));
}

TEST_F(Host, ErrorsUnwindAndTheirArraysAreReclaimed) {
  // Long enough to show a message cut short by a fixed buffer. The probe's error adds /42 to it,
  // so the end of the text is checked too.
  const std::string longText(5000, 'x');
  ArrayPtr detail = string(longText);
  CallResult r = run(1, "error", {detail.get()});
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.exceptionEscaped);
  EXPECT_EQ(r.errorId, "probe:failed");
  EXPECT_EQ(r.errorText, longText + "/42");
  ASSERT_EQ(r.outputs.size(), 1u);
  EXPECT_EQ(r.out(0), nullptr);  // plhs[0] was set before the error, and reclaimed
  EXPECT_EQ(r.leftArrays, 1);
  EXPECT_EQ(r.leftBlocks, 1);

  r = run(1, "errtxt");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.errorId, "");
  EXPECT_EQ(r.errorText, "plain text");

  // An exception that is not the host's own error is stopped at the call and reported under a
  // separate identifier, with exceptionEscaped set to tell the two apart.
  r = run(1, "throw");
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.exceptionEscaped);
  EXPECT_EQ(r.errorId, "mexhost:exceptionEscaped");
  EXPECT_NE(r.errorText.find("boom"), std::string::npos);

  // A host error caught by the plug-in itself still fails the call, under the identifier of that
  // error and with no output handed out.
  r = run(1, "swallow");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.errorId, "probe:swallowed");
  EXPECT_EQ(r.out(0), nullptr);
  EXPECT_NE(r.outputProblems.find("caught inside mexFunction"), std::string::npos);

  r = run(1, "nonsense");
  EXPECT_EQ(r.errorId, "probe:unknown");
  EXPECT_THROW(Plugin("/nonexistent/plugin.so"), std::runtime_error);
}

TEST_F(Host, CallsFromAnotherThreadAreReported) {
  const CallResult r = run(1, "thread");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.errorId, "mexhost:foreignThread");
  EXPECT_NE(r.outputProblems.find("2 host calls from a thread other than the gateway's"),
            std::string::npos)
      << r.outputProblems;
  EXPECT_EQ(r.leftBlocks, 0);
}

TEST_F(Host, PrintingIsCapturedWhole) {
  // The 3000 letters and the two brackets make the 3002 that the probe returns as its output.
  const std::string longText(3000, 'p');
  ArrayPtr t = string(longText);
  CallResult r = run(1, "print", {t.get()});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.printed, "[" + longText + "]");
  EXPECT_EQ(mxGetScalar(r.out(0)), 3002.0);
}

TEST_F(Host, CallMatlabSumFollowsTheHostRules) {
  // The rows are 1 3 5 and 2 4 6, so the columns add up to 3, 7, 11 and the rows to 9 and 12.
  ArrayPtr a = dense(2, 3, {1, 2, 3, 4, 5, 6});
  ArrayPtr one = scalar(1), two = scalar(2), three = scalar(3);
  struct Case {
    std::vector<const mxArray *> in;
    std::vector<mwSize> dims;
    std::vector<double> sums;
  };
  ArrayPtr row = dense(1, 3, {1, 2, 3}), none = dense(0, 0, {}), zeroRows = dense(0, 2, {});
  // With no rows the array has no elements, however many columns it claims. Summed along the
  // second dimension it must give 0 x 1 without values.
  ArrayPtr zeroRowsLong = dense(0, 2147483646, {});
  // Without a dimension the sum runs along the first size that is not 1, so the 1 x 3 row gives 6.
  // The 0 x 0 array is an exception and gives a single 0, while naming dimension 1 for it gives 1
  // x 0. The cases hold plain pointers, so the arrays above must outlive them.
  const Case cases[] = {
      {{a.get()}, {1, 3}, {3, 7, 11}},
      {{a.get(), one.get()}, {1, 3}, {3, 7, 11}},
      {{a.get(), two.get()}, {2, 1}, {9, 12}},
      {{row.get()}, {1, 1}, {6}},
      {{none.get()}, {1, 1}, {0}},
      {{zeroRows.get()}, {1, 2}, {0, 0}},
      {{none.get(), one.get()}, {1, 0}, {}},
      {{zeroRowsLong.get(), two.get()}, {0, 1}, {}},
  };
  for (const Case &c : cases) {
    CallResult r = run(1, "sum", c.in);
    ASSERT_TRUE(r.ok) << r.errorText;
    EXPECT_EQ(dimsOf(r.out(0)), c.dims);
    EXPECT_EQ(values(r.out(0)), c.sums);
    EXPECT_EQ(r.leftArrays, 0);
  }

  ArrayPtr z = complexDense(1, 2, {1, 2}, {3, -5});
  CallResult r = run(1, "sum", {z.get()});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(values(r.out(0)), (std::vector<double>{3}));
  EXPECT_EQ(imagValues(r.out(0)), (std::vector<double>{-2}));

  ArrayPtr sp = sparse(1, 1, {0, 1}, {0}, {1});
  ArrayPtr ints = int32Column({1});
  // The refused inputs are a third dimension, a sparse array, an int32 array and one argument too
  // many. Each ends as a host error and not as an escaped exception.
  for (const auto &in : std::vector<std::vector<const mxArray *>>{
           {a.get(), three.get()}, {sp.get()}, {ints.get()}, {a.get(), one.get(), one.get()}}) {
    r = run(1, "sum", in);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.exceptionEscaped);
    EXPECT_EQ(r.errorId, "mexhost:callMATLAB");
  }
  r = run(1, "undefined");
  EXPECT_EQ(r.errorId, "mexhost:callMATLAB");
  EXPECT_EQ(r.errorText, "Undefined function 'nosuchfunction'.");
}

// MATLAB's trapped call back: the function's result, or its error handed to
// the plug-in as an array in place of ending the call.
TEST_F(Host, TrappedCallBackReturnsTheErrorAndTheCallGoesOn) {
  ArrayPtr sum = string("sum"), threads = string("maxNumCompThreads"), a = dense(1, 3, {1, 2, 3});
  // The first output is the function's result or the error structure, and the second is a flag: 0
  // for success, 1 for a trapped error.
  CallResult r = run(2, "trap", {sum.get(), a.get()});
  ASSERT_TRUE(r.ok) << r.errorText;
  EXPECT_EQ(values(r.out(0)), (std::vector<double>{6}));
  EXPECT_EQ(mxGetScalar(r.out(1)), 0.0);
  EXPECT_EQ(r.calledBack, (std::vector<std::string>{"sum"}));

  // Without an answer the host, as Octave, has no maxNumCompThreads.
  r = run(2, "trap", {threads.get()});
  ASSERT_TRUE(r.ok) << r.errorText;
  EXPECT_EQ(r.outputProblems, "");
  EXPECT_EQ(mxGetScalar(r.out(1)), 1.0);
  ASSERT_TRUE(mxIsStruct(r.out(0)));
  // Captures r by reference, so after r is assigned again the same helper reads the newer result,
  // as the out-of-memory check below does.
  auto field = [&r](const char *name) {
    char *t = mxArrayToString(mxGetField(r.out(0), 0, name));
    const std::string out = t != nullptr ? t : "(none)";
    mxFree(t);
    return out;
  };
  EXPECT_EQ(field("identifier"), "mexhost:callMATLAB");
  EXPECT_EQ(field("message"), "Undefined function 'maxNumCompThreads'.");
  EXPECT_EQ(r.calledBack, (std::vector<std::string>{"maxNumCompThreads"}));

  // With one, a copy of it; an error object not destroyed is reclaimed.
  ArrayPtr seven = scalar(7);
  CallOptions options;
  // The option holds a plain pointer, so seven must stay alive for as long as options is used.
  options.maxNumCompThreads = seven.get();
  ArrayPtr name = string("trap");
  r = plugin("host_probe").call(2, {name.get(), threads.get()}, options);
  ASSERT_TRUE(r.ok) << r.errorText;
  EXPECT_EQ(values(r.out(0)), (std::vector<double>{7}));
  EXPECT_NE(r.out(0), seven.get());
  r = plugin("host_probe").call(3, {name.get(), sum.get()});
  ASSERT_TRUE(r.ok) << r.errorText;
  EXPECT_EQ(r.leftArrays, 1);
  // Its allocation fails as the host's out-of-memory error, caught as well.
  options.failAt = 2;  // after the probe's two texts
  r = plugin("host_probe").call(2, {name.get(), threads.get()}, options);
  ASSERT_TRUE(r.ok) << r.errorText;
  EXPECT_EQ(mxGetScalar(r.out(1)), 1.0);
  EXPECT_EQ(field("identifier"), "MATLAB:nomem");
  EXPECT_EQ(r.allocations, 4);  // the texts, the answer's copy and the flag
}

TEST_F(Host, EveryAllocationCanFailCleanly) {
  CallResult r = run(2, "build");
  ASSERT_TRUE(r.ok) << r.errorId << " " << r.errorText;
  // The loop below runs over exactly this number of allocations, so a change to the probe's build
  // command has to be followed in both places.
  ASSERT_EQ(r.allocations, 9);
  EXPECT_EQ(r.leftArrays + r.leftBlocks + r.badFrees, 0);
  EXPECT_EQ(r.outputProblems, "");
  EXPECT_EQ(mxGetClassID(mxGetField(r.out(0), 0, "m")), mxINT32_CLASS);
  EXPECT_TRUE(mxIsComplex(mxGetField(r.out(0), 0, "sp")));
  EXPECT_EQ(values(r.out(1)), (std::vector<double>{3, 7, 11}));

  // Fails each allocation in turn. The call must stop at the failing one, so failAt 0 counts one
  // allocation and failAt 8 counts nine, and no output may survive.
  for (long k = 0; k < 9; ++k) {
    r = run(2, "build", {}, k);
    EXPECT_FALSE(r.ok) << "failAt " << k;
    EXPECT_FALSE(r.exceptionEscaped);
    // Allocation 7 is the one whose failure the host raises itself. For the others the probe
    // reports its own error.
    EXPECT_EQ(r.errorId, k == 7 ? "MATLAB:nomem" : "probe:nomem") << "failAt " << k;
    EXPECT_EQ(r.allocations, k + 1);
    EXPECT_EQ(r.out(0), nullptr);
    EXPECT_EQ(r.out(1), nullptr);
  }
}
