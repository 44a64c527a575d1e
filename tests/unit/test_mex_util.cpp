// The checked wrappers and option helpers, called through a probe plug-in
// built with them: every check's text and order, the call-site file and line
// in the message, the message buffer's cut, and the helpers' results.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gateway_checks.h"

using namespace mexhost;
using gateway::args;

namespace {

// Call-site file expected in messages raised from the probe's own code. Checks that fail inside
// the helpers name kOptions instead, so an expectation has to pick the file holding the check, not
// the file that called the helper.
const char *kProbeFile = "tests/unit/fixtures/mex_util_probe.cpp";
const char *kOptions = "include/mex_util/options.cpp";

// Puts the command name in front of the caller's inputs, so args[0] here is the plug-in's second
// input. Null entries are passed on as null inputs, which is how the NULL checks are reached.
CallResult probe(const std::string &command, const std::vector<const mxArray *> &args,
                 int nlhs = 1) {
  // Only the raw pointer goes into inputs, so this owner has to live until the call has returned.
  ArrayPtr name = string(command);
  std::vector<const mxArray *> inputs{name.get()};
  inputs.insert(inputs.end(), args.begin(), args.end());
  return plugin("mex_util_probe").call(nlhs, inputs);
}

// The line the probe printed before the call it names.
int printedLine(const CallResult &r) { return r.printed.empty() ? -1 : std::stoi(r.printed); }

// One row of the table of failing calls: command selects the probe's branch, call is the wrapper
// name expected in the message, and problem is the rest of its text. The row owns its arrays, so
// the raw pointers taken from it hold while the table lives.
struct IllegalCase {
  std::string command;
  std::vector<ArrayPtr> args;  // null entries are null inputs
  std::string call, problem;
};

ArrayPtr S(double v) { return scalar(v); }
ArrayPtr null() { return nullptr; }
// A structure whose only field is "mode", number 0. The table uses 1 as the first element index
// and the first field number that are out of range.
ArrayPtr oneField() { return structure(fields("mode", string("F"))); }

}  // namespace

// Order is tested by leaving later inputs bad as well. The first mexCallMATLAB row has all five
// inputs wrong and must report input #1; each following row repairs one more, and the report moves
// on by one. Repairing too much in a row would still pass but would no longer show which check
// comes first.
TEST(CheckedWrappers, EveryCheckReportsItsProblemInOrder) {
  std::vector<IllegalCase> cases;
  auto add = [&](std::string command, std::vector<ArrayPtr> a, std::string call,
                 std::string problem) {
    cases.push_back({std::move(command), std::move(a), std::move(call), std::move(problem)});
  };
  // Some wrappers report a null without an input number, as here and for mxGetClassID, mxGetData,
  // mxGetPr and mxGetScalar. The texts are compared as they stand, so the number must not be added
  // for uniformity.
  add("mexErrMsgTxt", args(null()), "mexErrMsgTxt", "Invalid NULL input");
  // mexCallMATLAB: nlhs, plhs null?, nrhs, prhs null?, name
  add("mexCallMATLAB", args(S(-1), S(1), S(-1), S(1), null()), "mexCallMATLAB",
      "Invalid negative input (input #1)");
  // The second and fourth values are flags: 1 asks the probe to pass a null pointer, 0 a real one.
  // Here nlhs is valid at last, so the null plhs is the first problem.
  add("mexCallMATLAB", args(S(1), S(1), S(-1), S(1), null()), "mexCallMATLAB",
      "Invalid NULL input (input #2)");
  add("mexCallMATLAB", args(S(1), S(0), S(-1), S(1), null()), "mexCallMATLAB",
      "Invalid negative input (input #3)");
  add("mexCallMATLAB", args(S(1), S(0), S(1), S(1), null()), "mexCallMATLAB",
      "Invalid NULL input (input #4)");
  // With nrhs 0 a null prhs is accepted: the flag is still 1 as in the row before, yet the report
  // moves on to the name, input #5.
  add("mexCallMATLAB", args(S(1), S(0), S(0), S(1), null()), "mexCallMATLAB",
      "Invalid NULL input (input #5)");
  add("mxArrayToString", args(null()), "mxArrayToString", "Invalid NULL input (input #1)");
  add("mxArrayToString", args(S(3)), "mxArrayToString", "non-character array / out of memory");
  // Zero is already refused for both the count and the size, unlike the matrix dimensions below,
  // where only negative values give an error of this kind.
  add("mxCalloc", args(S(0), S(0)), "mxCalloc", "Invalid nonpositive input (input #1)");
  add("mxCalloc", args(S(3), S(0)), "mxCalloc", "Invalid nonpositive input (input #2)");
  add("mxCreateDoubleMatrix", args(S(-1), S(-1), S(2)), "mxCreateDoubleMatrix",
      "Invalid negative input (input #1)");
  add("mxCreateDoubleMatrix", args(S(1), S(-1), S(2)), "mxCreateDoubleMatrix",
      "Invalid negative input (input #2)");
  // Complexity 2 is neither mxREAL (0) nor mxCOMPLEX (1).
  add("mxCreateDoubleMatrix", args(S(1), S(1), S(2)), "mxCreateDoubleMatrix",
      "Invalid complexity (input #3)");
  // 3e9 is above 2147483647, the largest 32-bit int, and has a message of its own, distinct from
  // the negative one. The other inputs are valid, so this row says nothing about the order of the
  // range check.
  add("mxCreateDoubleMatrix", args(S(3e9), S(1), S(0)), "mxCreateDoubleMatrix",
      "Invalid out-of-range input (input #1)");
  // mxCreateNumericArray: ndim, dims null?, class, complexity
  add("mxCreateNumericArray", args(S(-1), S(1), S(5), S(2)), "mxCreateNumericArray",
      "Invalid negative input (input #1)");
  add("mxCreateNumericArray", args(S(2), S(1), S(5), S(2)), "mxCreateNumericArray",
      "Invalid NULL input (input #2)");
  // The class is checked before the complexity: 5 is refused while the complexity, 2, is bad too.
  // The next row refuses 16 with a valid complexity, and class 6 then gets through to the
  // complexity check.
  add("mxCreateNumericArray", args(S(2), S(0), S(5), S(2)), "mxCreateNumericArray",
      "Invalid class type (input #3)");
  add("mxCreateNumericArray", args(S(2), S(0), S(16), S(0)), "mxCreateNumericArray",
      "Invalid class type (input #3)");
  add("mxCreateNumericArray", args(S(2), S(0), S(6), S(2)), "mxCreateNumericArray",
      "Invalid complexity (input #4)");
  // The m and n checks come before nzmax's.
  add("mxCreateSparse", args(S(-1), S(1), S(-1), S(0)), "mxCreateSparse",
      "Invalid negative input (input #1)");
  add("mxCreateSparse", args(S(1), S(-2), S(-1), S(0)), "mxCreateSparse",
      "Invalid negative input (input #2)");
  add("mxCreateSparse", args(S(1), S(1), S(-1), S(2)), "mxCreateSparse",
      "Invalid negative input (input #3)");
  add("mxCreateSparse", args(S(1), S(1), S(1), S(2)), "mxCreateSparse",
      "Invalid complexity (input #4)");
  // 5e9 does not fit in 32 bits. As in the mxCreateDoubleMatrix row for 3e9, the rest of the call
  // is valid.
  add("mxCreateSparse", args(S(1), S(1), S(5e9), S(0)), "mxCreateSparse",
      "Invalid out-of-range input (input #3)");
  add("mxGetClassID", args(null()), "mxGetClassID", "Invalid NULL input");
  add("mxGetData", args(null()), "mxGetData", "Invalid NULL input");
  add("mxGetDimensions", args(null()), "mxGetDimensions", "Invalid NULL input (input #1)");
  // mxGetField: A, index, name
  add("mxGetField", args(null(), S(-1), null()), "mxGetField", "Invalid NULL input (input #1)");
  // A non-structure is reported before the index is looked at, although -1 is bad as well.
  add("mxGetField", args(S(1), S(-1), null()), "mxGetField",
      "Invalid non-structure array input (input #1)");
  add("mxGetField", args(oneField(), S(-1), null()), "mxGetField",
      "Invalid negative input (input #2)");
  // The spelling "out_of_range" belongs to mxGetField's message; mxGetFieldByNumber says
  // "out-of-range". Both are matched literally.
  add("mxGetField", args(oneField(), S(1), null()), "mxGetField",
      "Invalid out_of_range input (input #2)");
  add("mxGetField", args(oneField(), S(0), null()), "mxGetField", "Invalid NULL input (input #3)");
  // Field names are case sensitive: the structure has "mode", not "Mode". The failure is reported
  // against input #1, the structure, and not against the name.
  add("mxGetField", args(oneField(), S(0), string("Mode")), "mxGetField",
      "No such field in input array (input #1)");
  add("mxGetFieldByNumber", args(null(), S(-1), S(-1)), "mxGetFieldByNumber",
      "Invalid NULL input (input #1)");
  add("mxGetFieldByNumber", args(S(1), S(-1), S(-1)), "mxGetFieldByNumber",
      "Invalid non-structure array input (input #1)");
  add("mxGetFieldByNumber", args(oneField(), S(-1), S(-1)), "mxGetFieldByNumber",
      "Invalid negative input (input #2)");
  // Element 1 is one past the end of the single element. The field number is still -1, so the
  // index has to be checked first.
  add("mxGetFieldByNumber", args(oneField(), S(1), S(-1)), "mxGetFieldByNumber",
      "Invalid out-of-range input (input #2)");
  add("mxGetFieldByNumber", args(oneField(), S(0), S(-1)), "mxGetFieldByNumber",
      "Invalid negative input (input #3)");
  add("mxGetFieldByNumber", args(oneField(), S(0), S(1)), "mxGetFieldByNumber",
      "Invalid out-of-range input (input #3)");
  add("mxGetFieldNameByNumber", args(null(), S(-1)), "mxGetFieldNameByNumber",
      "Invalid NULL input (input #1)");
  add("mxGetFieldNameByNumber", args(S(1), S(-1)), "mxGetFieldNameByNumber",
      "Invalid non-structure array input (input #1)");
  add("mxGetFieldNameByNumber", args(oneField(), S(-1)), "mxGetFieldNameByNumber",
      "Invalid negative input (input #2)");
  add("mxGetFieldNumber", args(null(), null()), "mxGetFieldNumber",
      "Invalid NULL input (input #1)");
  add("mxGetFieldNumber", args(S(1), null()), "mxGetFieldNumber",
      "Invalid non-structure array input (input #1)");
  add("mxGetFieldNumber", args(oneField(), null()), "mxGetFieldNumber",
      "Invalid NULL input (input #2)");
  add("mxGetImagData", args(null()), "mxGetImagData", "Invalid NULL input (input #1)");
  add("mxGetImagData", args(oneField()), "mxGetImagData", "invalid array input (input #1)");
  // Both calls share the same two checks, null first and then sparsity; a full scalar is enough to
  // fail the second.
  for (const char *call : {"mxGetIr", "mxGetJc"}) {
    add(call, args(null()), call, "Invalid NULL input (input #1)");
    add(call, args(S(1)), call, "Invalid non-sparse input (input #1)");
  }
  for (const char *call : {"mxGetM", "mxGetN", "mxGetNumberOfDimensions", "mxGetNumberOfElements",
                           "mxIsComplex", "mxIsSparse"})
    add(call, args(null()), call, "Invalid NULL input (input #1)");
  add("mxGetNumberOfFields", args(null()), "mxGetNumberOfFields", "Invalid NULL input (input #1)");
  add("mxGetNumberOfFields", args(S(1)), "mxGetNumberOfFields", "Invalid non-structure input");
  add("mxGetPi", args(null()), "mxGetPi", "Invalid NULL input (input #1)");
  // A single array is refused although it is real floating point: the pointer returned is to
  // double. The mxGetPr row does the same with int32.
  add("mxGetPi", args(numeric(mxSINGLE_CLASS, 1, 1, {1})), "mxGetPi",
      "input array is not a double (input #1)");
  add("mxGetPr", args(null()), "mxGetPr", "Invalid NULL input");
  add("mxGetPr", args(numeric(mxINT32_CLASS, 1, 1, {1})), "mxGetPr",
      "input array is not a double (input #1)");
  add("mxGetScalar", args(null()), "mxGetScalar", "Invalid NULL input");

  // Each wrapper is called from a site of its own in the probe, in the
  // order of the probe's commands.
  const std::vector<std::string> order = {"mexErrMsgTxt",
                                          "mexCallMATLAB",
                                          "mxArrayToString",
                                          "mxCalloc",
                                          "mxCreateDoubleMatrix",
                                          "mxCreateDoubleScalar",
                                          "mxCreateNumericArray",
                                          "mxCreateSparse",
                                          "mxGetClassID",
                                          "mxGetData",
                                          "mxGetDimensions",
                                          "mxGetField",
                                          "mxGetFieldByNumber",
                                          "mxGetFieldNameByNumber",
                                          "mxGetFieldNumber",
                                          "mxGetImagData",
                                          "mxGetIr",
                                          "mxGetJc",
                                          "mxGetM",
                                          "mxGetN",
                                          "mxGetNumberOfDimensions",
                                          "mxGetNumberOfElements",
                                          "mxGetNumberOfFields",
                                          "mxGetPi",
                                          "mxGetPr",
                                          "mxGetScalar",
                                          "mxIsComplex",
                                          "mxIsSparse"};
  // Kept outside the loop so that the lines found for the sites are collected over the whole table
  // rather than for one case at a time.
  gateway::SiteLines sites;
  for (const IllegalCase &c : cases) {
    std::vector<const mxArray *> raw;
    for (const ArrayPtr &a : c.args) raw.push_back(a.get());
    // The site number is the command's zero-based place in order, so mexCallMATLAB is site 1.
    // mxCreateDoubleScalar has no failing case but must stay in the list, or the number of each
    // later command would be one too low.
    const int site =
        static_cast<int>(std::find(order.begin(), order.end(), c.command) - order.begin());
    // A command missing from order makes std::find return the end, which gives order.size(); this
    // stops the test before that is used as a site number.
    ASSERT_LT(site, static_cast<int>(order.size())) << c.command;
    gateway::expectError(probe(c.command, raw),
                         gateway::illegalCall(c.call, kProbeFile, c.problem, site), sites,
                         c.command + ": " + c.problem);
  }
}

// Numeric results are compared directly, such as 3 rows or field number 1. Wrappers returning
// pointers come back as a flag: mxGetIr gives 1 although the only row index stored is 2, and
// mxGetPi gives 0 for the real array and 1 for the complex one.
TEST(CheckedWrappers, ValidCallsForwardTheHostsResult) {
  // 3 by 2 with column starts {0, 1, 1}: one entry, 5.0, in row 2 of column 0, and an empty second
  // column. mxGetScalar below therefore gives 5, the first stored value.
  ArrayPtr sp = sparse(3, 2, {0, 1, 1}, {2}, {5.0});
  ArrayPtr cx = complexDense(1, 2, {1, 2}, {3, 4});
  // Field order matters: "mode" is the second name, hence field number 1 in the cases below.
  ArrayPtr st = structure(fields("a", scalar(1), "mode", string("F")));
  // Holds borrowed pointers only, so the arrays have to be declared before the table and outlive
  // it.
  struct Case {
    std::string command;
    std::vector<const mxArray *> args;
    double expected;
  };
  ArrayPtr one = scalar(1), zero = scalar(0), three = scalar(3), four = scalar(4),
           name = string("mode");
  const std::vector<Case> cases = {
      {"mxGetM", {sp.get()}, 3},
      {"mxGetN", {sp.get()}, 2},
      {"mxGetNumberOfElements", {cx.get()}, 2},
      {"mxGetNumberOfDimensions", {cx.get()}, 2},
      {"mxGetClassID", {sp.get()}, 6},
      {"mxIsSparse", {sp.get()}, 1},
      {"mxIsComplex", {cx.get()}, 1},
      {"mxIsComplex", {sp.get()}, 0},
      {"mxGetPi", {sp.get()}, 0},  // null for a real array
      {"mxGetPi", {cx.get()}, 1},
      {"mxGetImagData", {cx.get()}, 1},
      {"mxGetIr", {sp.get()}, 1},
      {"mxGetScalar", {sp.get()}, 5},
      {"mxGetNumberOfFields", {st.get()}, 2},
      {"mxGetFieldNumber", {st.get(), name.get()}, 1},
      {"mxGetField", {st.get(), zero.get(), name.get()}, 1},
      {"mxGetFieldByNumber", {st.get(), zero.get(), one.get()}, 1},
      {"mxGetFieldNameByNumber", {st.get(), one.get()}, 1},
      {"mxCalloc", {three.get(), four.get()}, 1},
  };
  for (const Case &c : cases) {
    CallResult r = probe(c.command, c.args);
    SCOPED_TRACE(c.command);
    // Stops here on failure, since a failed call has no result to read from out(0).
    ASSERT_TRUE(r.ok) << r.errorText;
    EXPECT_EQ(values(r.out(0)), std::vector<double>{c.expected});
  }
  // A created array comes back with the requested shape and class.
  ArrayPtr m = scalar(2), n = scalar(3), nz = scalar(4), real = scalar(0), cplx = scalar(1);
  // Asks for room for 4 entries in a 2 by 3 complex matrix. Reading back nzmax shows that the
  // requested capacity was forwarded, not the number of entries, which is still zero.
  CallResult r = probe("mxCreateSparse", {m.get(), n.get(), nz.get(), cplx.get()});
  ASSERT_TRUE(r.ok);
  EXPECT_TRUE(mxIsSparse(r.out(0)) && mxIsComplex(r.out(0)));
  EXPECT_EQ(mxGetNzmax(r.out(0)), 4);
  ArrayPtr ndim = scalar(3), dimsGiven = scalar(0), cls = scalar(13);
  // dimsGiven is 0, so the dims pointer is not null; the extents themselves are chosen by the
  // probe and must multiply to 24. Class 13 is mxUINT32_CLASS.
  r = probe("mxCreateNumericArray", {ndim.get(), dimsGiven.get(), cls.get(), real.get()});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(mxGetClassID(r.out(0)), mxUINT32_CLASS);
  EXPECT_EQ(mxGetNumberOfElements(r.out(0)), 24u);
  ArrayPtr text = string("abc");
  r = probe("mxArrayToString", {text.get()});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(values(r.out(0)), values(text.get()));
}

TEST(CheckedWrappers, MessageNamesTheCallingLine) {
  // The probe prints the line of its mxGetPrChecked call before making it.
  CallResult r = probe("mxGetPr", {nullptr});
  // printedLine gives -1 when nothing was printed, so this separates a silent probe from a wrong
  // line in the message. Taking the number from the probe keeps the test valid when lines there
  // move.
  ASSERT_GT(printedLine(r), 0) << r.printed;
  EXPECT_EQ(r.errorText,
            gateway::illegalCallText("mxGetPr", printedLine(r), kProbeFile, "Invalid NULL input"));
}

TEST(CheckedWrappers, LongMessagesAreCutToTheBuffer) {
  // The lengths are chosen so that the cut falls inside the problem text: the 16 characters of
  // "Illegal call to " and 300 of the call make 316, which fits in 511, while 400 more do not.
  const std::string call(300, 'c'), problem(400, 'p');
  ArrayPtr a = string(call), b = string(problem);
  CallResult r = probe("reportIllegalCall", {a.get(), b.get()});
  ASSERT_FALSE(r.ok);
  // 511 characters and the terminating zero make 512 bytes. The prefix check that follows shows
  // that the end is lost and the beginning kept.
  EXPECT_EQ(r.errorText.size(), 511u);
  EXPECT_EQ(r.errorText.substr(0, 16 + 300), "Illegal call to " + call);
  ArrayPtr shortCall = string("mxFoo"), shortProblem = string("bad");
  r = probe("reportIllegalCall", {shortCall.get(), shortProblem.get()});
  EXPECT_EQ(r.errorText,
            gateway::illegalCallText("mxFoo", 7, "tests/unit/fixtures/long.cpp", "bad"));
}

// The asserted condition needs more than 2: 3 passes and 1 fails. The message quotes the condition
// as source text, so the 1 in "n(1) > 2" is not the value passed in.
TEST(MexUtil, AssertAndFailTexts) {
  ArrayPtr big = scalar(3), small = scalar(1);
  CallResult r = probe("assert", {big.get()});
  EXPECT_TRUE(r.ok);
  // The texts name the line the probe printed before the check.
  gateway::SiteLines sites;
  r = probe("assert", {small.get()});
  // Site numbers count within this test's own collection: the assertion is 1 and the stop is 2.
  // They are unrelated to the wrapper table's numbers, where 1 is mexCallMATLAB.
  gateway::expectError(r, gateway::assertion("n(1) > 2", kProbeFile, 1), sites, "assert");
  EXPECT_EQ(gateway::lineOf(r.errorText, gateway::assertion("n(1) > 2", kProbeFile, 1)),
            printedLine(r));
  r = probe("fail", {});
  gateway::expectError(r, gateway::stop(kProbeFile, 2), sites, "fail");
  // expectError is given no printed line, so the exact line is compared separately, as for the
  // assertion above.
  EXPECT_EQ(gateway::lineOf(r.errorText, gateway::stop(kProbeFile, 2)), printedLine(r));
}

// A matrix counts as having a third dimension of 1. For the 4 by 5 by 3 by 2 array the third
// dimension is 3, not 3 * 2 = 6: dimensions after the third are dropped, not folded in.
TEST(OptionHelpers, Dims) {
  ArrayPtr m = dense(4, 5, std::vector<double>(20, 0.0));
  ArrayPtr nd = denseND({4, 5, 3, 2}, std::vector<double>(120, 0.0));
  EXPECT_EQ(values(probe("getDims3", {m.get()}).out(0)), (std::vector<double>{4, 5, 1}));
  EXPECT_EQ(values(probe("getDims3", {nd.get()}).out(0)), (std::vector<double>{4, 5, 3}));
  EXPECT_EQ(values(probe("getThirdDim", {m.get()}).out(0)), std::vector<double>{1});
  EXPECT_EQ(values(probe("getThirdDim", {nd.get()}).out(0)), std::vector<double>{3});
}

TEST(OptionHelpers, Int32Views) {
  // One value for each case of the conversion: a fraction of either sign, and a magnitude beyond
  // int32 of either sign.
  ArrayPtr d = dense(1, 4, {1.9, -1.9, 3e10, -3e10});
  // Two outputs are requested: the converted values, and a flag telling whether the view points at
  // the input's own data.
  CallResult r = probe("toInt32Array", {d.get()}, 2);
  ASSERT_TRUE(r.ok) << r.errorText;
  // Truncation toward zero; out-of-range values saturate instead of wrapping.
  EXPECT_EQ(values(r.out(0)), (std::vector<double>{1, -1, 2147483647, -2147483648.0}));
  EXPECT_EQ(values(r.out(1)), std::vector<double>{0});
  EXPECT_EQ(r.leftBlocks, 1);  // the view's buffer is left to the host

  // An int32 input needs no conversion, so the flag below is 1. Writing through such a view would
  // change the caller's array, which is why callers need the flag.
  ArrayPtr i = numeric(mxINT32_CLASS, 2, 1, {7, -8});
  r = probe("toInt32Array", {i.get()}, 2);
  EXPECT_EQ(values(r.out(0)), (std::vector<double>{7, -8}));
  EXPECT_EQ(values(r.out(1)), std::vector<double>{1});  // the array's own data

  // Zero elements must not be mistaken for a failed allocation: the call has to succeed and give
  // an empty result.
  ArrayPtr e = dense(0, 3, {});
  r = probe("toInt32Array", {e.get()}, 2);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(mxGetNumberOfElements(r.out(0)), 0u);

  gateway::SiteLines sites;  // one stop, options.cpp's first site, for both
  for (const ArrayPtr &bad :
       args(numeric(mxSINGLE_CLASS, 1, 1, {1}), sparse(2, 2, {0, 1, 1}, {0}, {1.0}))) {
    // Full double and int32 arrays are the kinds accepted above. Single is refused for its class,
    // and the sparse one although its values are double.
    r = probe("toInt32Array", {bad.get()}, 2);
    gateway::expectError(r, gateway::stop(kOptions, 1), sites, "toInt32Array");
  }

  ArrayPtr three = scalar(3), value = scalar(-4), none = scalar(0);
  r = probe("newFilledInt32Array", {three.get(), value.get()}, 2);
  EXPECT_EQ(values(r.out(0)), (std::vector<double>{-4, -4, -4}));
  // A count of zero is a valid request and gives an empty array, not an error.
  r = probe("newFilledInt32Array", {none.get(), value.get()}, 2);
  EXPECT_EQ(mxGetNumberOfElements(r.out(0)), 0u);
}

TEST(OptionHelpers, Int32BuffersWithoutMemoryEndTheCall) {
  // A host that gives null from mxCalloc must not have it written through.
  // The probe's first allocation is the text of its command, the helper's
  // buffer the second.
  ArrayPtr toInt32 = string("toInt32Array"), filled = string("newFilledInt32Array");
  // Both helpers are made to ask for 3 values, one through the element count of d and the other
  // through three, so a single expected text serves both.
  ArrayPtr d = dense(1, 3, {1, 2, 3}), three = scalar(3), value = scalar(-4);
  for (const std::vector<const mxArray *> &inputs :
       {std::vector<const mxArray *>{toInt32.get(), d.get()},
        std::vector<const mxArray *>{filled.get(), three.get(), value.get()}}) {
    // Calls the plug-in directly because probe() takes no CallOptions; the command name therefore
    // has to be put first by hand. The 1 lets one allocation succeed before the host starts giving
    // null.
    CallResult r = plugin("mex_util_probe").call(2, inputs, CallOptions{1});
    // The shortage must come back as a host error with an id, not as a C++ exception crossing the
    // plug-in's boundary.
    EXPECT_FALSE(r.exceptionEscaped);
    EXPECT_EQ(r.errorId, "mex_util:outOfMemory");
    EXPECT_EQ(r.errorText, "Not enough memory for 3 int32 values.");
  }
}

TEST(OptionHelpers, FieldsAndStrings) {
  std::vector<std::vector<ArrayPtr>> elements;
  // Values follow the order of the names given to structArray: Mode, mode, F. The first two names
  // differ only in case and hold different texts, so a lookup that ignored case would show.
  elements.push_back(args(string("upper"), string("F"), scalar(1)));
  elements.push_back(args(null(), string("IC"), null()));
  ArrayPtr st = structArray(1, 2, {"Mode", "mode", "F"}, std::move(elements));
  // Each name is followed by a comma, the last one included.
  EXPECT_EQ(values(probe("getFieldNames", {st.get()}).out(0)),
            values(string("Mode,mode,F,").get()));
  ArrayPtr lower = string("mode"), upper = string("MODE"), f = string("F");
  EXPECT_EQ(values(probe("isField", {st.get(), lower.get()}).out(0)), std::vector<double>{1});
  EXPECT_EQ(values(probe("isField", {st.get(), upper.get()}).out(0)), std::vector<double>{0});

  ArrayPtr zero = scalar(0), one = scalar(1);
  // "IC" is stored only in element 1 under "mode", so this result proves both the index and the
  // exact name: element 0 would give "F" there.
  CallResult r = probe("getStringField", {st.get(), one.get(), lower.get()});
  ASSERT_TRUE(r.ok) << r.errorText;
  EXPECT_EQ(values(r.out(0)), values(string("IC").get()));
  EXPECT_EQ(r.leftBlocks, 0);  // the host's text is freed
  // An empty slot gives null, a missing field fails the assertion.
  EXPECT_EQ(values(probe("getStructField", {st.get(), one.get(), f.get()}).out(0)),
            std::vector<double>{0});
  // In options.cpp's order, after toInt32Array's stop: getStructField's
  // assertion, then getString's class read and, on the line after it, its
  // assertion.
  gateway::SiteLines sites;
  // "MODE" matches neither "Mode" nor "mode", so the lookup stops at the assertion before any
  // value is read.
  r = probe("getStructField", {st.get(), zero.get(), upper.get()});
  gateway::expectError(r, gateway::assertion("isField(A,fname)", kOptions, 2), sites,
                       "a missing field");
  // F of element 0 is the number 1: the slot is filled, so the class can be read, and the
  // assertion on that class is what fails.
  r = probe("getStringField", {st.get(), zero.get(), f.get()});
  gateway::expectError(r, gateway::assertion("mxGetClassID(A)==mxCHAR_CLASS", kOptions, 4), sites,
                       "a numeric field");
  // F of element 1 is empty, so getString gets a null and fails already when reading the class, at
  // site 3, before the assertion at site 4. Site numbers follow the source order, not the order of
  // these calls.
  r = probe("getStringField", {st.get(), one.get(), f.get()});
  gateway::expectError(r, gateway::illegalCall("mxGetClassID", kOptions, "Invalid NULL input", 3),
                       sites, "an empty slot");
}
