// split_blocks through the own host: small cases worked by hand (a weak
// link cut, theta 0 and 1, links across blocks, the numbering, values that
// never count, the diagonal, storage above the diagonal and both ways, Inf,
// empty sizes, a block without nodes), random links in either triangle or
// both against a plain reference, the forms without the second output, and
// every refused input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "gateway_checks.h"

using namespace mexhost;
using gateway::args;

namespace {

// A stored entry of L, 1-based: row, column, value.
struct Entry {
  int i, j;
  double w;
};

// The n x n sparse matrix storing exactly these entries (no two at one place).
ArrayPtr sparseOf(int n, std::vector<Entry> entries) {
  std::sort(entries.begin(), entries.end(),
            [](const Entry &a, const Entry &b) { return std::tie(a.j, a.i) < std::tie(b.j, b.i); });
  std::vector<mwIndex> jc(static_cast<std::size_t>(n) + 1, 0), ir;
  std::vector<double> pr;
  for (const Entry &e : entries) {
    ++jc[static_cast<std::size_t>(e.j)];
    ir.push_back(static_cast<mwIndex>(e.i - 1));
    pr.push_back(e.w);
  }
  for (std::size_t c = 1; c < jc.size(); ++c) jc[c] += jc[c - 1];
  return sparse(static_cast<mwSize>(n), static_cast<mwSize>(n), jc, ir, pr);
}

struct Split {
  std::vector<double> part, origin;
};

// The components written out plainly: strengths from every entry, the
// strong links and every other node's link to its strongest neighbour in
// its block (over all its links there, which the strong ones then
// override), that graph searched from each node in turn, the components
// numbered block by block in the order of their smallest node.
Split reference(int n, const std::vector<Entry> &entries, const std::vector<double> &block,
                std::size_t m, double theta) {
  std::vector<double> s(static_cast<std::size_t>(n), 0.0);
  for (const Entry &e : entries) {
    if (e.i == e.j || !(e.w > 0)) continue;
    s[e.i - 1] = std::max(s[e.i - 1], e.w);
    s[e.j - 1] = std::max(s[e.j - 1], e.w);
  }
  std::vector<std::vector<int>> strong(static_cast<std::size_t>(n));
  std::vector<bool> hasStrong(static_cast<std::size_t>(n), false);
  // best[x]: x's strongest neighbour in its block (value, then the smaller node)
  std::vector<std::pair<double, int>> best(static_cast<std::size_t>(n), {0.0, -1});
  for (const Entry &e : entries) {
    const int a = e.i - 1, b = e.j - 1;
    if (a == b || block[a] != block[b] || !(e.w > 0)) continue;
    for (auto [x, y] : {std::pair<int, int>{a, b}, std::pair<int, int>{b, a}})
      if (e.w > best[x].first || (e.w == best[x].first && y < best[x].second)) best[x] = {e.w, y};
    if (theta > 0 && !(e.w >= theta * std::max(s[a], s[b]))) continue;
    strong[a].push_back(b);
    strong[b].push_back(a);
    hasStrong[a] = hasStrong[b] = true;
  }
  for (int x = 0; x < n; ++x)
    if (!hasStrong[x] && best[x].second >= 0) {
      strong[x].push_back(best[x].second);
      strong[best[x].second].push_back(x);
    }
  std::vector<int> component(static_cast<std::size_t>(n), -1);
  for (int start = 0; start < n; ++start) {
    if (component[start] >= 0) continue;
    std::vector<int> stack = {start};
    component[start] = start;
    while (!stack.empty()) {
      const int x = stack.back();
      stack.pop_back();
      for (int y : strong[x])
        if (component[y] < 0) {
          component[y] = start;
          stack.push_back(y);
        }
    }
  }
  // component[x] is the smallest node of x's component: nodes are started
  // in ascending order.
  Split want;
  want.part.assign(static_cast<std::size_t>(n), 0.0);
  for (std::size_t c = 1; c <= m; ++c)
    for (int x = 0; x < n; ++x)
      if (block[x] == static_cast<double>(c) && component[x] == x) {
        want.origin.push_back(static_cast<double>(c));
        want.part[x] = static_cast<double>(want.origin.size());
      }
  for (int x = 0; x < n; ++x) want.part[x] = want.part[component[x]];
  return want;
}

CallResult callSplit(int n, const std::vector<Entry> &entries, const std::vector<double> &block,
                     double m, double theta, int nlhs = 2) {
  return gateway::call("split_blocks", nlhs,
                       args(sparseOf(n, entries), column(block), scalar(m), scalar(theta)));
}

void expectColumnOf(const mxArray *a, const std::vector<double> &want, const std::string &what) {
  ASSERT_TRUE(a != nullptr && mxIsDouble(a) && !mxIsSparse(a) && !mxIsComplex(a)) << what;
  EXPECT_EQ(mxGetM(a), want.size()) << what;
  EXPECT_EQ(mxGetN(a), 1u) << what;
  EXPECT_EQ(values(a), want) << what;
}

// A successful call with both outputs as want says, leaving nothing behind.
void expectSplit(const CallResult &r, const Split &want, const std::string &what) {
  ASSERT_TRUE(r.ok) << what << ": " << r.errorText;
  EXPECT_EQ(r.leftBlocks, 0) << what;
  EXPECT_EQ(r.leftArrays, 0) << what;
  EXPECT_EQ(r.badFrees, 0) << what;
  ASSERT_EQ(r.outputs.size(), 2u) << what;
  expectColumnOf(r.out(0), want.part, what + ", part");
  expectColumnOf(r.out(1), want.origin, what + ", origin");
}

}  // namespace

// Cases whose parts are worked out here by hand; the reference must agree.
TEST(SplitBlocks, SmallCasesWorkedByHand) {
  struct Case {
    std::string what;
    int n;
    std::vector<Entry> L;
    std::vector<double> block;
    std::size_t m;
    double theta;
    Split want;
  };
  const std::vector<Entry> path = {{2, 1, 1}, {3, 2, 0.1}, {4, 3, 1}};
  const std::vector<Entry> steps = {{2, 1, 2}, {3, 2, 1}, {4, 3, 2}};
  const Case cases[] = {
      // Strengths 1, 1, 1, 1: 0.1 < 0.5.
      {"a path cut at its weak link", 4, path, {1, 1, 1, 1}, 1, 0.5, {{1, 1, 2, 2}, {1, 1}}},
      {"theta 0 keeps every positive link", 4, path, {1, 1, 1, 1}, 1, 0, {{1, 1, 1, 1}, {1}}},
      // Strengths 2 everywhere: 1 >= 0.5 * 2 holds with equality, 1 >= 1 * 2 not.
      {"a link at the threshold is strong", 4, steps, {1, 1, 1, 1}, 1, 0.5, {{1, 1, 1, 1}, {1}}},
      {"theta 1 keeps only a link strongest for both its nodes",
       4,
       steps,
       {1, 1, 1, 1},
       1,
       1,
       {{1, 1, 2, 2}, {1, 1}}},
      {"a link across blocks never joins", 2, {{2, 1, 1}}, {1, 2}, 2, 0, {{1, 2}, {1, 2}}},
      // Node 2 has strength 10 from its link into block 2, so neither of its
      // links is strong (4 < 5, 2 < 5): it joins node 1, its strongest, and
      // not node 3. Without that link all four would be one part.
      {"links across blocks make strengths",
       5,
       {{2, 1, 4}, {4, 3, 4}, {3, 2, 2}, {5, 2, 10}},
       {1, 1, 1, 1, 2},
       2,
       0.5,
       {{1, 1, 2, 2, 3}, {1, 1, 2}}},
      // Node 3 is strong for neither side (0.2 and 0.3 against 0.5 * 1): it
      // joins node 4, the stronger, and the sides stay apart (a link strong
      // for one of its nodes only would join all five).
      {"a weakly linked node joins its strongest neighbour",
       5,
       {{2, 1, 1}, {3, 2, 0.2}, {4, 3, 0.3}, {5, 4, 1}},
       {1, 1, 1, 1, 1},
       1,
       0.5,
       {{1, 1, 2, 2, 2}, {1, 1}}},
      {"of equal neighbours, the smaller",
       5,
       {{2, 1, 1}, {3, 2, 0.3}, {4, 3, 0.3}, {5, 4, 1}},
       {1, 1, 1, 1, 1},
       1,
       0.5,
       {{1, 1, 1, 2, 2}, {1, 1}}},
      // Block 1 holds nodes 2, 4, 5: {2, 5} before {4}; then block 2's {1, 3}.
      {"block by block, in the order of the smallest node",
       5,
       {{5, 2, 1}, {3, 1, 1}},
       {2, 1, 2, 1, 1},
       2,
       0,
       {{3, 1, 3, 2, 1}, {1, 1, 2}}},
      {"negative, NaN and stored zero values never link",
       4,
       {{2, 1, -1}, {3, 2, NAN}, {4, 3, 0}},
       {1, 1, 1, 1},
       1,
       0,
       {{1, 2, 3, 4}, {1, 1, 1, 1}}},
      // Strengths 1, 1, 1, 1, 0: all four one part. Counted by magnitude,
      // the -10 would make node 2's strength 10 and cut {1, 2} from {3, 4}.
      {"negative and NaN values make no strength",
       5,
       {{2, 1, 1}, {4, 3, 1}, {3, 2, 1}, {5, 2, -10}, {5, 3, NAN}},
       {1, 1, 1, 1, 1},
       1,
       0.5,
       {{1, 1, 1, 1, 2}, {1, 1}}},
      // Strengths 40, 40, 60, 60: every link strong. Counted, the diagonal's
      // 100 would make 40 < 0.5 * 100 and cut {1, 2} from {3, 4}.
      {"the diagonal is no link",
       4,
       {{2, 1, 40}, {3, 2, 40}, {4, 3, 60}, {3, 3, 100}},
       {1, 1, 1, 1},
       1,
       0.5,
       {{1, 1, 1, 1}, {1}}},
      {"the upper triangle",
       4,
       {{1, 2, 1}, {2, 3, 0.1}, {3, 4, 1}},
       {1, 1, 1, 1},
       1,
       0.5,
       {{1, 1, 2, 2}, {1, 1}}},
      // (1, 2) = 1 and (2, 1) = 0.1 are two links: the first is strong, the
      // second not.
      {"both ways, the strong one above",
       2,
       {{1, 2, 1}, {2, 1, 0.1}},
       {1, 1},
       1,
       0.5,
       {{1, 1}, {1}}},
      {"Inf is a link, theta 0",
       3,
       {{2, 1, INFINITY}, {3, 2, 1}},
       {1, 1, 1},
       1,
       0,
       {{1, 1, 1}, {1}}},
      // Strengths Inf, Inf, 1: Inf >= 0.5 * Inf; 1 < 0.5 * Inf, so node 3
      // joins node 2, its one neighbour.
      {"Inf is a link, theta 0.5",
       3,
       {{2, 1, INFINITY}, {3, 2, 1}},
       {1, 1, 1},
       1,
       0.5,
       {{1, 1, 1}, {1}}},
      {"Inf beside a finite link, theta 1",
       3,
       {{2, 1, INFINITY}, {3, 2, 1}},
       {1, 1, 1},
       1,
       1,
       {{1, 1, 1}, {1}}},
      {"blocks without nodes", 3, {{3, 2, 1}}, {1, 3, 3}, 4, 0, {{1, 2, 2}, {1, 3}}},
      {"no links", 3, {}, {2, 2, 1}, 2, 0.5, {{2, 3, 1}, {1, 2, 2}}},
      {"no nodes, no blocks", 0, {}, {}, 0, 0.5, {{}, {}}},
      {"no nodes, three blocks", 0, {}, {}, 3, 1, {{}, {}}},
  };
  for (const Case &c : cases) {
    const Split want = reference(c.n, c.L, c.block, c.m, c.theta);
    EXPECT_EQ(want.part, c.want.part) << c.what << ": the reference";
    EXPECT_EQ(want.origin, c.want.origin) << c.what << ": the reference";
    expectSplit(callSplit(c.n, c.L, c.block, static_cast<double>(c.m), c.theta), c.want, c.what);
  }
}

// Random links below the diagonal, above it or both ways, denser within
// blocks than across, of values that repeat (ties at the threshold) and some
// that never count, against the reference at several thresholds.
TEST(SplitBlocks, AgainstAPlainReference) {
  enum class Stored { lower, upper, both };
  struct Case {
    std::string what;
    int n;
    std::size_t m, used;    // the nodes' blocks are drawn from 1 .. used
    double within, across;  // the chance of an entry within a block and across
    Stored stored;
  };
  const Case cases[] = {
      {"one node", 1, 1, 1, 1.0, 0.0, Stored::both},
      {"a single block", 60, 1, 1, 0.06, 0.0, Stored::both},
      {"lower triangle", 300, 30, 30, 0.25, 0.01, Stored::lower},
      {"upper triangle", 300, 30, 30, 0.25, 0.01, Stored::upper},
      {"both ways", 400, 40, 40, 0.15, 0.01, Stored::both},
      {"blocks past the last node's", 80, 120, 60, 0.8, 0.05, Stored::both},
      {"large blocks", 200, 8, 8, 0.05, 0.05, Stored::lower},
  };
  const double levels[] = {-1, 0, NAN, 0.5, 1, INFINITY};
  std::mt19937 gen(61);
  std::uniform_int_distribution<int> pickLevel(0, 5);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  for (const Case &c : cases) {
    const auto n = static_cast<std::size_t>(c.n);
    std::vector<double> block(n);
    std::uniform_int_distribution<std::size_t> pick(1, c.used);
    for (std::size_t i = 0; i < n; ++i)
      block[i] = static_cast<double>(i < c.used ? i + 1 : pick(gen));
    std::shuffle(block.begin(), block.end(), gen);
    std::vector<Entry> L;
    for (int j = 1; j <= c.n; ++j)
      for (int i = 1; i <= c.n; ++i) {
        const bool side =
            c.stored == Stored::both || i == j || (c.stored == Stored::lower) == (i > j);
        const double chance = block[i - 1] == block[j - 1] ? c.within : c.across;
        if (!side || !(uniform(gen) < chance)) continue;
        // values of similar size mostly, the levels for ties and for the
        // values that never count
        L.push_back({i, j, uniform(gen) < 0.9 ? 0.1 + 0.9 * uniform(gen) : levels[pickLevel(gen)]});
      }
    for (double theta : {0.0, 0.3, 0.5, 0.8, 1.0}) {
      const std::string what = c.what + ", theta " + std::to_string(theta);
      expectSplit(callSplit(c.n, L, block, static_cast<double>(c.m), theta),
                  reference(c.n, L, block, c.m, theta), what);
    }
  }
}

// With one output or none, part alone, the same as with two.
TEST(SplitBlocks, PartAlone) {
  const std::vector<Entry> L = {{2, 1, 1}, {3, 2, 0.1}, {4, 3, 1}, {5, 4, 1}};
  const std::vector<double> block = {1, 1, 1, 1, 2};
  for (int nlhs : {0, 1}) {
    const CallResult r = callSplit(5, L, block, 2, 0.5, nlhs);
    const std::string what = std::to_string(nlhs) + " outputs";
    ASSERT_TRUE(r.ok) << what << ": " << r.errorText;
    EXPECT_EQ(r.leftBlocks, 0) << what;
    EXPECT_EQ(r.leftArrays, 0) << what;
    expectColumnOf(r.out(0), {1, 1, 2, 2, 3}, what);
  }
}

TEST(SplitBlocks, Errors) {
  using gateway::exactly;
  using gateway::withId;
  auto L = [] { return sparse(3, 3, {0, 2, 3, 3}, {0, 1, 2}, {2, 1, 1}); };
  auto block = [] { return column({1, 1, 2}); };
  auto m = [] { return scalar(2); };
  auto theta = [] { return scalar(0.5); };
  const std::string usage =
      "split_blocks needs four inputs: the sparse matrix L, the block of every node, the number "
      "of blocks and the threshold theta";
  const std::string blocks =
      "m (input 3) must be one whole number from 0 to 4294967294, the number of blocks.";
  const std::string thetaText =
      "theta (input 4) must be one number from 0 to 1, the share of the stronger of its nodes' "
      "strengths that a link needs to be strong.";
  const gateway::Refusal cases[] = {
      {"three inputs", args(L(), block(), m()), exactly("split_blocks:nargin", usage + "; got 3.")},
      {"five inputs", args(L(), block(), m(), theta(), theta()),
       exactly("split_blocks:nargin", usage + "; got 5.")},
      {"three outputs", args(L(), block(), m(), theta()),
       exactly("split_blocks:nargin",
               "split_blocks gives at most two outputs, the part of every node and the block "
               "of every part; asked for 3."),
       3},
      {"null L", args(nullptr, block(), m(), theta()),
       exactly("split_blocks:input", "L (input 1) must be a sparse double matrix.")},
      {"full L", args(dense(3, 3, {0, 1, 0, 0, 0, 1, 0, 0, 0}), block(), m(), theta()),
       exactly("split_blocks:input", "L (input 1) must be a sparse double matrix.")},
      {"complex L",
       args(sparse(3, 3, {0, 1, 2, 3}, {0, 1, 2}, {1, 1, 1}, {0, 1, 0}), block(), m(), theta()),
       exactly("split_blocks:input", "L (input 1) must be a real sparse matrix.")},
      {"single block", args(L(), numeric(mxSINGLE_CLASS, 3, 1, {1, 1, 2}), m(), theta()),
       exactly("split_blocks:input", "block (input 2) must be a full real double array.")},
      {"sparse block", args(L(), sparse(3, 1, {0, 3}, {0, 1, 2}, {1, 1, 2}), m(), theta()),
       exactly("split_blocks:input", "block (input 2) must be a full real double array.")},
      {"int32 m", args(L(), block(), int32Column({2}), theta()),
       exactly("split_blocks:input", "m (input 3) must be a full real double array.")},
      {"complex theta", args(L(), block(), m(), complexDense(1, 1, {0.5}, {1})),
       exactly("split_blocks:input", "theta (input 4) must be a full real double array.")},
      {"logical theta", args(L(), block(), m(), numeric(mxLOGICAL_CLASS, 1, 1, {1})),
       withId("split_blocks:input")},
      {"L not square", args(sparse(3, 2, {0, 1, 2}, {1, 2}, {1, 1}), block(), m(), theta()),
       exactly("split_blocks:size", "L (input 1) must be square; got 3 x 2.")},
      {"short block", args(L(), column({1, 1}), m(), theta()),
       exactly("split_blocks:size",
               "block (input 2) must hold 3 values, one for every row of L (input 1); got 2.")},
      {"m 1.5", args(L(), block(), scalar(1.5), theta()), exactly("split_blocks:blocks", blocks)},
      {"m -1", args(L(), block(), scalar(-1), theta()), exactly("split_blocks:blocks", blocks)},
      {"m NaN", args(L(), block(), scalar(NAN), theta()), withId("split_blocks:blocks")},
      {"m 4294967295", args(L(), block(), scalar(4294967295.0), theta()),
       withId("split_blocks:blocks")},
      {"m empty", args(L(), block(), dense(0, 0, {}), theta()), withId("split_blocks:blocks")},
      {"m of two values", args(L(), block(), dense(1, 2, {2, 2}), theta()),
       withId("split_blocks:blocks")},
      {"theta -0.1", args(L(), block(), m(), scalar(-0.1)),
       exactly("split_blocks:theta", thetaText)},
      {"theta 1.5", args(L(), block(), m(), scalar(1.5)), exactly("split_blocks:theta", thetaText)},
      {"theta NaN", args(L(), block(), m(), scalar(NAN)), exactly("split_blocks:theta", thetaText)},
      {"theta Inf", args(L(), block(), m(), scalar(INFINITY)), withId("split_blocks:theta")},
      {"theta empty", args(L(), block(), m(), dense(0, 0, {})), withId("split_blocks:theta")},
      {"theta of two values", args(L(), block(), m(), dense(1, 2, {0.5, 0.5})),
       withId("split_blocks:theta")},
      {"block 3", args(L(), column({1, 3, 2}), m(), theta()),
       exactly(
           "split_blocks:nodes",
           "block (input 2) must hold whole numbers from 1 to m (input 3), 2; element 2 is 3.")},
      {"block 0", args(L(), column({1, 1, 0}), m(), theta()), withId("split_blocks:nodes")},
      {"block 1.5", args(L(), column({1, 1.5, 2}), m(), theta()), withId("split_blocks:nodes")},
      {"block NaN", args(L(), column({NAN, 1, 2}), m(), theta()), withId("split_blocks:nodes")},
      {"m 0 with nodes", args(L(), block(), scalar(0), theta()),
       exactly(
           "split_blocks:nodes",
           "block (input 2) must hold whole numbers from 1 to m (input 3), 0; element 1 is 1.")},
  };
  gateway::expectRefused("split_blocks", cases);
}
