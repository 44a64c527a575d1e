// Helpers for the gateway tests: calling a plug-in on owned arrays, what a
// caller can see of an array, the texts of the checked layer (an illegal
// call, a failed assertion, a stop) matched whatever line they name, and one
// table-driven check of refused calls.
#ifndef PIXGRAPH_TESTS_GATEWAY_CHECKS_H
#define PIXGRAPH_TESTS_GATEWAY_CHECKS_H

#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <initializer_list>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "plugins.h"

namespace gateway {

template <class... A>
std::vector<mexhost::ArrayPtr> args(A &&...a) {
  std::vector<mexhost::ArrayPtr> v;
  (v.push_back(std::forward<A>(a)), ...);
  return v;
}

inline std::vector<const mxArray *> raw(const std::vector<mexhost::ArrayPtr> &inputs) {
  std::vector<const mxArray *> out;
  for (const mexhost::ArrayPtr &a : inputs) out.push_back(a.get());
  return out;
}

inline mexhost::CallResult call(const std::string &name, int nlhs,
                                const std::vector<mexhost::ArrayPtr> &inputs,
                                const mexhost::CallOptions &options = mexhost::CallOptions()) {
  return plugin(name).call(nlhs, raw(inputs), options);
}

// A successful call whose first output is the full double column want (up
// to tolerance), leaving nothing for the host to reclaim.
inline void expectColumn(const mexhost::CallResult &r, const std::vector<double> &want,
                         double tolerance, const std::string &what) {
  ASSERT_TRUE(r.ok) << what << ": " << r.errorText;
  const mxArray *y = r.out(0);
  EXPECT_TRUE(mxIsDouble(y) && !mxIsSparse(y)) << what;
  EXPECT_EQ(mxGetM(y), want.size()) << what;
  EXPECT_EQ(mxGetN(y), 1u) << what;
  const std::vector<double> got = mexhost::values(y);
  for (std::size_t i = 0; i < want.size() && i < got.size(); ++i)
    EXPECT_NEAR(got[i], want[i], tolerance) << what << ", entry " << i;
  EXPECT_EQ(r.leftBlocks, 0) << what;
  EXPECT_EQ(r.leftArrays, 0) << what;
  EXPECT_EQ(r.badFrees, 0) << what;
}

// Everything a caller can see of an array: class, shape and values (of the
// first element's fields, for an options structure).
inline std::string fingerprint(const mxArray *a) {
  if (a == nullptr) return "unset";
  std::string out = std::to_string(mxGetClassID(a)) + (mxIsComplex(a) ? "c" : "r") + "[";
  for (mwSize k = 0; k < mxGetNumberOfDimensions(a); ++k)
    out += std::to_string(mxGetDimensions(a)[k]) + " ";
  out += "]";
  auto add = [&out](const std::vector<double> &v) {
    for (double x : v) out += " " + std::to_string(x);
  };
  if (mxIsStruct(a)) {
    for (int f = 0; f < mxGetNumberOfFields(a); ++f)
      out += std::string(" ") + mxGetFieldNameByNumber(a, f) + ": " +
             fingerprint(mxGetFieldByNumber(a, 0, f));
  } else if (mxIsSparse(a)) {
    const mexhost::SparseCopy s = mexhost::readSparse(a);
    for (long long j : s.jc) out += " " + std::to_string(j);
    for (long long i : s.ir) out += " " + std::to_string(i);
    add(s.pr);
    add(s.pi);
  } else {
    add(mexhost::values(a));
    if (mxIsComplex(a)) add(mexhost::imagValues(a));
  }
  return out;
}

// ---- the texts of the checked layer ----

// "Illegal call to <call> on line <line> of "<file>": <problem>": a host
// call's argument refused by the checked wrapper called on that line.
inline std::string illegalCallText(const std::string &call, int line, const std::string &file,
                                   const std::string &problem) {
  return "Illegal call to " + call + " on line " + std::to_string(line) + " of \"" + file +
         "\": " + problem;
}

// What a failed call must end with, in one of four forms: the identifier
// and any text; the identifier and the exact text; the identifier and a
// text matching a regular expression; or a text of the checked layer, made
// on some line of file, whose identifier is empty (illegalCall, assertion,
// stop). A text of the checked layer names the line of its call site, which
// the test does not know; site numbers the call sites of one file in the
// order they stand in it, and the lines must agree: one site, one line, and
// a later site a later line.
struct Error {
  std::string id;
  std::string text = "";     // exact, unless empty
  std::string pattern = "";  // a regular expression for the text, unless empty
  // The checked layer's text: prefix, the line, suffix.
  std::string prefix = "", suffix = "", file = "";
  int site = 0;
};

inline Error withId(std::string id) { return {std::move(id), "", "", "", "", "", 0}; }
inline Error exactly(std::string id, std::string text) {
  return {std::move(id), std::move(text), "", "", "", "", 0};
}
inline Error matching(std::string id, std::string pattern) {
  return {std::move(id), "", std::move(pattern), "", "", "", 0};
}
inline Error illegalCall(const std::string &call, const std::string &file,
                         const std::string &problem, int site) {
  return {
      "",   "",  "", "Illegal call to " + call + " on line ", " of \"" + file + "\": " + problem,
      file, site};
}
// mexUtilAssert's "!! Assert '<condition>' failed on line <n> in file '<file>'\n".
inline Error assertion(const std::string &condition, const std::string &file, int site) {
  return {
      "",   "",  "", "!! Assert '" + condition + "' failed on line ", " in file '" + file + "'\n",
      file, site};
}
// mexUtilFail's "line <n> in file '<file>'\n".
inline Error stop(const std::string &file, int site) {
  return {"", "", "", "line ", " in file '" + file + "'\n", file, site};
}

// The line a text of the checked layer names, or -1 when text is not of the
// form of e.
inline int lineOf(const std::string &text, const Error &e) {
  const std::size_t fixed = e.prefix.size() + e.suffix.size();
  if (text.size() <= fixed || text.compare(0, e.prefix.size(), e.prefix) != 0 ||
      text.compare(text.size() - e.suffix.size(), e.suffix.size(), e.suffix) != 0)
    return -1;
  const std::string digits = text.substr(e.prefix.size(), text.size() - fixed);
  for (char c : digits)
    if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
  return digits.size() < 7 ? std::stoi(digits) : -1;
}

// The lines of the call sites seen so far, which every later text must
// agree with.
class SiteLines {
 public:
  void expect(const Error &e, int line, const std::string &what) {
    for (const auto &[site, seen] : lines_) {
      if (site.first != e.file) continue;
      if (site.second == e.site) {
        EXPECT_EQ(line, seen) << what << ": site " << e.site << " of " << e.file << " moved";
      } else {
        EXPECT_EQ(site.second < e.site, seen < line)
            << what << ": site " << e.site << " (line " << line << ") and site " << site.second
            << " (line " << seen << ") of " << e.file << " out of order";
      }
    }
    lines_.emplace(std::make_pair(e.file, e.site), line);
  }

 private:
  std::map<std::pair<std::string, int>, int> lines_;
};

// A call that failed as e says, leaving no block of the host allocator
// behind (Octave does not reclaim them all) and freeing nothing twice.
inline void expectError(const mexhost::CallResult &r, const Error &e, SiteLines &sites,
                        const std::string &what) {
  EXPECT_FALSE(r.ok) << what;
  EXPECT_FALSE(r.exceptionEscaped) << what << ": " << r.errorText;
  EXPECT_EQ(r.errorId, e.id) << what << ": " << r.errorText;
  if (!e.prefix.empty()) {
    const int line = lineOf(r.errorText, e);
    EXPECT_GT(line, 0) << what << ": " << r.errorText << "\nexpected: " << e.prefix << "<line>"
                       << e.suffix;
    if (line > 0) sites.expect(e, line, what);
  } else if (!e.text.empty()) {
    EXPECT_EQ(r.errorText, e.text) << what;
  } else if (!e.pattern.empty()) {
    EXPECT_TRUE(std::regex_match(r.errorText, std::regex(e.pattern)))
        << what << ": " << r.errorText;
  } else {
    EXPECT_FALSE(r.errorText.empty()) << what;
  }
  EXPECT_EQ(r.leftBlocks, 0) << what;
  EXPECT_EQ(r.badFrees, 0) << what;
}

// The inputs of a call: arrays the case owns, or arrays the test keeps
// (a null entry is a null input).
struct Inputs {
  Inputs(std::vector<mexhost::ArrayPtr> arrays) : owned(std::move(arrays)), used(raw(owned)) {}
  Inputs(std::initializer_list<const mxArray *> arrays) : used(arrays) {}
  std::vector<mexhost::ArrayPtr> owned;
  std::vector<const mxArray *> used;
};

// A call the plug-in must refuse, with nlhs outputs and the error it must
// end with; a refused call leaves its inputs as they were, prints nothing,
// makes exactly allocations allocations (the texts it reads, say; -1 for a
// count not looked at) and destroys what it created but reclaimed arrays,
// made before a checked wrapper refused a call (the host reclaims them, as
// MATLAB and Octave do).
struct Refusal {
  std::string what;
  Inputs inputs;
  Error error;
  int nlhs = 1;
  long allocations = 0;
  long reclaimed = 0;
};

// Runs every case, with its own output count or, when nlhs >= 0, with that
// one; the lines of the checked layer's texts must agree across the cases
// (and with sites, across tables).
template <class Cases>
void expectRefused(const std::string &name, const Cases &cases, int nlhs = -1,
                   SiteLines *sites = nullptr) {
  SiteLines own;
  SiteLines &lines = sites != nullptr ? *sites : own;
  for (const Refusal &c : cases) {
    const int outputs = nlhs >= 0 ? nlhs : c.nlhs;
    const std::string what = c.what + " (" + std::to_string(outputs) + " outputs)";
    std::vector<std::string> before;
    for (const mxArray *a : c.inputs.used) before.push_back(fingerprint(a));
    const mexhost::CallResult r = plugin(name).call(outputs, c.inputs.used);
    expectError(r, c.error, lines, what);
    EXPECT_EQ(r.leftArrays, c.reclaimed) << what;
    EXPECT_EQ(r.printed, "") << what;
    if (c.allocations >= 0) {
      EXPECT_EQ(r.allocations, c.allocations) << what;
    }
    for (std::size_t k = 0; k < before.size(); ++k)
      EXPECT_EQ(fingerprint(c.inputs.used[k]), before[k]) << what << ": input " << k + 1;
  }
}

}  // namespace gateway

#endif
