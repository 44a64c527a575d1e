// The test-side helpers of the own host: building input arrays in a line and
// reading outputs back, including the validity check of sparse matrices.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "host_internal.h"
#include "mexhost.h"

namespace mexhost {

namespace {

// Turns the null of a failed creation into bad_alloc, so the builders do not hand out an empty
// ArrayPtr.
ArrayPtr adopt(mxArray *a) {
  if (!a) throw std::bad_alloc();
  return ArrayPtr(a);
}

void requireCount(const char *what, std::size_t got, const std::vector<mwSize> &dims) {
  long long want = 1;
  for (mwSize d : dims) {
    // Negative sizes are refused one by one, because {-2, -3} would otherwise multiply to a
    // plausible 6.
    if (d < 0 || __builtin_mul_overflow(want, static_cast<long long>(d), &want)) {
      throw std::invalid_argument(std::string(what) + ": invalid dimensions");
    }
  }
  if (static_cast<long long>(got) != want) {
    throw std::invalid_argument(std::string(what) + ": " + std::to_string(got) + " values for " +
                                std::to_string(want) + " elements");
  }
}

// Narrows a container size to the 32-bit mwSize; a larger value would otherwise change silently in
// the cast.
mwSize checkedSize(std::size_t n, const char *what) {
  if (n > static_cast<std::size_t>(INT32_MAX))
    throw std::invalid_argument(std::string(what) + ": too long");
  return static_cast<mwSize>(n);
}

// A static_cast of a double outside the target range is undefined, so such
// values are refused rather than silently turned into anything.
template <class T>
void store(void *data, const std::vector<double> &values) {
  // The buffer must have room for all the values. If one is refused, those before it are already
  // written; in numericND the ArrayPtr then destroys the array as the exception passes.
  T *out = static_cast<T *>(data);
  for (std::size_t k = 0; k < values.size(); ++k) {
    const double v = values[k];
    if constexpr (std::is_integral_v<T>) {
      // The fraction is dropped before the range test, so for uint8 255.7 is stored as 255 and
      // -0.5 as 0, while 256 is refused.
      const double t = std::trunc(v);
      // digits leaves out the sign bit: int8 has 7, giving -128 up to but excluding 128, and uint8
      // has 8, giving 0 up to but excluding 256. The power of two is exact in a double even for
      // 64-bit types, whose largest value is not.
      const double hi = std::ldexp(1.0, std::numeric_limits<T>::digits);
      const double lo = std::is_signed_v<T> ? -hi : 0.0;
      // Written as a negation so that NaN, for which both comparisons are false, is refused as
      // well.
      if (!(t >= lo && t < hi)) {
        throw std::invalid_argument("numeric: " + std::to_string(v) + " does not fit the class");
      }
    } else if (std::isfinite(v) && std::fabs(v) > std::numeric_limits<T>::max()) {
      // Only finite values beyond the float range, such as 1e39, are refused; infinities and NaN
      // are stored as they are.
      throw std::invalid_argument("numeric: " + std::to_string(v) + " does not fit single");
    }
    out[k] = static_cast<T>(v);
  }
}

void fill(mxClassID classId, void *data, const std::vector<double> &values) {
  switch (classId) {
    case mxDOUBLE_CLASS:
      std::copy(values.begin(), values.end(), static_cast<double *>(data));
      break;
    case mxSINGLE_CLASS:
      store<float>(data, values);
      break;
    case mxLOGICAL_CLASS: {
      mxLogical *out = static_cast<mxLogical *>(data);
      // Anything other than zero becomes true, including NaN and fractions such as 0.2.
      for (std::size_t k = 0; k < values.size(); ++k) out[k] = values[k] != 0;
      break;
    }
    case mxINT8_CLASS:
      store<int8_t>(data, values);
      break;
    case mxUINT8_CLASS:
      store<uint8_t>(data, values);
      break;
    case mxINT16_CLASS:
      store<int16_t>(data, values);
      break;
    case mxUINT16_CLASS:
      store<uint16_t>(data, values);
      break;
    case mxINT32_CLASS:
      store<int32_t>(data, values);
      break;
    case mxUINT32_CLASS:
      store<uint32_t>(data, values);
      break;
    case mxINT64_CLASS:
      store<int64_t>(data, values);
      break;
    case mxUINT64_CLASS:
      store<uint64_t>(data, values);
      break;
    default:
      throw std::invalid_argument("numeric: not a numeric or logical class");
  }
}

// Guards the readers that walk all elements. A sparse array must be kept out because its buffer
// holds nzmax entries, not rows times columns, and a structure because it has no numeric data to
// read.
const mxArray *requireFull(const mxArray *a, const char *what) {
  if (!a || a->isSparse ||
      !(a->classId == mxLOGICAL_CLASS || a->classId == mxCHAR_CLASS ||
        (a->classId >= mxDOUBLE_CLASS && a->classId <= mxUINT64_CLASS))) {
    throw std::invalid_argument(std::string(what) + ": not a full numeric, logical or char array");
  }
  return a;
}

const mxArray *requireSparse(const mxArray *a, const char *what) {
  if (!a || !a->isSparse) throw std::invalid_argument(std::string(what) + ": not a sparse array");
  return a;
}

// Expects lo <= hi; check and readSparse use it to keep offsets taken from jc within the storage.
long long clampTo(long long v, long long lo, long long hi) { return std::min(std::max(v, lo), hi); }

// With order false only the defects that make the array unreadable count;
// unsorted and duplicate rows can still be summed into a dense copy. What it
// finds is the harness's verdict, not a path for a fuzzer to steer to.
PIXGRAPH_NO_COVERAGE std::string check(const mxArray *a, bool order) {
  if (!a || !a->isSparse) return "not a sparse array";
  // Widened to 64 bits so that the arithmetic and comparisons below do not depend on the width of
  // the index type.
  const long long m = a->dims[0], n = a->dims[1], nzmax = a->nzmax;
  const mwIndex *jc = a->jc;
  const mwIndex *ir = a->ir;
  std::string out;
  // Findings are joined with "; ", so an empty result means that nothing was found.
  auto add = [&out](const std::string &text) { out += (out.empty() ? "" : "; ") + text; };
  if (jc[0] != 0) add("jc[0] is " + std::to_string(jc[0]) + ", not 0");
  for (long long j = 0; j < n; ++j) {
    // Only the first decrease is reported. For jc = {0, 3, 2} that is column 1, with 3 then 2.
    if (jc[j + 1] < jc[j]) {
      add("jc decreases at column " + std::to_string(j) + " (" + std::to_string(jc[j]) + " then " +
          std::to_string(jc[j + 1]) + ")");
      break;
    }
  }
  // Together with a zero start and no decrease, this bound places every column range inside the
  // storage, which sparseToDense relies on.
  if (jc[n] > nzmax) {
    add("jc[n] = " + std::to_string(jc[n]) + " exceeds nzmax = " + std::to_string(nzmax));
  }
  // Each kind of row defect is reported once, at its first position, so a badly damaged matrix
  // still gives a short message.
  bool rangeReported = false, orderReported = false;
  for (long long j = 0; j < n; ++j) {
    // Clamped, so that even a broken jc never leads outside the storage.
    const long long lo = clampTo(jc[j], 0, nzmax), hi = clampTo(jc[j + 1], lo, nzmax);
    for (long long k = lo; k < hi; ++k) {
      if (!rangeReported && (ir[k] < 0 || ir[k] >= m)) {
        add("row index " + std::to_string(ir[k]) + " at position " + std::to_string(k) +
            " (column " + std::to_string(j) + ") is outside 0.." + std::to_string(m - 1));
        rangeReported = true;
      }
      // Only neighbours within one column are compared, as rows start afresh in the next. Equal
      // rows count too, so {2, 2} is reported as a duplicate.
      if (order && !orderReported && k > lo && ir[k] <= ir[k - 1]) {
        add("rows not strictly ascending in column " + std::to_string(j) + " at position " +
            std::to_string(k));
        orderReported = true;
      }
    }
  }
  return out;
}

}  // namespace

// Goes through the public function, so its ownership rules apply: outside a call, an array that
// already belongs to a structure is left to that structure.
void ArrayDeleter::operator()(mxArray *a) const { mxDestroyArray(a); }

// Builds a real array from doubles converted to the class. The values are taken in storage order,
// column by column: with dimensions {2, 3}, the first two fill column 0. Char is refused; string
// builds those.
ArrayPtr numericND(mxClassID classId, const std::vector<mwSize> &dims,
                   const std::vector<double> &values) {
  if (classId != mxLOGICAL_CLASS && (classId < mxDOUBLE_CLASS || classId > mxUINT64_CLASS)) {
    throw std::invalid_argument("numeric: not a numeric or logical class");
  }
  // fill writes one element per value and knows no bound, so the counts have to agree before it
  // runs.
  requireCount("numeric", values.size(), dims);
  ArrayPtr a = adopt(
      mxCreateNumericArray(checkedSize(dims.size(), "numeric"), dims.data(), classId, mxREAL));
  fill(classId, mxGetData(a.get()), values);
  return a;
}

ArrayPtr numeric(mxClassID classId, mwSize rows, mwSize cols, const std::vector<double> &values) {
  return numericND(classId, {rows, cols}, values);
}

ArrayPtr dense(mwSize rows, mwSize cols, const std::vector<double> &values) {
  return numericND(mxDOUBLE_CLASS, {rows, cols}, values);
}

ArrayPtr denseND(const std::vector<mwSize> &dims, const std::vector<double> &values) {
  return numericND(mxDOUBLE_CLASS, dims, values);
}

// Both parts need one value per element. The result stays complex even if every imaginary value is
// zero.
ArrayPtr complexDense(mwSize rows, mwSize cols, const std::vector<double> &re,
                      const std::vector<double> &im) {
  requireCount("complexDense", re.size(), {rows, cols});
  requireCount("complexDense", im.size(), {rows, cols});
  ArrayPtr a = adopt(mxCreateDoubleMatrix(rows, cols, mxCOMPLEX));
  std::copy(re.begin(), re.end(), mxGetPr(a.get()));
  std::copy(im.begin(), im.end(), mxGetPi(a.get()));
  return a;
}

ArrayPtr scalar(double value) { return adopt(mxCreateDoubleScalar(value)); }

// An empty list gives a 0-by-1 array.
ArrayPtr column(const std::vector<double> &values) {
  return dense(checkedSize(values.size(), "column"), 1, values);
}

// The values pass through store, so 2.9 becomes 2, and 3e9, which uint32Column accepts, is refused
// here.
ArrayPtr int32Column(const std::vector<double> &values) {
  return numeric(mxINT32_CLASS, checkedSize(values.size(), "int32Column"), 1, values);
}

ArrayPtr uint32Column(const std::vector<double> &values) {
  return numeric(mxUINT32_CLASS, checkedSize(values.size(), "uint32Column"), 1, values);
}

// Builds a sparse matrix from its raw arrays; an empty pi makes it real. Only the lengths are
// checked. Offsets and row indices are stored as given, so a test can also build malformed
// matrices for sparseProblems to describe.
ArrayPtr sparse(mwSize rows, mwSize cols, const std::vector<mwIndex> &jc,
                const std::vector<mwIndex> &ir, const std::vector<double> &pr,
                const std::vector<double> &pi) {
  // The sign is tested first: for cols = -1 the cast plus one wraps to 0, which would match an
  // empty jc.
  if (cols < 0 || jc.size() != static_cast<std::size_t>(cols) + 1) {
    throw std::invalid_argument("sparse: jc must have cols + 1 entries");
  }
  if (pr.size() != ir.size() || (!pi.empty() && pi.size() != ir.size())) {
    throw std::invalid_argument("sparse: ir, pr and pi must have the same length");
  }
  // The capacity equals the number of entries given, except that no entries still means a capacity
  // of 1.
  const mwSize nzmax = std::max<mwSize>(1, checkedSize(ir.size(), "sparse"));
  ArrayPtr a = adopt(mxCreateSparse(rows, cols, nzmax, pi.empty() ? mxREAL : mxCOMPLEX));
  std::copy(jc.begin(), jc.end(), mxGetJc(a.get()));
  std::copy(ir.begin(), ir.end(), mxGetIr(a.get()));
  std::copy(pr.begin(), pr.end(), mxGetPr(a.get()));
  if (!pi.empty()) std::copy(pi.begin(), pi.end(), mxGetPi(a.get()));
  return a;
}

ArrayPtr string(const std::string &text) {
  // Built directly rather than with mxCreateString, which would stop at a NUL.
  const mwSize dims[2] = {1, checkedSize(text.size(), "string")};
  ArrayPtr a = adopt(mxCreateNumericArray(2, dims, mxCHAR_CLASS, mxREAL));
  if (!text.empty()) std::memcpy(mxGetData(a.get()), text.data(), text.size());
  return a;
}

// elements[e][f] is the value of field f in element e, with e counting down the columns. Ownership
// passes to the structure one value at a time. If something throws midway, the structure frees
// what it already holds and the vectors free the rest.
ArrayPtr structArray(mwSize rows, mwSize cols, const std::vector<std::string> &names,
                     std::vector<std::vector<ArrayPtr>> elements) {
  requireCount("structArray", elements.size(), {rows, cols});
  for (const auto &element : elements) {
    if (element.size() != names.size()) {
      throw std::invalid_argument("structArray: every element needs one value per field name");
    }
  }
  // These pointers refer to the strings in names, which outlive the creation call; the structure
  // keeps its own copies.
  std::vector<const char *> cnames;
  for (const auto &name : names) cnames.push_back(name.c_str());
  ArrayPtr s =
      adopt(mxCreateStructMatrix(rows, cols, static_cast<int>(cnames.size()), cnames.data()));
  for (std::size_t e = 0; e < elements.size(); ++e) {
    for (std::size_t f = 0; f < names.size(); ++f) {
      ArrayPtr &value = elements[e][f];
      // An empty ArrayPtr leaves the field unset, so mxGetField returns null for it.
      if (!value) continue;
      // Released only once the structure holds it, so a refusal leaks nothing.
      mxSetFieldByNumber(s.get(), static_cast<mwIndex>(e), static_cast<int>(f), value.get());
      value.release();
    }
  }
  return s;
}

// Splits the name and value pairs into the form structArray takes, as a single element. The values
// are moved, since an ArrayPtr cannot be copied. A repeated or empty name is refused by
// mxCreateStructMatrix.
ArrayPtr structure(std::vector<Field> fields) {
  std::vector<std::string> names;
  std::vector<std::vector<ArrayPtr>> element(1);
  for (auto &field : fields) {
    names.push_back(field.first);
    element[0].push_back(std::move(field.second));
  }
  return structArray(1, 1, names, std::move(element));
}

// Returns the elements column by column as doubles. Char elements come back as their codes, so "A"
// reads as 65, and 64-bit integers beyond 2^53 may be rounded.
std::vector<double> values(const mxArray *a) {
  requireFull(a, "values");
  const std::size_t n = detail::elementCount(a);
  std::vector<double> out(n);
  for (std::size_t k = 0; k < n; ++k) out[k] = detail::elementAsDouble(a->classId, a->re, k);
  return out;
}

// Empty for a real array, so that a missing imaginary part never compares
// equal to an expected one of zeros.
std::vector<double> imagValues(const mxArray *a) {
  requireFull(a, "imagValues");
  // A complex array without elements also gives an empty vector, so the result alone does not tell
  // the two apart.
  if (!a->im) return {};
  const std::size_t n = detail::elementCount(a);
  std::vector<double> out(n);
  for (std::size_t k = 0; k < n; ++k) out[k] = detail::elementAsDouble(a->classId, a->im, k);
  return out;
}

// Copies the raw arrays without validating them, so it also works on a malformed matrix. The
// imaginary part stays empty for a real one.
SparseCopy readSparse(const mxArray *a) {
  requireSparse(a, "readSparse");
  SparseCopy c;
  c.rows = static_cast<std::size_t>(a->dims[0]);
  c.cols = static_cast<std::size_t>(a->dims[1]);
  c.nzmax = static_cast<std::size_t>(a->nzmax);
  c.jc.assign(a->jc, a->jc + c.cols + 1);
  // Only the used part, which is what a test compares against.
  const std::size_t used = static_cast<std::size_t>(clampTo(a->jc[c.cols], 0, a->nzmax));
  c.ir.assign(a->ir, a->ir + used);
  const double *pr = static_cast<const double *>(a->re);
  c.pr.assign(pr, pr + used);
  if (a->im) {
    const double *pi = static_cast<const double *>(a->im);
    c.pi.assign(pi, pi + used);
  }
  return c;
}

// Expands the real part into a column-by-column dense copy; an imaginary part is not read.
std::vector<double> sparseToDense(const mxArray *a) {
  requireSparse(a, "sparseToDense");
  // Must precede the loop below, which follows jc and ir without bounds checks. Unsorted and
  // duplicate rows are let through.
  const std::string problems = check(a, false);
  if (!problems.empty()) throw std::invalid_argument("sparseToDense: " + problems);
  const std::size_t m = static_cast<std::size_t>(a->dims[0]),
                    n = static_cast<std::size_t>(a->dims[1]);
  // Dividing avoids overflow in m * n, and testing n first avoids dividing by zero.
  if (n > 0 && m > static_cast<std::size_t>(INT32_MAX) / n) {
    throw std::invalid_argument("sparseToDense: too large to make dense");
  }
  std::vector<double> out(m * n, 0.0);
  const double *pr = static_cast<const double *>(a->re);
  // Row r of column j lands at j * m + r. Entries are added rather than assigned, so 2 and 3
  // stored for the same position give 5.
  for (std::size_t j = 0; j < n; ++j) {
    for (mwIndex k = a->jc[j]; k < a->jc[j + 1]; ++k)
      out[j * m + static_cast<std::size_t>(a->ir[k])] += pr[k];
  }
  return out;
}

// The strict form of the check: unsorted and duplicate rows count as defects too. An empty string
// means none were found.
std::string sparseProblems(const mxArray *a) { return check(a, true); }

}  // namespace mexhost
