// Where a call's thread count comes from. Compiled as MATLAB's mex compiles
// them (build/matlab-threads), the plug-ins ask the host's maxNumCompThreads,
// trapped, so that a missing or unusable answer leaves OMP_NUM_THREADS (or
// the CPUs) to decide; compiled for Octave or the own host they never ask.
// Only a call large enough to share its work asks at all.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "gateway_checks.h"
#include "parallel/parallel.h"
#include "thread_env.h"

using namespace mexhost;

namespace {

constexpr int kEnvironment = 6;

// A tree built single-threaded offers one thread whatever anyone says.
int offered(int count) {
  return std::string(PIXGRAPH_SERIAL_PLUGIN_DIR) == PIXGRAPH_PLUGIN_DIR ? 1 : count;
}

CallResult probe(const std::vector<const mxArray *> &inputs, const mxArray *answer) {
  CallOptions options;
  options.maxNumCompThreads = answer;
  return plugin("thread_probe").call(1, inputs, options);
}

}  // namespace

TEST(ThreadCount, TheHostsAnswerWhereItIsAskedElseTheEnvironment) {
  threads::Scoped environment(kEnvironment);
  const int most = pixgraph::parallel::kMaxThreads;
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char *what;
    ArrayPtr answer;  // null: the host has no maxNumCompThreads
    int inMatlab;
  };
  const Case cases[] = {
      {"no such function", nullptr, kEnvironment},
      {"4", scalar(4), 4},
      {"1", scalar(1), 1},
      {"2.7, rounded down", scalar(2.7), 2},
      {"int32 5", numeric(mxINT32_CLASS, 1, 1, {5}), 5},
      {"above the most", scalar(1000), most},
      {"infinite", scalar(inf), most},
      {"0", scalar(0), kEnvironment},
      {"0.5", scalar(0.5), kEnvironment},
      {"-3", scalar(-3), kEnvironment},
      {"NaN", scalar(std::nan("")), kEnvironment},
      {"the text '4'", string("4"), kEnvironment},
      {"logical true", numeric(mxLOGICAL_CLASS, 1, 1, {1}), kEnvironment},
      {"empty", dense(0, 0, {}), kEnvironment},
      {"two values", dense(1, 2, {3, 4}), kEnvironment},
  };
  for (const Case &c : cases) {
    const CallResult r = probe({}, c.answer.get());
    ASSERT_TRUE(r.ok) << c.what << ": " << r.errorText;
#if defined(PIXGRAPH_MATLAB_THREADS)
    EXPECT_EQ(mxGetScalar(r.out(0)), offered(c.inMatlab)) << c.what;
#else
    EXPECT_EQ(mxGetScalar(r.out(0)), offered(kEnvironment)) << c.what;
#endif
    if (offered(2) == 2) {
      EXPECT_EQ(r.calledBack, threads::hostQuestions()) << c.what;
    }
    // The answer's copy and a trapped error are the plug-in's to destroy.
    EXPECT_EQ(r.leftArrays + r.leftBlocks + r.badFrees, 0) << c.what;
  }
}

TEST(ThreadCount, OnlyACallThatSharesItsWorkAsks) {
  threads::Scoped environment(kEnvironment);
  const ArrayPtr three = scalar(3);
  const std::uint64_t thread = pixgraph::parallel::kStreamingGrain.threadWork;
  struct Case {
    const char *what;
    double work, blocks;
    bool shares;
  };
  const Case cases[] = {
      {"one block", 1e9, 1, false},
      {"less work than two threads' worth", 2.0 * thread - 1, 64, false},
      {"work for two threads", 2.0 * thread, 64, true},
  };
  for (const Case &c : cases) {
    const ArrayPtr work = scalar(c.work), blocks = scalar(c.blocks);
    const CallResult r = probe({work.get(), blocks.get()}, three.get());
    ASSERT_TRUE(r.ok) << c.what << ": " << r.errorText;
    // Two threads' worth of work: two threads, whoever offers more.
    EXPECT_EQ(mxGetScalar(r.out(0)), c.shares ? offered(2) : 1) << c.what;
    EXPECT_EQ(r.calledBack,
              c.shares && offered(2) == 2 ? threads::hostQuestions() : std::vector<std::string>())
        << c.what;
  }
  // A plug-in's small call: no question either.
  const CallResult r =
      gateway::call("lower_sym_product", 1,
                    gateway::args(column({1, 2}), sparse(2, 2, {0, 2, 3}, {0, 1, 1}, {4, 1, 5})));
  ASSERT_TRUE(r.ok) << r.errorText;
  EXPECT_EQ(values(r.out(0)), (std::vector<double>{6, 11}));
  EXPECT_TRUE(r.calledBack.empty());
}
