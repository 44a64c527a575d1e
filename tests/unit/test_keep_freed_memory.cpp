// keep_freed_memory through the own host: nested requests, glibc's allocator
// serving a large array from its heap and keeping it after free while a
// request is open, mapping large arrays again and giving the kept memory
// back when the last ends; the refused inputs.
#include <gtest/gtest.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gateway_checks.h"

using namespace mexhost;
using gateway::args;

namespace {

#if defined(__GLIBC__)
constexpr std::size_t kLarge = 96u << 20;

// Where an allocation goes must be seen by the allocator, not folded away.
void *volatile sink = nullptr;

// glibc's own allocator serves malloc here (no sanitizer's in its place):
// with no request open, a large array is mapped on its own.
bool glibcServesMalloc() {
  const struct mallinfo2 before = mallinfo2();
  sink = std::malloc(kLarge);
  const bool mapped = sink != nullptr && mallinfo2().hblkhd >= before.hblkhd + kLarge;
  std::free(sink);
  return mapped;
}
#endif

struct State {
  bool kept;
  double depth;
};

State request(bool on) {
  CallResult r =
      gateway::call("keep_freed_memory", 2, args(numeric(mxLOGICAL_CLASS, 1, 1, {on ? 1.0 : 0.0})));
  EXPECT_TRUE(r.ok) << r.errorText;
  if (!r.ok) return {false, -1};
  EXPECT_TRUE(mxIsLogical(r.out(0)));
  EXPECT_EQ(r.leftArrays, 0);
  return {values(r.out(0))[0] != 0, values(r.out(1))[0]};
}

// Ends the requests other tests of this process left open.
void closeAll() {
  while (gateway::call("keep_freed_memory", 1, args(scalar(0))).ok) {
  }
}

}  // namespace

TEST(KeepFreedMemory, NestedRequestsAndTheAllocator) {
  closeAll();
#if defined(__GLIBC__)
  const bool observable = glibcServesMalloc();
#else
  const bool observable = false;
#endif
  const State first = request(true);
  EXPECT_EQ(first.depth, 1);
  const State second = request(true);
  EXPECT_EQ(second.depth, 2);
  EXPECT_EQ(second.kept, first.kept);
#if defined(__GLIBC__)
  if (observable) {
    EXPECT_TRUE(first.kept);
    // A large array comes from the heap, not from a mapping of its own, and
    // stays with the process after free.
    const struct mallinfo2 before = mallinfo2();
    sink = std::malloc(kLarge);
    std::memset(sink, 1, kLarge);
    EXPECT_EQ(mallinfo2().hblkhd, before.hblkhd);
    std::free(sink);
    EXPECT_GE(mallinfo2().arena, kLarge);
  }
#endif
  // The inner request's end changes nothing.
  const State inner = request(false);
  EXPECT_EQ(inner.depth, 1);
  EXPECT_EQ(inner.kept, first.kept);
  const State last = request(false);
  EXPECT_EQ(last.depth, 0);
  EXPECT_FALSE(last.kept);
#if defined(__GLIBC__)
  if (!observable) GTEST_SKIP() << "glibc's allocator does not serve malloc here";
  // The kept memory went back; a large array is mapped on its own again.
  EXPECT_LT(mallinfo2().arena, kLarge);
  EXPECT_TRUE(glibcServesMalloc());
#else
  (void)observable;
#endif
}

TEST(KeepFreedMemory, OneOutputAndNumbers) {
  closeAll();
  CallResult r = gateway::call("keep_freed_memory", 1, args(scalar(1)));
  ASSERT_TRUE(r.ok) << r.errorText;
  ASSERT_EQ(r.outputs.size(), 1u);
  r = gateway::call("keep_freed_memory", 0, args(scalar(0)));
  ASSERT_TRUE(r.ok) << r.errorText;
  EXPECT_EQ(request(true).depth, 1);
  EXPECT_EQ(request(false).depth, 0);
  // The second output's creation failing opens no request.
  CallOptions failSecond;
  failSecond.failAt = 1;
  r = gateway::call("keep_freed_memory", 2, args(scalar(1)), failSecond);
  EXPECT_EQ(r.errorId, "keep_freed_memory:outOfMemory");
  EXPECT_EQ(r.leftArrays, 0);
  EXPECT_EQ(gateway::call("keep_freed_memory", 1, args(scalar(0))).errorId,
            "keep_freed_memory:unbalanced");
}

TEST(KeepFreedMemory, Refusals) {
  closeAll();
  using gateway::exactly;
  const char *valueText = "The input must be true or false (a real scalar, 1 or 0).";
  const gateway::Refusal cases[] = {
      {"no input", args(),
       exactly("keep_freed_memory:nargin",
               "keep_freed_memory needs one input, true or false; got 0.")},
      {"two inputs", args(scalar(1), scalar(1)),
       exactly("keep_freed_memory:nargin",
               "keep_freed_memory needs one input, true or false; got 2.")},
      {"null", args(nullptr), exactly("keep_freed_memory:input", valueText)},
      {"2", args(scalar(2)), exactly("keep_freed_memory:input", valueText)},
      {"NaN", args(scalar(std::nan(""))), exactly("keep_freed_memory:input", valueText)},
      {"two values", args(dense(1, 2, {1, 1})), exactly("keep_freed_memory:input", valueText)},
      {"empty", args(dense(0, 0, {})), exactly("keep_freed_memory:input", valueText)},
      {"text", args(string("y")), exactly("keep_freed_memory:input", valueText)},
      {"complex", args(complexDense(1, 1, {1}, {1})),
       exactly("keep_freed_memory:input", valueText)},
      {"sparse", args(sparse(1, 1, {0, 1}, {0}, {1})),
       exactly("keep_freed_memory:input", valueText)},
      {"none open", args(scalar(0)),
       exactly("keep_freed_memory:unbalanced",
               "keep_freed_memory(false) ends a request that keep_freed_memory(true) opened; "
               "none is open.")},
  };
  gateway::expectRefused("keep_freed_memory", cases, 1);
  const gateway::Refusal outputs[] = {
      {"three outputs", args(scalar(1)),
       exactly("keep_freed_memory:nargout",
               "keep_freed_memory has at most two outputs; 3 were asked for.")},
  };
  gateway::expectRefused("keep_freed_memory", outputs, 3);
}
