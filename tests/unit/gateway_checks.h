// Helpers for the gateway tests: calling a plug-in on owned arrays, and the
// exact illegal-call text of the checked wrappers for a call found by its
// text in the plug-in's source.
#ifndef PIXGRAPH_TESTS_GATEWAY_CHECKS_H
#define PIXGRAPH_TESTS_GATEWAY_CHECKS_H

#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "plugins.h"

namespace gateway {

// Line of the first line of a source file (a repository path) containing needle.
inline int lineOf(const std::string &file, const std::string &needle) {
  std::ifstream in(std::string(PIXGRAPH_SOURCE_DIR) + "/" + file);
  std::string text;
  for (int line = 1; std::getline(in, text); ++line)
    if (text.find(needle) != std::string::npos) return line;
  return -1;
}

// "Illegal call to <call> on line <n> of "<file>": <problem>", n being the
// line of the wrapper call written as needle.
inline std::string illegalCall(const std::string &call, const std::string &file,
                               const std::string &needle, const std::string &problem) {
  return "Illegal call to " + call + " on line " + std::to_string(lineOf(file, needle)) + " of \"" +
         file + "\": " + problem;
}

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

// A call the plug-in must refuse: the error identifier it must raise and,
// when text is given, the exact message; refused inputs allocate nothing.
struct Refusal {
  const char *what;
  std::vector<mexhost::ArrayPtr> inputs;
  std::string id;
  const char *text = nullptr;
  int nlhs = 1;
};

// Runs every case, with its own output count or, when nlhs >= 0, with that one.
template <std::size_t N>
void expectRefused(const std::string &name, const Refusal (&cases)[N], int nlhs = -1) {
  for (const Refusal &c : cases) {
    const mexhost::CallResult r = call(name, nlhs >= 0 ? nlhs : c.nlhs, c.inputs);
    EXPECT_FALSE(r.ok) << c.what;
    EXPECT_EQ(r.errorId, c.id) << c.what << ": " << r.errorText;
    if (c.text != nullptr) {
      EXPECT_EQ(r.errorText, c.text) << c.what;
    } else {
      EXPECT_FALSE(r.errorText.empty()) << c.what;
    }
    EXPECT_EQ(r.allocations, 0) << c.what;
  }
}

}  // namespace gateway

#endif
