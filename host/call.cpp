// The call machinery of the own host: loading a plug-in, running its gateway
// in a call context, errors and printing, mxCalloc blocks, fault injection,
// the host functions "sum" and "maxNumCompThreads" for mexCallMATLAB and
// mexCallMATLABWithTrap, and the reclaiming of whatever a call leaves behind.
#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>

#include "host_internal.h"
#include "mexhost.h"

namespace mexhost {
namespace detail {

namespace {

// Not derived from std::exception, so a plug-in's catch (const std::exception&)
// cannot stop it: a host error ends the gateway the way a real host's does.
struct Unwind {};

// Larger requests fail here instead of reaching the system: no machine we run
// on has that much, and under the sanitizers a failed malloc aborts rather
// than returning null. A 32-bit process stops at half its address space.
constexpr std::size_t kMaxBlockBytes = sizeof(std::size_t) > 4
                                           ? static_cast<std::size_t>(std::uint64_t(1) << 39)
                                           : SIZE_MAX / 2;

PIXGRAPH_PRINTF_FORMAT(1, 0) std::string vformat(const char *format, va_list args) {
  if (!format) return {};
  char small[256];
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (n < 0) return {};
  if (static_cast<std::size_t>(n) < sizeof small)
    return std::string(small, static_cast<std::size_t>(n));
  std::string out(static_cast<std::size_t>(n), '\0');
  std::vsnprintf(&out[0], out.size() + 1, format, args);
  return out;
}

std::string describeCurrentException() {
  try {
    throw;
  } catch (const std::exception &e) {
    return e.what();
  } catch (...) {
    return "an exception not derived from std::exception";
  }
}

void collectSparseProblems(const mxArray *a, const std::string &where, std::string &out) {
  if (a->isSparse) {
    const std::string problems = sparseProblems(a);
    if (!problems.empty()) out += where + ": " + problems + "\n";
    return;
  }
  if (a->classId != mxSTRUCT_CLASS) return;
  const std::size_t fields = a->fieldNames.size();
  for (std::size_t k = 0; k < a->slots.size(); ++k) {
    if (a->slots[k]) {
      collectSparseProblems(a->slots[k],
                            where + " element " + std::to_string(k / fields) + " field '" +
                                a->fieldNames[k % fields] + "'",
                            out);
    }
  }
}

// A host function's result r as an array of the call, or, when r is null
// (no memory for it), the host's out-of-memory error.
mxArray *callResult(mxArray *r) {
  if (r && activeCall) {
    try {
      activeCall->arrays.insert(r);
    } catch (const std::bad_alloc &) {
      destroyTree(r);
      r = nullptr;
    }
  }
  if (!r) raise("MATLAB:nomem", "Out of memory.");
  return r;
}

// sum(A) or sum(A, dim) of a full, real or complex, 2-D double array.
mxArray *sum(int nrhs, mxArray *prhs[]) {
  if (nrhs < 1 || nrhs > 2) raise("mexhost:callMATLAB", "sum is provided with 1 or 2 inputs only.");
  for (int k = 0; k < nrhs; ++k) {
    if (!prhs[k] || !isLive(prhs[k])) {
      raise("mexhost:callMATLAB",
            "sum: input " + std::to_string(k + 1) + " is not an array of the host.");
    }
  }
  const mxArray *a = prhs[0];
  if (a->classId != mxDOUBLE_CLASS || a->isSparse || a->dims.size() != 2) {
    raise("mexhost:callMATLAB", "sum is provided for full 2-D double arrays only.");
  }
  const std::size_t m = static_cast<std::size_t>(a->dims[0]),
                    n = static_cast<std::size_t>(a->dims[1]);
  int dim = 0;
  if (nrhs == 2) {
    const mxArray *d = prhs[1];
    const double v =
        d->classId == mxDOUBLE_CLASS && !d->isSparse && !d->isComplex && elementCount(d) == 1
            ? static_cast<const double *>(d->re)[0]
            : 0;
    if (v != 1 && v != 2) raise("mexhost:callMATLAB", "sum: dim must be the double scalar 1 or 2.");
    dim = static_cast<int>(v);
  } else if (m == 0 && n == 0) {
    dim = 0;  // sum([]) is the scalar 0, not a 1 x 0 row
  } else {
    dim = m != 1 ? 1 : 2;
  }
  const std::vector<mwSize> dims = dim == 0   ? std::vector<mwSize>{1, 1}
                                   : dim == 1 ? std::vector<mwSize>{1, a->dims[1]}
                                              : std::vector<mwSize>{a->dims[0], 1};
  mxArray *r = callResult(eventFails() ? nullptr : allocFull(mxDOUBLE_CLASS, dims, a->isComplex));
  // An empty a adds nothing, however long its other dimension.
  for (int part = 0; m > 0 && part < (a->isComplex ? 2 : 1); ++part) {
    const double *src = static_cast<const double *>(part ? a->im : a->re);
    double *dst = static_cast<double *>(part ? r->im : r->re);
    for (std::size_t j = 0; j < n; ++j) {
      for (std::size_t i = 0; i < m; ++i) dst[dim == 2 ? i : dim == 1 ? j : 0] += src[j * m + i];
    }
  }
  return r;
}

// maxNumCompThreads() as MATLAB answers it: a copy of the call's answer.
mxArray *maxNumCompThreads(int nrhs) {
  if (nrhs != 0) {
    raise("mexhost:callMATLAB", "maxNumCompThreads is provided without inputs only.");
  }
  return callResult(eventFails() ? nullptr : duplicate(activeCall->maxNumCompThreads));
}

// name(prhs) into plhs[0] (or destroyed when nlhs is 0): "sum", and
// "maxNumCompThreads" where the call's options give its answer. A failure,
// an unknown name included, is the function's host error.
void callBack(int nlhs, mxArray *plhs[], int nrhs, mxArray *prhs[], const char *name) {
  const std::string function = name ? name : "";
  if (activeCall) activeCall->calledBack.push_back(function);
  const bool threadsKnown = activeCall && activeCall->maxNumCompThreads;
  if (function != "sum" && !(function == "maxNumCompThreads" && threadsKnown)) {
    raise("mexhost:callMATLAB", "Undefined function '" + function + "'.");
  }
  if (nlhs < 0 || nlhs > 1) raise("mexhost:callMATLAB", function + " returns one output.");
  if (nrhs > 0 && !prhs) raise("mexhost:callMATLAB", function + ": the inputs are null.");
  mxArray *r = function == "sum" ? sum(nrhs, prhs) : maxNumCompThreads(nrhs);
  if (nlhs == 1 && plhs) {
    plhs[0] = r;
  } else {
    mxDestroyArray(r);
  }
}

}  // namespace

CallState *activeCall = nullptr;

// Never destroyed, so arrays that outlive main (static test fixtures) can
// still be released.
std::unordered_set<const mxArray *> &liveArraySet() {
  static auto *set = new std::unordered_set<const mxArray *>;
  return *set;
}

std::unordered_set<void *> &liveBlockSet() {
  static auto *set = new std::unordered_set<void *>;
  return *set;
}

bool isLive(const mxArray *a) { return liveArraySet().count(a) > 0; }

void noteThread() {
  if (activeCall && std::this_thread::get_id() != activeCall->thread)
    ++activeCall->foreignThreadCalls;
}

bool eventFails() {
  noteThread();
  if (!activeCall) return false;
  return activeCall->events++ == activeCall->failAt;
}

void raise(const std::string &id, const std::string &text) {
  noteThread();
  if (activeCall) {
    ++activeCall->errorsRaised;
    activeCall->errorId = id;
    activeCall->errorText = text;
    throw Unwind{};
  }
  throw std::runtime_error(id.empty() ? text : id + ": " + text);
}

void *allocBlock(std::size_t count, std::size_t size, bool zeroed) {
  std::size_t bytes = 0;
  if (__builtin_mul_overflow(count, size, &bytes) || bytes > kMaxBlockBytes) return nullptr;
  // At least one byte, so that null always means failure.
  bytes = std::max<std::size_t>(bytes, 1);
  void *p = zeroed ? std::calloc(bytes, 1) : std::malloc(bytes);
  if (!p) return nullptr;
  // mxMalloc's block holds whatever was there before on a real host: here
  // every byte is 0xFF (a NaN in every double, -1 in every signed integer),
  // so that a gateway reading its work buffer before writing it fails its
  // tests instead of passing on zeros it was never promised
  if (!zeroed) std::memset(p, 0xFF, bytes);
  try {
    liveBlockSet().insert(p);
    if (activeCall) activeCall->blocks.insert(p);
  } catch (const std::bad_alloc &) {
    liveBlockSet().erase(p);
    std::free(p);
    return nullptr;
  }
  return p;
}

}  // namespace detail

using namespace detail;

long liveArrays() { return static_cast<long>(liveArraySet().size()); }
long liveBlocks() { return static_cast<long>(liveBlockSet().size()); }

#ifdef _WIN32

namespace {

std::string lastWindowsError(const std::string &what) {
  char *text = nullptr;
  const DWORD n = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, GetLastError(), 0, reinterpret_cast<char *>(&text), 0, nullptr);
  std::string out = what;
  if (n && text) out += ": " + std::string(text, n);
  if (text) LocalFree(text);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

}  // namespace

// As MATLAB on Windows loads a MEX file: by full path, its own folder first
// for the DLLs it imports.
Plugin::Plugin(const std::string &path) : path_(path) {
  std::string native = path;
  std::replace(native.begin(), native.end(), '/', '\\');
  HMODULE module = LoadLibraryExA(native.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!module) throw std::runtime_error(lastWindowsError("cannot load " + path));
  FARPROC symbol = GetProcAddress(module, "mexFunction");
  if (!symbol) {
    const std::string text = lastWindowsError(path + ": no mexFunction");
    FreeLibrary(module);
    throw std::runtime_error(text);
  }
  handle_ = reinterpret_cast<void *>(module);
  gateway_ = reinterpret_cast<void (*)(int, mxArray **, int, const mxArray **)>(
      reinterpret_cast<void (*)()>(symbol));
}

Plugin::~Plugin() {
  if (handle_) FreeLibrary(static_cast<HMODULE>(handle_));
}

#else

Plugin::Plugin(const std::string &path) : path_(path) {
  dlerror();
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char *e = dlerror();
    throw std::runtime_error(e ? e : "cannot load " + path);
  }
  dlerror();
  void *symbol = dlsym(handle_, "mexFunction");
  if (!symbol) {
    const char *e = dlerror();
    const std::string text = e ? e : path + ": no mexFunction";
    dlclose(handle_);
    throw std::runtime_error(text);
  }
  gateway_ = reinterpret_cast<void (*)(int, mxArray **, int, const mxArray **)>(symbol);
}

Plugin::~Plugin() {
  if (handle_) dlclose(handle_);
}

#endif

CallResult Plugin::call(int nlhs, const std::vector<const mxArray *> &inputs,
                        const CallOptions &options) const {
  if (activeCall) throw std::logic_error("mexhost: calls do not nest");
  if (nlhs < 0) throw std::invalid_argument("mexhost: nlhs must not be negative");
  if (inputs.size() > static_cast<std::size_t>(INT_MAX))
    throw std::invalid_argument("mexhost: too many inputs");

  CallResult result;
  CallState state;
  state.failAt = options.failAt;
  state.maxNumCompThreads = options.maxNumCompThreads;
  const std::size_t slots = static_cast<std::size_t>(std::max(nlhs, 1));
  std::vector<mxArray *> plhs(slots, nullptr);
  std::vector<const mxArray *> prhs(inputs);
  bool returned = false;

  activeCall = &state;
  try {
    gateway_(nlhs, plhs.data(), static_cast<int>(prhs.size()), prhs.data());
    returned = true;
  } catch (const Unwind &) {
  } catch (...) {
    result.exceptionEscaped = true;
    result.errorId = "mexhost:exceptionEscaped";
    result.errorText = "A C++ exception left mexFunction: " + describeCurrentException();
  }
  activeCall = nullptr;

  result.printed = std::move(state.printed);
  result.calledBack = std::move(state.calledBack);
  result.allocations = state.events;
  result.badFrees = state.badFrees;
  result.outputs.resize(slots);
  if (!result.exceptionEscaped && state.errorsRaised > 0) {
    result.errorId = state.errorId;
    result.errorText = state.errorText;
    // More errors than the one that ended the call means one was caught and
    // ignored; a real host would have left the gateway at the first.
    if (state.errorsRaised > (returned ? 0 : 1)) {
      result.outputProblems +=
          "a host error was caught inside mexFunction, which went on running\n";
    }
  } else if (returned) {
    result.ok = true;
    for (std::size_t k = 0; k < slots; ++k) {
      mxArray *p = plhs[k];
      const std::string where = "output " + std::to_string(k);
      if (!p) {
        if (k < static_cast<std::size_t>(nlhs)) {
          result.outputProblems += where + ": not assigned\n";
          if (result.ok) {
            result.ok = false;
            result.errorId = "mexhost:outputNotAssigned";
            result.errorText = "One or more output arguments not assigned during call.";
          }
        }
        continue;
      }
      if (state.arrays.erase(p)) {
        result.outputs[k].reset(p);
      } else if (isLive(p)) {
        // An input or a second use of an array: a real host hands out a copy.
        if (p->parent)
          result.outputProblems += where + ": the array also sits inside a structure\n";
        result.outputs[k].reset(duplicate(p));
        if (!result.outputs[k]) result.outputProblems += where + ": no memory to copy it\n";
      } else {
        result.outputProblems +=
            where + ": not an array of the host (destroyed or never created)\n";
        result.ok = false;
        result.errorId = "mexhost:badOutput";
        result.errorText = "An output argument is not an array of the host.";
      }
      if (result.outputs[k] && options.checkOutputs)
        collectSparseProblems(result.outputs[k].get(), where, result.outputProblems);
    }
  }

  if (state.foreignThreadCalls > 0) {
    result.ok = false;
    result.errorId = "mexhost:foreignThread";
    result.errorText = "The host was called from a thread other than the gateway's.";
    result.outputProblems += std::to_string(state.foreignThreadCalls.load()) +
                             " host calls from a thread other than the gateway's\n";
  }
  for (mxArray *a : state.arrays) {
    destroyTree(a);
    ++result.leftArrays;
  }
  for (void *p : state.blocks) {
    liveBlockSet().erase(p);
    std::free(p);
    ++result.leftBlocks;
  }
  return result;
}

}  // namespace mexhost

using namespace mexhost::detail;

extern "C" {

void *mxCalloc(size_t count, size_t size) {
  if (eventFails()) return nullptr;
  return allocBlock(count, size, true);
}

void *mxMalloc(size_t size) {
  if (eventFails()) return nullptr;
  return allocBlock(size, 1, false);
}

void mxFree(void *p) {
  noteThread();
  if (!p) return;
  auto &live = liveBlockSet();
  const auto it = live.find(p);
  if (it == live.end()) {
    if (activeCall) ++activeCall->badFrees;
    return;
  }
  live.erase(it);
  if (activeCall) activeCall->blocks.erase(p);
  std::free(p);
}

char *mxArrayToString(const mxArray *a) {
  if (eventFails()) return nullptr;
  if (!a || a->classId != mxCHAR_CLASS) return nullptr;
  const std::size_t length = elementCount(a);
  char *text = static_cast<char *>(allocBlock(length + 1, 1, true));
  if (text) std::memcpy(text, a->re, length);
  return text;
}

void mexErrMsgTxt(const char *text) { raise("", text ? text : ""); }

void mexErrMsgIdAndTxt(const char *identifier, const char *format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = vformat(format, args);
  va_end(args);
  raise(identifier ? identifier : "", text);
}

int mexPrintf(const char *format, ...) {
  noteThread();
  va_list args;
  va_start(args, format);
  const std::string text = vformat(format, args);
  va_end(args);
  if (activeCall) {
    activeCall->printed += text;
  } else {
    std::fwrite(text.data(), 1, text.size(), stdout);
  }
  return static_cast<int>(text.size());
}

int mexCallMATLAB(int nlhs, mxArray *plhs[], int nrhs, mxArray *prhs[], const char *name) {
  noteThread();
  callBack(nlhs, plhs, nrhs, prhs, name);
  return 0;
}

mxArray *mexCallMATLABWithTrap(int nlhs, mxArray *plhs[], int nrhs, mxArray *prhs[],
                               const char *name) {
  noteThread();
  if (!activeCall) {
    callBack(nlhs, plhs, nrhs, prhs, name);
    return nullptr;
  }
  // The caught error is the plug-in's to look at, not the end of its call.
  const long raised = activeCall->errorsRaised;
  const std::string id = activeCall->errorId, text = activeCall->errorText;
  try {
    callBack(nlhs, plhs, nrhs, prhs, name);
    return nullptr;
  } catch (const Unwind &) {
  }
  const std::string caughtId = activeCall->errorId, caughtText = activeCall->errorText;
  activeCall->errorsRaised = raised;
  activeCall->errorId = id;
  activeCall->errorText = text;
  // The error object is the host's own making, never a failed allocation.
  mxArray *error = nullptr;
  try {
    error = allocError(caughtId, caughtText);
  } catch (const std::bad_alloc &) {
  }
  return callResult(error);
}

}  // extern "C"
