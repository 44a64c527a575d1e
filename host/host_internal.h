// Private to libmexhost: the layout of an array, the state of the call in
// progress and the process-wide bookkeeping shared by array.cpp, call.cpp and
// builders.cpp.
#ifndef PIXGRAPH_HOST_INTERNAL_H
#define PIXGRAPH_HOST_INTERNAL_H

#include <atomic>
#include <cstddef>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "mex.h"

struct mxArray_tag {
  mxClassID classId = mxUNKNOWN_CLASS;
  bool isComplex = false;
  bool isSparse = false;
  std::vector<mwSize> dims;  // never fewer than two
  // Full data, or pr of a sparse array; never null for full numeric, logical
  // and char arrays, even empty ones, so plug-ins cannot lean on a null test.
  void *re = nullptr;
  void *im = nullptr;
  mwIndex *ir = nullptr;
  mwIndex *jc = nullptr;
  mwSize nzmax = 0;
  std::vector<std::string> fieldNames;
  std::vector<mxArray *> slots;  // element * fieldCount + field; null when empty
  // The structure that owns this array; such an array must never be freed on
  // its own, and knowing the owner also lets the host refuse cycles.
  mxArray *parent = nullptr;
};

namespace mexhost {
namespace detail {

// What the call in progress has done so far; Plugin::call turns it into a
// CallResult.
struct CallState {
  long failAt = -1;
  long events = 0;
  std::unordered_set<mxArray *> arrays;  // created in the call, still owned by the plug-in
  std::unordered_set<void *> blocks;     // mxCalloc blocks of the call not yet freed
  std::string printed;
  long badFrees = 0;
  long errorsRaised = 0;
  std::string errorId, errorText;  // of the latest error
  // The host's answer to maxNumCompThreads (CallOptions), and the functions
  // the call has asked for through mexCallMATLAB and mexCallMATLABWithTrap.
  const mxArray *maxNumCompThreads = nullptr;
  std::vector<std::string> calledBack;
  // A real host is called from the gateway's thread only.
  std::thread::id thread = std::this_thread::get_id();
  std::atomic<long> foreignThreadCalls{0};
};

// Null outside a call.
extern CallState *activeCall;

// Every array (including those inside structures) and block alive in the process.
std::unordered_set<const mxArray *> &liveArraySet();
std::unordered_set<void *> &liveBlockSet();
bool isLive(const mxArray *a);

// Counts a call of the host made inside a gateway call from another thread
// than the gateway's.
void noteThread();

// Counts one allocation event of the active call and says whether fault
// injection makes it fail; always false outside a call.
bool eventFails();

// A host error: inside a call it unwinds to Plugin::call, outside one it
// throws std::runtime_error so that tests can catch it.
[[noreturn]] void raise(const std::string &id, const std::string &text);

// Allocation without event counting: registered as live, not as a call
// temporary; null when the memory is not there or the size is too large.
// Zeroed for mxCalloc, filled with 0xFF bytes for mxMalloc.
void *allocBlock(std::size_t count, std::size_t size, bool zeroed);
mxArray *allocFull(mxClassID classId, std::vector<mwSize> dims, bool complex);
mxArray *allocSparse(mwSize m, mwSize n, mwSize nzmax, bool complex);
// Deep copy, for outputs the plug-in did not create itself.
mxArray *duplicate(const mxArray *a);
// Frees an array and everything in it, with no ownership checks.
void destroyTree(mxArray *a);
// What a trapped call back hands the plug-in in place of MATLAB's MException:
// a 1 x 1 structure with the char fields identifier and message.
mxArray *allocError(const std::string &id, const std::string &message);

std::size_t elementCount(const mxArray *a);
double elementAsDouble(mxClassID classId, const void *data, std::size_t k);

}  // namespace detail
}  // namespace mexhost

#endif
