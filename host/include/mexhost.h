// C++ side of the own MEX host, for tests and benchmarks: build input arrays in
// a line, load a plug-in file by name, call its gateway with a given output
// count and get back the outputs, or the error identifier and text, what was
// printed, and what the call left for the host to reclaim. A call can be made
// to fail its k-th allocation or array creation.
#ifndef PIXGRAPH_MEXHOST_H
#define PIXGRAPH_MEXHOST_H

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "mex.h"

namespace mexhost {

struct ArrayDeleter {
  void operator()(mxArray *a) const;
};
// An array owned by the caller (a test); destroyed with mxDestroyArray.
using ArrayPtr = std::unique_ptr<mxArray, ArrayDeleter>;

// ---- Building arrays (outside a call: never counted, never reclaimed) ----

// Full double matrix from column-major values; values.size() must be rows*cols.
ArrayPtr dense(mwSize rows, mwSize cols, const std::vector<double> &values);
// Full double array of any number of dimensions.
ArrayPtr denseND(const std::vector<mwSize> &dims, const std::vector<double> &values);
// Full array of any numeric class (6 to 15) or logical (3); each value is
// converted to the class's element type.
ArrayPtr numeric(mxClassID classId, mwSize rows, mwSize cols, const std::vector<double> &values);
ArrayPtr numericND(mxClassID classId, const std::vector<mwSize> &dims,
                   const std::vector<double> &values);
// Full complex double matrix.
ArrayPtr complexDense(mwSize rows, mwSize cols, const std::vector<double> &re,
                      const std::vector<double> &im);
ArrayPtr scalar(double value);
// Column vectors, handy for index inputs.
ArrayPtr column(const std::vector<double> &values);
ArrayPtr int32Column(const std::vector<double> &values);
ArrayPtr uint32Column(const std::vector<double> &values);
// Sparse double matrix from its compressed columns, stored exactly as given
// (nzmax = max(1, ir.size())); im non-empty makes it complex.
ArrayPtr sparse(mwSize rows, mwSize cols, const std::vector<mwIndex> &jc,
                const std::vector<mwIndex> &ir, const std::vector<double> &pr,
                const std::vector<double> &pi = {});
// 1 x length character array.
ArrayPtr string(const std::string &text);

// A 1 x 1 structure from (name, value) pairs, in field order.
using Field = std::pair<std::string, ArrayPtr>;
ArrayPtr structure(std::vector<Field> fields);
// An m x n structure array; elements[k] gives element k's field values in
// the order of names (a null value leaves that field empty).
ArrayPtr structArray(mwSize rows, mwSize cols, const std::vector<std::string> &names,
                     std::vector<std::vector<ArrayPtr>> elements);

// Build a structure in a line: structure(fields("mode", string("F"), "F", dense(...))).
inline void addFields(std::vector<Field> &) {}
template <class... Rest>
void addFields(std::vector<Field> &out, const std::string &name, ArrayPtr value, Rest &&...rest) {
  out.emplace_back(name, std::move(value));
  addFields(out, std::forward<Rest>(rest)...);
}
template <class... Args>
std::vector<Field> fields(Args &&...args) {
  std::vector<Field> out;
  addFields(out, std::forward<Args>(args)...);
  return out;
}

// ---- Reading arrays ----

// Every element of a full numeric, logical or char array, converted to double.
std::vector<double> values(const mxArray *a);
std::vector<double> imagValues(const mxArray *a);
struct SparseCopy {
  std::size_t rows = 0, cols = 0, nzmax = 0;
  std::vector<long long> jc, ir;
  std::vector<double> pr, pi;
};
SparseCopy readSparse(const mxArray *a);
// Dense column-major copy of a sparse matrix (duplicates are summed).
std::vector<double> sparseToDense(const mxArray *a);
// Problems with a sparse array as a real host would see them (column starts,
// row order, row range); empty when the array is a valid sparse matrix.
std::string sparseProblems(const mxArray *a);

// ---- Calling plug-ins ----

struct CallOptions {
  // Make the k-th (0-based) allocation or array creation of the call return
  // null; -1 disables fault injection.
  long failAt = -1;
  // Check the structure of every sparse output (rows in range and strictly
  // ascending) into CallResult::outputProblems. Benchmarks turn it off, to
  // time the plug-in and not this host's own check.
  bool checkOutputs = true;
  // What the host function maxNumCompThreads gives back (a copy), as MATLAB
  // answers it; null: the host has no such function, as Octave has none.
  const mxArray *maxNumCompThreads = nullptr;
};

struct CallResult {
  bool ok = false;                // the gateway returned normally
  bool exceptionEscaped = false;  // a C++ exception left mexFunction (a real host aborts)
  std::string errorId, errorText;
  std::string printed;            // everything printed with mexPrintf
  std::vector<ArrayPtr> outputs;  // plhs[0 .. max(nlhs,1)-1], null where unset
  long allocations = 0;           // allocations and array creations the call made
  long leftBlocks = 0;            // mxCalloc blocks the host reclaimed at the end
  long leftArrays = 0;            // created arrays not handed out, reclaimed at the end
  long badFrees = 0;              // mxFree/mxDestroyArray of pointers the host never gave
  std::string outputProblems;     // invalid sparse outputs, unassigned outputs, host calls
                                  // from a thread other than the gateway's (a failed call)
  // The host functions the call asked for (mexCallMATLAB and
  // mexCallMATLABWithTrap), in order.
  std::vector<std::string> calledBack;

  const mxArray *out(std::size_t k) const {
    return k < outputs.size() ? outputs[k].get() : nullptr;
  }
};

class Plugin {
 public:
  // Loads the shared library at path (dlopen; LoadLibraryEx on Windows) and
  // finds its mexFunction; throws std::runtime_error when either fails.
  explicit Plugin(const std::string &path);
  ~Plugin();
  Plugin(const Plugin &) = delete;
  Plugin &operator=(const Plugin &) = delete;

  // Calls the gateway with nlhs outputs and the given inputs (a null entry is
  // passed as a null array).
  CallResult call(int nlhs, const std::vector<const mxArray *> &inputs,
                  const CallOptions &options = CallOptions()) const;
  const std::string &path() const { return path_; }

 private:
  std::string path_;
  void *handle_ = nullptr;
  void (*gateway_)(int, mxArray **, int, const mxArray **) = nullptr;
};

// Arrays and mxCalloc blocks alive in the whole process (leak checks).
long liveArrays();
long liveBlocks();

}  // namespace mexhost

#endif
