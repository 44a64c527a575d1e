// The array model of the own host: creating, inspecting, filling structures
// with and destroying arrays, with the ownership rules a real host enforces
// by crashing turned into errors or counted bad frees.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "host_internal.h"

using mexhost::detail::activeCall;
using mexhost::detail::raise;

namespace mexhost {
namespace detail {

namespace {

// Above this an array index no longer fits the 32-bit mwIndex.
constexpr std::size_t kMaxElements = INT32_MAX;

// Bytes per element of the real or imaginary buffer. Classes not listed give 0. A structure or
// cell element counts as one pointer here, however many fields the structure has.
std::size_t elementSize(mxClassID classId) {
  switch (classId) {
    case mxLOGICAL_CLASS:
      return sizeof(mxLogical);
    case mxCHAR_CLASS:
      return sizeof(mxChar);
    case mxDOUBLE_CLASS:
      return sizeof(double);
    case mxSINGLE_CLASS:
      return sizeof(float);
    case mxINT8_CLASS:
    case mxUINT8_CLASS:
      return 1;
    case mxINT16_CLASS:
    case mxUINT16_CLASS:
      return 2;
    case mxINT32_CLASS:
    case mxUINT32_CLASS:
      return 4;
    case mxINT64_CLASS:
    case mxUINT64_CLASS:
      return 8;
    case mxSTRUCT_CLASS:
    case mxCELL_CLASS:
      return sizeof(mxArray *);
    default:
      return 0;
  }
}

// Relies on the class ids from double to uint64 forming one unbroken range. Logical and char lie
// outside it, so callers that accept them test for them separately.
bool isNumericClass(mxClassID c) { return c >= mxDOUBLE_CLASS && c <= mxUINT64_CLASS; }

// Gives a dimension list its stored form: at least two entries, and no trailing ones beyond the
// second. An empty list becomes 0-by-0, {5} becomes 5-by-1 and {2, 3, 1, 1} becomes 2-by-3. Code
// that reads dims[0] and dims[1] unchecked depends on the two entries.
void normalizeDims(std::vector<mwSize> &dims) {
  if (dims.empty()) dims = {0, 0};
  if (dims.size() == 1) dims.push_back(1);
  while (dims.size() > 2 && dims.back() == 1) dims.pop_back();
}

// False when the count exceeds what a 32-bit index can address.
bool countElements(const std::vector<mwSize> &dims, std::size_t &count) {
  // A zero has to be found before multiplying. {65536, 65536, 0} would otherwise pass the limit at
  // the second factor and be refused, although the array is empty.
  if (std::find(dims.begin(), dims.end(), 0) != dims.end()) {
    count = 0;
    return true;
  }
  // total <= 2^31 and d < 2^31 here, so the 64-bit product cannot wrap; a
  // 32-bit size_t could.
  std::uint64_t total = 1;
  for (mwSize d : dims) {
    total *= static_cast<std::uint64_t>(d);
    if (total > kMaxElements) return false;
  }
  count = static_cast<std::size_t>(total);
  return true;
}

// Frees an array that is not, or no longer, in the live set. It accepts a half-built array because
// free ignores null pointers. Field values in slots are not touched; destroyTree handles those.
// The null result lets an allocator clean up and report failure in one statement.
mxArray *discard(mxArray *a) {
  std::free(a->re);
  std::free(a->im);
  std::free(a->ir);
  std::free(a->jc);
  delete a;
  return nullptr;
}

// Storage is taken straight from calloc, not allocBlock: array data is not an
// mxCalloc block, and mxFree must refuse it.
void *zeroed(std::size_t count, std::size_t size) {
  std::size_t bytes = 0;
  // At least one element is allocated, so an empty array still gets a real pointer and null can
  // only mean failure. A byte count that overflows is reported the same way as exhausted memory.
  if (__builtin_mul_overflow(std::max<std::size_t>(count, 1), size, &bytes)) return nullptr;
  return std::calloc(bytes, 1);
}

// Last step of the allocators: the array becomes known to the host only once it is complete. If
// the set cannot grow, the array is freed, so a caller receives either a tracked array or null.
mxArray *track(mxArray *a) {
  try {
    liveArraySet().insert(a);
  } catch (const std::bad_alloc &) {
    return discard(a);
  }
  return a;
}

// The result of a public creation call: one allocation event, and a
// temporary of the call when one is running.
template <class Make>
mxArray *created(Make make) {
  // Asked once per public call and before anything is built. The alloc functions do not ask, so
  // the inner allocations of duplicate or allocError do not count as events here.
  if (eventFails()) return nullptr;
  mxArray *a = nullptr;
  try {
    // Copying the dimensions or field names inside make can throw. That is turned into the same
    // null result as a failed allocation, so no bad_alloc from make reaches the C interface.
    a = make();
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
  if (a && activeCall) {
    try {
      activeCall->arrays.insert(a);
    } catch (const std::bad_alloc &) {
      // The array is already in the live set at this point, so it needs destroyTree, which also
      // removes it there; discard alone would leave a stale entry.
      destroyTree(a);
      return nullptr;
    }
  }
  return a;
}

// Builds a structure array whose fields are all unset. The slots lie element by element, with all
// fields of element 0 first, so field f of element e is at e * names.size() + f.
mxArray *allocStruct(std::vector<mwSize> dims, const std::vector<std::string> &names) {
  normalizeDims(dims);
  std::size_t count = 0;
  if (!countElements(dims, count)) return nullptr;
  // Dividing instead of multiplying keeps the test itself from overflowing. With 3 names, up to
  // 715827882 elements pass.
  if (!names.empty() && count > kMaxElements / names.size()) return nullptr;
  mxArray *a = new (std::nothrow) mxArray_tag;
  if (!a) return nullptr;
  try {
    a->classId = mxSTRUCT_CLASS;
    a->dims = std::move(dims);
    a->fieldNames = names;
    // Null marks a field that was never set; duplicate, destroyTree and the getters all accept it.
    a->slots.assign(count * names.size(), nullptr);
  } catch (const std::bad_alloc &) {
    return discard(a);
  }
  return track(a);
}

// Sizes are signed and arrive here widened to long long. They must be checked before any cast to
// size_t, which would turn -1 into a huge count.
void requireNonNegative(const char *function, const char *what, long long value) {
  if (value < 0) {
    raise("mexhost:invalidSize",
          std::string(function) + ": " + what + " is negative (" + std::to_string(value) + ").");
  }
}

void requireComplexity(const char *function, mxComplexity complexity) {
  if (complexity != mxREAL && complexity != mxCOMPLEX) {
    raise("mexhost:invalidComplexity",
          std::string(function) + ": complexity must be mxREAL or mxCOMPLEX.");
  }
}

// Shared argument check and creation for the full-array functions; the function name passed in
// goes into the messages. Bad arguments raise an error, while a size that is valid but too large
// comes back as null from allocFull, like exhausted memory.
mxArray *createNumeric(const char *function, mwSize ndim, const mwSize *dims, mxClassID classId,
                       mxComplexity complexity) {
  requireNonNegative(function, "the number of dimensions", ndim);
  // A null dims is accepted when ndim is 0; normalizeDims then makes the result 0-by-0.
  if (ndim > 0 && !dims) raise("mexhost:nullArgument", std::string(function) + ": dims is null.");
  for (mwSize k = 0; k < ndim; ++k) {
    // Messages count dimensions from 1, so dims[0] is reported as "dimension 1".
    const std::string what = "dimension " + std::to_string(k + 1);
    requireNonNegative(function, what.c_str(), dims[k]);
  }
  requireComplexity(function, complexity);
  if (!isNumericClass(classId) && classId != mxLOGICAL_CLASS && classId != mxCHAR_CLASS) {
    raise("mexhost:invalidClass", std::string(function) + ": class " + std::to_string(classId) +
                                      " is not a numeric, logical or char class.");
  }
  if (complexity == mxCOMPLEX && !isNumericClass(classId)) {
    raise("mexhost:invalidClass",
          std::string(function) + ": logical and char arrays cannot be complex.");
  }
  return created([&] {
    return allocFull(classId, std::vector<mwSize>(dims, dims + ndim), complexity == mxCOMPLEX);
  });
}

// Climbs to the outermost structure, the one that activeCall->arrays lists; nested values are not
// listed there. The loop ends because mxSetFieldByNumber refuses to create cycles.
mxArray *rootOf(mxArray *a) {
  while (a->parent) a = a->parent;
  return a;
}

// Folds the null test and the class test into one, so the field getters treat a null array and a
// non-structure alike.
const mxArray *structOrNull(const mxArray *a) {
  return a && a->classId == mxSTRUCT_CLASS ? a : nullptr;
}

}  // namespace

// Full and structure arrays had their count bounded by countElements at creation, so the product
// fits. Should a partial product wrap ahead of a zero dimension, the zero still brings the result
// to 0.
std::size_t elementCount(const mxArray *a) {
  std::size_t count = 1;
  for (mwSize d : a->dims) count *= static_cast<std::size_t>(d);
  return count;
}

// Reads element k without any bounds check: data must be non-null and k below the element count.
// Classes without a numeric reading, such as structures, give 0.
double elementAsDouble(mxClassID classId, const void *data, std::size_t k) {
  switch (classId) {
    case mxDOUBLE_CLASS:
      return static_cast<const double *>(data)[k];
    case mxSINGLE_CLASS:
      return static_cast<const float *>(data)[k];
    case mxLOGICAL_CLASS:
      return static_cast<const mxLogical *>(data)[k];
    // Characters read as their unsigned code, as a host's char codes are never negative.
    case mxCHAR_CLASS:
      return static_cast<unsigned char>(static_cast<const mxChar *>(data)[k]);
    case mxINT8_CLASS:
      return static_cast<const int8_t *>(data)[k];
    case mxUINT8_CLASS:
      return static_cast<const uint8_t *>(data)[k];
    case mxINT16_CLASS:
      return static_cast<const int16_t *>(data)[k];
    case mxUINT16_CLASS:
      return static_cast<const uint16_t *>(data)[k];
    case mxINT32_CLASS:
      return static_cast<const int32_t *>(data)[k];
    case mxUINT32_CLASS:
      return static_cast<const uint32_t *>(data)[k];
    // 64-bit integers beyond 2^53 may be rounded: 9007199254740993 reads as 9007199254740992.
    case mxINT64_CLASS:
      return static_cast<double>(static_cast<const int64_t *>(data)[k]);
    case mxUINT64_CLASS:
      return static_cast<double>(static_cast<const uint64_t *>(data)[k]);
    default:
      return 0;
  }
}

// Allocates a zero-filled full array and enters it in the live set, without counting an event or
// registering it with the call; created does both for the public functions. Too many elements or
// too little memory gives null.
mxArray *allocFull(mxClassID classId, std::vector<mwSize> dims, bool complex) {
  normalizeDims(dims);
  std::size_t count = 0;
  if (!countElements(dims, count)) return nullptr;
  mxArray *a = new (std::nothrow) mxArray_tag;
  if (!a) return nullptr;
  a->classId = classId;
  a->isComplex = complex;
  a->dims = std::move(dims);
  const std::size_t size = elementSize(classId);
  a->re = zeroed(count, size);
  // The array is not in the live set before track, so discard is enough for each early exit.
  if (!a->re) return discard(a);
  if (complex) {
    a->im = zeroed(count, size);
    if (!a->im) return discard(a);
  }
  return track(a);
}

// Sparse arrays are always of class double. The product m * n is not limited, since only stored
// entries take memory: a 100000-by-100000 matrix with nzmax 10 needs 10 entries and 100001 column
// offsets. The sizes must already be known to be non-negative, as mxCreateSparse checks.
mxArray *allocSparse(mwSize m, mwSize n, mwSize nzmax, bool complex) {
  mxArray *a = new (std::nothrow) mxArray_tag;
  if (!a) return nullptr;
  try {
    a->dims = {m, n};
  } catch (const std::bad_alloc &) {
    return discard(a);
  }
  a->classId = mxDOUBLE_CLASS;
  a->isSparse = true;
  a->isComplex = complex;
  // A request for 0 entries still gets room for one, and mxGetNzmax then reports 1.
  a->nzmax = std::max<mwSize>(nzmax, 1);
  const std::size_t cap = static_cast<std::size_t>(a->nzmax);
  a->re = zeroed(cap, sizeof(double));
  a->ir = static_cast<mwIndex *>(zeroed(cap, sizeof(mwIndex)));
  // One offset per column plus the end. Zero-filled, they describe a matrix with no stored
  // entries, so a fresh array is already consistent.
  a->jc = static_cast<mwIndex *>(zeroed(static_cast<std::size_t>(n) + 1, sizeof(mwIndex)));
  if (complex) a->im = zeroed(cap, sizeof(double));
  // One test after all the allocations suffices, because discard copes with whichever of them is
  // null.
  if (!a->re || !a->ir || !a->jc || (complex && !a->im)) return discard(a);
  return track(a);
}

// Deep copy that shares no storage with the source, which must not be null. The result is in the
// live set but has no parent and is not registered with a running call; that is left to the
// caller.
mxArray *duplicate(const mxArray *a) {
  mxArray *copy = nullptr;
  if (a->classId == mxSTRUCT_CLASS) {
    copy = allocStruct(a->dims, a->fieldNames);
    if (!copy) return nullptr;
    for (std::size_t k = 0; k < a->slots.size(); ++k) {
      if (!a->slots[k]) continue;
      mxArray *value = duplicate(a->slots[k]);
      if (!value) {
        // Fields copied so far already hang in copy's slots, so destroying the copy frees them
        // too.
        destroyTree(copy);
        return nullptr;
      }
      value->parent = copy;
      copy->slots[k] = value;
    }
    return copy;
  }
  // Sparse storage must not reach the full path below: for a 1000-by-1000 matrix with nzmax 5 it
  // would read 8000000 bytes from a 40-byte buffer.
  if (a->isSparse) {
    copy = allocSparse(a->dims[0], a->dims[1], a->nzmax, a->isComplex);
    if (!copy) return nullptr;
    // The whole capacity is copied, not just the part jc declares used, so the copy is faithful
    // even when jc is inconsistent.
    const std::size_t cap = static_cast<std::size_t>(a->nzmax);
    std::memcpy(copy->re, a->re, cap * sizeof(double));
    if (a->isComplex) std::memcpy(copy->im, a->im, cap * sizeof(double));
    std::memcpy(copy->ir, a->ir, cap * sizeof(mwIndex));
    std::memcpy(copy->jc, a->jc, (static_cast<std::size_t>(a->dims[1]) + 1) * sizeof(mwIndex));
    return copy;
  }
  copy = allocFull(a->classId, a->dims, a->isComplex);
  if (!copy) return nullptr;
  const std::size_t bytes = elementCount(a) * elementSize(a->classId);
  if (bytes > 0) {
    std::memcpy(copy->re, a->re, bytes);
    if (a->isComplex) std::memcpy(copy->im, a->im, bytes);
  }
  return copy;
}

// Frees an array and everything nested in it, children first. It does not clear the parent's slot
// or the entry in activeCall->arrays, so the caller must have removed those references beforehand.
void destroyTree(mxArray *a) {
  for (mxArray *value : a->slots) {
    if (value) destroyTree(value);
  }
  liveArraySet().erase(a);
  discard(a);
}

// Builds a 1-by-1 structure with the identifier in slot 0 and the message in slot 1. It bypasses
// created, so it neither counts as an allocation event nor joins the call's temporaries.
mxArray *allocError(const std::string &id, const std::string &message) {
  mxArray *error = allocStruct({1, 1}, {"identifier", "message"});
  if (!error) return nullptr;
  const std::string *texts[] = {&id, &message};
  for (std::size_t k = 0; k < 2; ++k) {
    const std::size_t length = texts[k]->size();
    // The length is compared before it is narrowed to mwSize. An empty text gives a 1-by-0 char
    // array.
    mxArray *text = length <= kMaxElements
                        ? allocFull(mxCHAR_CLASS, {1, static_cast<mwSize>(length)}, false)
                        : nullptr;
    if (!text) {
      destroyTree(error);
      return nullptr;
    }
    // No terminator is stored; the length lives in the dimensions. Copying length bytes requires
    // mxChar to be one byte wide.
    std::memcpy(text->re, texts[k]->data(), length);
    text->parent = error;
    error->slots[k] = text;
  }
  return error;
}

}  // namespace detail
}  // namespace mexhost

using namespace mexhost::detail;

extern "C" {

// ---- inspection: a null array reads as nothing at all rather than crashing ----

size_t mxGetM(const mxArray *a) { return a ? static_cast<size_t>(a->dims[0]) : 0; }

// Everything after the first dimension is folded into the columns: a 2-by-3-by-4 array has 12.
// Rows times columns therefore equals the element count.
size_t mxGetN(const mxArray *a) {
  if (!a) return 0;
  size_t n = 1;
  for (size_t k = 1; k < a->dims.size(); ++k) n *= static_cast<size_t>(a->dims[k]);
  return n;
}

size_t mxGetNumberOfElements(const mxArray *a) { return a ? elementCount(a) : 0; }

mwSize mxGetNumberOfDimensions(const mxArray *a) {
  return a ? static_cast<mwSize>(a->dims.size()) : 0;
}

const mwSize *mxGetDimensions(const mxArray *a) { return a ? a->dims.data() : nullptr; }

mwSize mxGetNzmax(const mxArray *a) {
  if (!a) return 0;
  // A full array has no separate capacity and reports its element count.
  return a->isSparse ? a->nzmax : static_cast<mwSize>(elementCount(a));
}

mxClassID mxGetClassID(const mxArray *a) { return a ? a->classId : mxUNKNOWN_CLASS; }

size_t mxGetElementSize(const mxArray *a) { return a ? elementSize(a->classId) : 0; }

int mxIsDouble(const mxArray *a) { return a && a->classId == mxDOUBLE_CLASS; }
int mxIsSingle(const mxArray *a) { return a && a->classId == mxSINGLE_CLASS; }
int mxIsSparse(const mxArray *a) { return a && a->isSparse; }
int mxIsComplex(const mxArray *a) { return a && a->isComplex; }
int mxIsChar(const mxArray *a) { return a && a->classId == mxCHAR_CLASS; }
int mxIsLogical(const mxArray *a) { return a && a->classId == mxLOGICAL_CLASS; }
int mxIsNumeric(const mxArray *a) { return a && isNumericClass(a->classId); }
int mxIsStruct(const mxArray *a) { return a && a->classId == mxSTRUCT_CLASS; }
// A null array is not reported as empty. For a sparse array the dimensions decide, not the number
// of stored entries.
int mxIsEmpty(const mxArray *a) { return a && elementCount(a) == 0; }

int mxGetNumberOfFields(const mxArray *a) {
  return structOrNull(a) ? static_cast<int>(a->fieldNames.size()) : 0;
}

// ---- data access ----

double *mxGetPr(const mxArray *a) { return a ? static_cast<double *>(a->re) : nullptr; }
// Null for a real array, since the imaginary buffer is allocated only on request. The cast does
// not look at the class, so the pointer is meaningful only for double data.
double *mxGetPi(const mxArray *a) { return a ? static_cast<double *>(a->im) : nullptr; }
void *mxGetData(const mxArray *a) { return a ? a->re : nullptr; }
void *mxGetImagData(const mxArray *a) { return a ? a->im : nullptr; }
mwIndex *mxGetIr(const mxArray *a) { return a ? a->ir : nullptr; }
mwIndex *mxGetJc(const mxArray *a) { return a ? a->jc : nullptr; }

double mxGetScalar(const mxArray *a) {
  if (!a || !a->re) return 0;
  // jc[n] is the number of stored entries. The value returned is the first stored one, which need
  // not sit at row 0, column 0.
  if (a->isSparse) return a->jc[a->dims[1]] > 0 ? static_cast<const double *>(a->re)[0] : 0;
  // The buffer of an empty array is not null, because zeroed allocates at least one element, so
  // emptiness needs its own test.
  if (elementCount(a) == 0) return 0;
  return elementAsDouble(a->classId, a->re, 0);
}

mxArray *mxGetField(const mxArray *a, mwIndex index, const char *name) {
  // An unknown name becomes field number -1, which mxGetFieldByNumber answers with null; no
  // separate check is needed.
  return mxGetFieldByNumber(a, index, mxGetFieldNumber(a, name));
}

int mxGetFieldNumber(const mxArray *a, const char *name) {
  if (!structOrNull(a) || !name) return -1;
  for (size_t k = 0; k < a->fieldNames.size(); ++k) {
    if (a->fieldNames[k] == name) return static_cast<int>(k);
  }
  return -1;
}

// Index and field number count from 0. Null means either out of range or never set. The structure
// keeps ownership of the value it returns.
mxArray *mxGetFieldByNumber(const mxArray *a, mwIndex index, int fieldNumber) {
  if (!structOrNull(a) || index < 0 || fieldNumber < 0) return nullptr;
  const size_t fields = a->fieldNames.size();
  if (static_cast<size_t>(fieldNumber) >= fields || static_cast<size_t>(index) >= elementCount(a)) {
    return nullptr;
  }
  // With 3 fields, field 1 of element 2 is slot 2 * 3 + 1 = 7.
  return a->slots[static_cast<size_t>(index) * fields + static_cast<size_t>(fieldNumber)];
}

const char *mxGetFieldNameByNumber(const mxArray *a, int fieldNumber) {
  if (!structOrNull(a) || fieldNumber < 0 ||
      static_cast<size_t>(fieldNumber) >= a->fieldNames.size()) {
    return nullptr;
  }
  // The pointer refers to the structure's own string and is valid only as long as the structure
  // exists.
  return a->fieldNames[static_cast<size_t>(fieldNumber)].c_str();
}

// ---- creation ----

mxArray *mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity complexity) {
  const mwSize dims[2] = {m, n};
  return createNumeric("mxCreateDoubleMatrix", 2, dims, mxDOUBLE_CLASS, complexity);
}

mxArray *mxCreateDoubleMatrix_700(mwSize m, mwSize n, mxComplexity complexity) {
  return mxCreateDoubleMatrix(m, n, complexity);
}

mxArray *mxCreateDoubleScalar(double value) {
  mxArray *a = created([] { return allocFull(mxDOUBLE_CLASS, {1, 1}, false); });
  if (a) *static_cast<double *>(a->re) = value;
  return a;
}

mxArray *mxCreateNumericMatrix(mwSize m, mwSize n, mxClassID classId, mxComplexity complexity) {
  const mwSize dims[2] = {m, n};
  return createNumeric("mxCreateNumericMatrix", 2, dims, classId, complexity);
}

mxArray *mxCreateNumericArray(mwSize ndim, const mwSize *dims, mxClassID classId,
                              mxComplexity complexity) {
  return createNumeric("mxCreateNumericArray", ndim, dims, classId, complexity);
}

mxArray *mxCreateSparse(mwSize m, mwSize n, mwSize nzmax, mxComplexity complexity) {
  requireNonNegative("mxCreateSparse", "the row count", m);
  requireNonNegative("mxCreateSparse", "the column count", n);
  requireNonNegative("mxCreateSparse", "nzmax", nzmax);
  requireComplexity("mxCreateSparse", complexity);
  return created([&] { return allocSparse(m, n, nzmax, complexity == mxCOMPLEX); });
}

mxArray *mxCreateString(const char *text) {
  if (!text) raise("mexhost:nullArgument", "mxCreateString: the text is null.");
  const size_t length = std::strlen(text);
  return created([&]() -> mxArray * {
    // Too long a text gives null rather than an error, and the test precedes the narrowing cast.
    if (length > kMaxElements) return nullptr;
    mxArray *a = allocFull(mxCHAR_CLASS, {1, static_cast<mwSize>(length)}, false);
    if (a) std::memcpy(a->re, text, length);
    return a;
  });
}

mxArray *mxCreateStructMatrix(mwSize m, mwSize n, int fieldCount, const char **fieldNames) {
  requireNonNegative("mxCreateStructMatrix", "the row count", m);
  requireNonNegative("mxCreateStructMatrix", "the column count", n);
  requireNonNegative("mxCreateStructMatrix", "the field count", fieldCount);
  if (fieldCount > 0 && !fieldNames) {
    raise("mexhost:nullArgument", "mxCreateStructMatrix: the field names are null.");
  }
  std::vector<std::string> names;
  for (int k = 0; k < fieldCount; ++k) {
    if (!fieldNames[k] || !*fieldNames[k]) {
      raise("mexhost:invalidField",
            "mxCreateStructMatrix: field name " + std::to_string(k + 1) + " is null or empty.");
    }
    // Names must be unique because mxGetFieldNumber stops at the first match, which would leave a
    // second field of that name unreachable by name.
    if (std::find(names.begin(), names.end(), fieldNames[k]) != names.end()) {
      raise("mexhost:duplicateField",
            std::string("mxCreateStructMatrix: field '") + fieldNames[k] + "' appears twice.");
    }
    names.emplace_back(fieldNames[k]);
  }
  return created([&] { return allocStruct({m, n}, names); });
}

// Hands value over to the structure, or clears the field when value is null. Every check comes
// before the first change, so a refused call leaves both arrays and their ownership as they were.
void mxSetFieldByNumber(mxArray *a, mwIndex index, int fieldNumber, mxArray *value) {
  if (!a || !isLive(a))
    raise("mexhost:invalidArray", "mxSetFieldByNumber: not an array of the host.");
  if (a->classId != mxSTRUCT_CLASS) {
    raise("mexhost:notStruct", "mxSetFieldByNumber: the array is not a structure.");
  }
  const size_t fields = a->fieldNames.size();
  if (index < 0 || static_cast<size_t>(index) >= elementCount(a) || fieldNumber < 0 ||
      static_cast<size_t>(fieldNumber) >= fields) {
    raise("mexhost:indexOutOfRange", "mxSetFieldByNumber: element " + std::to_string(index) +
                                         ", field " + std::to_string(fieldNumber) +
                                         " is out of range.");
  }
  // Inputs belong to the caller: changing them would change the caller's variables.
  if (activeCall && !activeCall->arrays.count(rootOf(a))) {
    raise("mexhost:notOwned", "mxSetFieldByNumber: the structure was not created in this call.");
  }
  mxArray *&slot = a->slots[static_cast<size_t>(index) * fields + static_cast<size_t>(fieldNumber)];
  // Storing the same value again must stop here: it already belongs to the structure, so the
  // ownership test below would refuse it, and for null there is nothing to do.
  if (value == slot) return;
  if (value) {
    // A value with a second owner would be freed twice.
    const bool owned =
        activeCall ? activeCall->arrays.count(value) > 0 : isLive(value) && !value->parent;
    if (!owned) {
      raise("mexhost:notOwned",
            "mxSetFieldByNumber: the value is not a free-standing array created in this call.");
    }
    // Walks from the target up to its root. If t is a field of s, storing s into t visits t, then
    // s, and is refused; otherwise rootOf and destroyTree would not terminate.
    for (const mxArray *p = a; p; p = p->parent) {
      if (p == value)
        raise("mexhost:cycle", "mxSetFieldByNumber: a structure cannot contain itself.");
    }
    // From here on the structure owns the value. During a call, passing it to mxDestroyArray now
    // counts as a bad free.
    if (activeCall) activeCall->arrays.erase(value);
    value->parent = a;
  }
  mxArray *old = slot;
  slot = value;
  // The old value goes last, once the slot no longer refers to it. Pointers to it obtained earlier
  // through mxGetField become invalid.
  if (old) destroyTree(old);
}

void mxDestroyArray(mxArray *a) {
  mexhost::detail::noteThread();
  if (!a) return;
  if (activeCall) {
    // Only the call's own free-standing arrays may go; anything else (an
    // input, a structure's field, a stale pointer) would crash a real host.
    if (activeCall->arrays.erase(a)) {
      destroyTree(a);
    } else {
      // The pointer is only counted, not dereferenced, so a stale one does no harm here.
      ++activeCall->badFrees;
    }
    return;
  }
  // The live test must come first, since reading parent through a stale pointer would touch freed
  // memory. Outside a call, unknown or nested arrays are ignored without being counted.
  if (isLive(a) && !a->parent) destroyTree(a);
}

}  // extern "C"
