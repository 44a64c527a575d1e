// The calls of native_api.h over Octave's own arrays, and callGateway, which
// runs a plug-in's gateway on the arguments of an Octave call. As Octave's MEX
// interface does: inputs are Octave's storage (a gateway that writes through
// one changes the caller's variable; complex inputs are separate copies of
// their real and imaginary parts), an error ends the call with
// "<name>: <text>" and its identifier, and what the gateway allocated or
// created and did not return is released when the call ends. Unlike it, an
// array the gateway creates is an Octave array from the start and is
// returned as it is: no second copy of every output.
#include "native_host.h"

#include <octave/oct-map.h>
#include <octave/oct.h>
#include <octave/parse.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

#include "native_api.h"
#include "parallel/parallel.h"

namespace pixgraph_native {

// An array is backed in one of two ways. Those made by wrap hold an Octave value in value; those
// made by an mxCreate call leave value unset and have make build it. valueOf picks between them.
// The data pointers own nothing: they point into storage kept alive by value, by the copy captured
// in make, or by parts.
class NativeArray {
 public:
  mxClassID classId = mxUNKNOWN_CLASS;
  bool sparse = false;
  bool complex = false;
  // made by the gateway (mxCreate*, a call's result): it may destroy it
  bool created = false;
  std::vector<mwSize> dims;
  // re stays null for structures, cells, function handles and unknown classes; im is set only for
  // complex arrays, whose two parts lie in separate buffers.
  void *re = nullptr;
  void *im = nullptr;
  mwIndex *ir = nullptr;
  mwIndex *jc = nullptr;
  // Room for stored entries in a sparse array, which may exceed the number in use; that number is
  // jc[n] for n columns.
  mwSize nzmax = 0;
  // an input, a field of one or a call's result: the Octave value itself
  octave_value value;
  // a created array: its Octave value, sharing the storage re, ir and jc point at
  std::function<octave_value()> make;
  // separate real and imaginary parts of a complex array, freed with it
  std::vector<void *> parts;
  // a structure: its fields and the element values, wrapped on first use
  std::vector<std::string> fields;
  // One slot for each field of each element, the fields of one element side by side. The pointers
  // are not owned here: wrap registers each field's array with the running call, so destroying the
  // structure leaves them valid until the call ends.
  std::vector<NativeArray *> slots;

  // The parts come from calloc in newParts, hence std::free; value and make drop their Octave
  // references by their own destructors.
  ~NativeArray() {
    for (void *p : parts) std::free(p);
  }
};

namespace {

// Ends the gateway: not derived from std::exception, so a gateway's catch of
// std::exception cannot stop it.
struct Unwind {};

// What one running gateway owns, and the error it ends with. callGateway keeps it on its stack, so
// the destructor releases whatever the gateway left behind; after a failure release has already
// run and emptied both sets, and the second run finds nothing to free.
struct Call {
  std::unordered_set<NativeArray *> arrays;
  std::unordered_set<void *> blocks;
  std::string errorId, errorText;
  // an error of a function called back, raised again as it is
  std::unique_ptr<octave::execution_exception> calledBackError;

  ~Call() { release(); }

  void release() {
    for (NativeArray *a : arrays) delete a;
    arrays.clear();
    for (void *p : blocks) std::free(p);
    blocks.clear();
  }
};

// The innermost running call, or null outside one. callGateway saves the previous value and puts
// it back, so a nested call registers its arrays with itself and not with its caller. Neither this
// pointer nor the sets behind it are locked, so the functions that create or free must not run on
// several threads at once.
Call *current = nullptr;

// Within a call the error is only recorded here, and Unwind carries control to callGateway, which
// adds the name and raises it in Octave. Outside a call there is nowhere to record it, so Octave's
// own error is raised at once; it does not return, so the lines below it run only with a call
// present.
[[noreturn]] void raise(const std::string &id, const std::string &text) {
  if (current == nullptr) {
    if (id.empty())
      error("%s", text.c_str());
    else
      error_with_id(id.c_str(), "%s", text.c_str());
  }
  current->errorId = id;
  current->errorText = text;
  throw Unwind{};
}

// The insertion comes before release() so that the unique_ptr still frees the array if the set
// cannot grow. Without a running call the array is returned with no owner.
NativeArray *track(std::unique_ptr<NativeArray> a) {
  if (current != nullptr) current->arrays.insert(a.get());
  return a.release();
}

std::vector<mwSize> dimsOf(const dim_vector &dv) {
  std::vector<mwSize> dims(static_cast<std::size_t>(dv.ndims()));
  for (int k = 0; k < dv.ndims(); ++k) dims[static_cast<std::size_t>(k)] = dv(k);
  return dims;
}

dim_vector dimVector(mwSize ndim, const mwSize *dims) {
  // at least two dimensions, those beyond ndim 1 (MATLAB's n x 1 for one)
  const int count = std::max<int>(2, static_cast<int>(ndim));
  dim_vector dv;
  dv.resize(count);
  // dims is read only below ndim, so it may be null when ndim is 0. For example, ndim 1 with dims
  // {5} gives 5 x 1, and ndim 0 gives 1 x 1.
  for (int k = 0; k < count; ++k) dv(k) = k < ndim ? dims[k] : 1;
  return dv;
}

// Bytes of one real element, 0 for classes without plain data. A char is one byte, as Octave
// stores it, where MATLAB uses two.
std::size_t elementSize(mxClassID id) {
  switch (id) {
    case mxDOUBLE_CLASS:
    case mxINT64_CLASS:
    case mxUINT64_CLASS:
      return 8;
    case mxSINGLE_CLASS:
    case mxINT32_CLASS:
    case mxUINT32_CLASS:
      return 4;
    case mxINT16_CLASS:
    case mxUINT16_CLASS:
      return 2;
    case mxINT8_CLASS:
    case mxUINT8_CLASS:
    case mxLOGICAL_CLASS:
    case mxCHAR_CLASS:
      return 1;
    default:
      return 0;
  }
}

// Gives the element class alone; whether the value is sparse or complex is recorded separately by
// wrap.
mxClassID classOf(const octave_value &v) {
  if (v.is_double_type()) return mxDOUBLE_CLASS;
  if (v.is_single_type()) return mxSINGLE_CLASS;
  if (v.islogical()) return mxLOGICAL_CLASS;
  if (v.is_string() || v.is_char_matrix()) return mxCHAR_CLASS;
  if (v.is_int8_type()) return mxINT8_CLASS;
  if (v.is_uint8_type()) return mxUINT8_CLASS;
  if (v.is_int16_type()) return mxINT16_CLASS;
  if (v.is_uint16_type()) return mxUINT16_CLASS;
  if (v.is_int32_type()) return mxINT32_CLASS;
  if (v.is_uint32_type()) return mxUINT32_CLASS;
  if (v.is_int64_type()) return mxINT64_CLASS;
  if (v.is_uint64_type()) return mxUINT64_CLASS;
  if (v.isstruct()) return mxSTRUCT_CLASS;
  if (v.iscell()) return mxCELL_CLASS;
  if (v.is_function_handle()) return mxFUNCTION_CLASS;
  return mxUNKNOWN_CLASS;
}

// Zeros over bytes at p, on several threads for a large block (a new
// output's pages are mapped by these writes).
void zeroFill(void *p, std::size_t bytes) {
  constexpr std::size_t chunk = std::size_t(1) << 24;
  // Rounded up to pieces of 16 MiB. With 40,000,000 bytes this gives 3, and the blocks below run
  // from 0 to 13,333,333, on to 26,666,666 and on to 40,000,000: each ends where the next begins,
  // so no byte is missed or written twice.
  const std::size_t chunks = (bytes + chunk - 1) / chunk;
  if (chunks <= 1) {
    if (bytes > 0) std::memset(p, 0, bytes);
    return;
  }
  char *base = static_cast<char *>(p);
  // Above 256 pieces (4 GiB) the blocks grow larger instead of more numerous.
  const std::size_t blocks = std::min<std::size_t>(chunks, 256);
  pixgraph::parallel::runBlocks(
      static_cast<int>(blocks), pixgraph::parallel::environmentThreads(), [&](int b) {
        const std::size_t first = bytes * static_cast<std::size_t>(b) / blocks;
        const std::size_t end = bytes * static_cast<std::size_t>(b + 1) / blocks;
        std::memset(base + first, 0, end - first);
      });
}

// Zeroed real and imaginary parts of count values of type Real for a's re
// and im, freed with a.
template <class Real>
void newParts(NativeArray &a, std::size_t count) {
  for (int k = 0; k < 2; ++k) {
    // At least one element is requested, because calloc may return null for a size of zero and
    // that would be taken for a lack of memory.
    void *p = std::calloc(std::max<std::size_t>(count, 1), sizeof(Real));
    if (p == nullptr) throw std::bad_alloc();
    a.parts.push_back(p);
  }
  a.complex = true;
  // Relies on parts being empty on entry, so that the two buffers just added are entries 0 and 1.
  a.re = a.parts[0];
  a.im = a.parts[1];
}

// The real and imaginary parts of a complex input, apart.
template <class Complex, class Real>
void splitParts(NativeArray &a, const Complex *values, std::size_t count) {
  newParts<Real>(a, count);
  Real *re = static_cast<Real *>(a.re), *im = static_cast<Real *>(a.im);
  for (std::size_t k = 0; k < count; ++k) {
    re[k] = values[k].real();
    im[k] = values[k].imag();
  }
}

// An Octave value as an array of the call, its storage shared.
NativeArray *wrap(octave_value v) {
  // v shares its storage with the caller's value by reference count, and keeping it in the array
  // is what keeps re, ir and jc valid. Classes without plain data get no pointers; their content
  // is reached through value.
  auto a = std::make_unique<NativeArray>();
  a->classId = classOf(v);
  a->sparse = v.issparse();
  a->complex = v.iscomplex();
  a->dims = dimsOf(v.dims());
  if (a->classId == mxSTRUCT_CLASS) {
    const octave_map map = v.map_value();
    const string_vector keys = map.fieldnames();
    for (octave_idx_type k = 0; k < keys.numel(); ++k) a->fields.push_back(keys(k));
    // All slots start null and are filled by mxGetFieldByNumber on demand, so a large structure
    // costs only its pointers here. A 1 x 3 structure with 2 fields gets 6 slots.
    a->slots.assign(a->fields.size() * static_cast<std::size_t>(map.numel()), nullptr);
  } else if (a->classId != mxCELL_CLASS && a->classId != mxFUNCTION_CLASS &&
             a->classId != mxUNKNOWN_CLASS) {
    if (a->sparse) {
      if (a->complex) {
        const SparseComplexMatrix s = v.sparse_complex_matrix_value();
        // The parts hold just the nnz stored values, while nzmax is taken from the matrix itself,
        // so they are to be read up to jc[n] and not up to nzmax. They are copies, so s may go out
        // of scope.
        splitParts<Complex, double>(*a, s.data(), static_cast<std::size_t>(s.nnz()));
      } else {
        a->re = const_cast<void *>(v.mex_get_data());
      }
      a->ir = const_cast<mwIndex *>(v.mex_get_ir());
      a->jc = const_cast<mwIndex *>(v.mex_get_jc());
      a->nzmax = v.nzmax();
    } else if (a->complex) {
      const std::size_t count = static_cast<std::size_t>(v.numel());
      if (a->classId == mxSINGLE_CLASS) {
        const FloatComplexNDArray c = v.float_complex_array_value();
        splitParts<FloatComplex, float>(*a, c.data(), count);
      } else {
        const ComplexNDArray c = v.complex_array_value();
        splitParts<Complex, double>(*a, c.data(), count);
      }
    } else {
      // Values held in a compact form have no data pointer, so v is replaced by a full array, and
      // by a plain double array if that still has none. The gateway then works on this
      // replacement.
      if (v.mex_get_data() == nullptr) v = v.full_value();  // a range, a diagonal matrix
      if (v.mex_get_data() == nullptr) v = octave_value(v.array_value());
      a->re = const_cast<void *>(v.mex_get_data());
    }
  }
  // Stored last because v may have been replaced above, and re points into the replacement's
  // storage.
  a->value = v;
  return track(std::move(a));
}

// A new real array of Octave's type A, zero-filled, returned without a copy.
template <class A>
NativeArray *createFull(mxClassID id, const dim_vector &dv) {
  auto a = std::make_unique<NativeArray>();
  A values(dv);
  // fortran_vec must be called before values is copied into make: on shared storage it would first
  // detach a copy, and the pointer given to the gateway would no longer lead to the array
  // returned.
  auto *data = values.fortran_vec();
  // Octave leaves a new array of this kind unset, while a gateway expects zeros from mxCreate
  // calls.
  zeroFill(data, static_cast<std::size_t>(values.numel()) * sizeof(*data));
  a->classId = id;
  a->dims = dimsOf(dv);
  a->re = data;
  a->created = true;
  // The captured copy shares the storage behind data and keeps it alive after the local values is
  // gone, so what the gateway writes through re appears in the result.
  a->make = [values]() { return octave_value(values); };
  return track(std::move(a));
}

// A new complex array: its parts apart, as the gateway writes them, joined
// into Octave's complex array when it is returned.
template <class ComplexArray, class Real>
NativeArray *createComplex(mxClassID id, const dim_vector &dv) {
  auto a = std::make_unique<NativeArray>();
  // safe_numel throws when the count exceeds Octave's index type, which createNumeric turns into
  // null, so no short buffer is allocated from a wrapped product.
  const std::size_t count = static_cast<std::size_t>(dv.safe_numel());
  newParts<Real>(*a, count);
  a->classId = id;
  a->dims = dimsOf(dv);
  a->created = true;
  const Real *re = static_cast<const Real *>(a->re), *im = static_cast<const Real *>(a->im);
  // The lambda holds bare pointers into the array's parts, so make has to run while the array
  // still exists. It reads them only then, and so picks up the gateway's last writes.
  a->make = [dv, count, re, im]() {
    ComplexArray c(dv);
    auto *out = c.fortran_vec();
    for (std::size_t k = 0; k < count; ++k)
      out[k] = typename ComplexArray::element_type(re[k], im[k]);
    return octave_value(c);
  };
  return track(std::move(a));
}

NativeArray *createNumeric(const dim_vector &dv, mxClassID id, mxComplexity complexity) {
  // A size that cannot be had gives null, while a wrong class ends the gateway: during a call
  // raise throws Unwind, which neither handler below catches. Only double and single can be
  // complex; char, structure and cell classes reach the default case.
  try {
    if (complexity == mxCOMPLEX) {
      if (id == mxDOUBLE_CLASS) return createComplex<ComplexNDArray, double>(id, dv);
      if (id == mxSINGLE_CLASS) return createComplex<FloatComplexNDArray, float>(id, dv);
      raise("pixgraph:native", "Octave has no complex arrays of this class.");
    }
    switch (id) {
      case mxDOUBLE_CLASS:
        return createFull<NDArray>(id, dv);
      case mxSINGLE_CLASS:
        return createFull<FloatNDArray>(id, dv);
      case mxLOGICAL_CLASS:
        return createFull<boolNDArray>(id, dv);
      case mxINT8_CLASS:
        return createFull<int8NDArray>(id, dv);
      case mxUINT8_CLASS:
        return createFull<uint8NDArray>(id, dv);
      case mxINT16_CLASS:
        return createFull<int16NDArray>(id, dv);
      case mxUINT16_CLASS:
        return createFull<uint16NDArray>(id, dv);
      case mxINT32_CLASS:
        return createFull<int32NDArray>(id, dv);
      case mxUINT32_CLASS:
        return createFull<uint32NDArray>(id, dv);
      case mxINT64_CLASS:
        return createFull<int64NDArray>(id, dv);
      case mxUINT64_CLASS:
        return createFull<uint64NDArray>(id, dv);
      default:
        raise("pixgraph:native", "mxCreateNumericArray: not a numeric class.");
    }
  } catch (const std::bad_alloc &) {
    return nullptr;
  } catch (const octave::execution_exception &) {
    // Octave's refusal of a size beyond its index type
    return nullptr;
  }
}

std::string vformat(const char *format, va_list args) {
  if (format == nullptr) return {};
  va_list copy;
  va_copy(copy, args);
  // The first pass only measures, on a copy because formatting uses up the argument list. For "%d
  // px" with 12 it gives 5, without the terminator; the second pass is told 6 and puts the
  // terminator where the string already has its own. A format error or empty text gives an empty
  // string.
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n <= 0) return {};
  std::string out(static_cast<std::size_t>(n), '\0');
  std::vsnprintf(&out[0], out.size() + 1, format, args);
  return out;
}

void *allocate(std::size_t count, std::size_t size, bool zeroed) {
  std::size_t bytes = 0;
  // A product that does not fit gives null instead of a block that is too small: 2^62 elements of
  // 8 bytes would otherwise wrap to 0.
  if (__builtin_mul_overflow(count, size, &bytes)) return nullptr;
  // A request for zero bytes still gets a block, so null means failure alone.
  bytes = std::max<std::size_t>(bytes, 1);
  void *p = zeroed ? std::calloc(bytes, 1) : std::malloc(bytes);
  if (p == nullptr || current == nullptr) return p;
  try {
    // Registering the block lets the call free it at its end and lets mxFree recognise it. If
    // registering fails, the block is freed and the request fails as a whole.
    current->blocks.insert(p);
  } catch (const std::bad_alloc &) {
    std::free(p);
    return nullptr;
  }
  return p;
}

// For created arrays this builds the value from their present content, so it must come after the
// gateway's writes; inputs and call results return the value they wrap.
octave_value valueOf(const NativeArray *a) { return a->make ? a->make() : a->value; }

}  // namespace

octave_value_list callGateway(Gateway gateway, const char *name, const octave_value_list &args,
                              int nargout) {
  Call call;
  Call *const outer = current;
  // Must be set before the arguments are wrapped, since wrap registers them with the current call.
  current = &call;
  bool failed = false;
  octave_value_list out;
  try {
    std::vector<const NativeArray *> prhs;
    for (octave_idx_type k = 0; k < args.length(); ++k) prhs.push_back(wrap(args(k)));
    // There is room for one output even when nargout is 0, as a gateway may set plhs[0] without
    // being asked for it; Octave can then show it as ans. The gateway is still told the true
    // nargout.
    const int slots = std::max(nargout, 1);
    std::vector<NativeArray *> plhs(static_cast<std::size_t>(slots), nullptr);
    // The outputs are turned into Octave values right after this, while the call still owns the
    // arrays; an array placed in plhs must therefore not have been destroyed by the gateway.
    gateway(nargout, plhs.data(), static_cast<int>(prhs.size()), prhs.data());
    // an output the gateway left unassigned stays undefined, as Octave's MEX
    // interface leaves it: its use is Octave's own error
    for (int k = 0; k < slots; ++k)
      if (plhs[static_cast<std::size_t>(k)] != nullptr)
        out(k) = valueOf(plhs[static_cast<std::size_t>(k)]);
  } catch (const Unwind &) {
    // Nothing to record here: whoever threw Unwind has already stored the text and identifier, or
    // the error of the function called back.
    failed = true;
  } catch (const std::bad_alloc &) {
    failed = true;
    call.errorId = "MATLAB:nomem";
    call.errorText = "Out of memory.";
  } catch (const octave::execution_exception &e) {
    failed = true;
    // Copied so that it outlives this handler and can be thrown after the call's storage has been
    // released.
    call.calledBackError = std::make_unique<octave::execution_exception>(e);
  } catch (const std::exception &e) {
    failed = true;
    call.errorId = "pixgraph:native";
    call.errorText = std::string("A C++ exception left the plug-in: ") + e.what();
  }
  // Restored before anything is raised, so that an enclosing gateway's later allocations go to its
  // own call and not to this one, which is about to end.
  current = outer;
  if (!failed) return out;
  // the call's arrays and blocks are released before the error leaves
  call.release();
  // An error from a called function goes on without this plug-in's name in front; the errors below
  // get it, as in "name: Out of memory."
  if (call.calledBackError) throw octave::execution_exception(*call.calledBackError);
  const std::string id = call.errorId, text = std::string(name) + ": " + call.errorText;
  if (id.empty()) error("%s", text.c_str());
  error_with_id(id.c_str(), "%s", text.c_str());
}

}  // namespace pixgraph_native

using pixgraph_native::NativeArray;
using namespace pixgraph_native;

std::size_t mxGetM(const NativeArray *a) {
  return a->dims.empty() ? 0 : static_cast<std::size_t>(a->dims[0]);
}

// Dimensions after the first are multiplied together, as MATLAB does: a 4 x 3 x 2 array has 6
// columns.
std::size_t mxGetN(const NativeArray *a) {
  std::size_t n = 1;
  for (std::size_t k = 1; k < a->dims.size(); ++k) n *= static_cast<std::size_t>(a->dims[k]);
  return a->dims.size() < 2 ? 0 : n;
}

// Counts positions, so a sparse 10 x 10 matrix gives 100 however few entries it stores, and one
// zero dimension gives 0.
std::size_t mxGetNumberOfElements(const NativeArray *a) {
  std::size_t n = 1;
  for (mwSize d : a->dims) n *= static_cast<std::size_t>(d);
  return n;
}

mwSize mxGetNumberOfDimensions(const NativeArray *a) { return static_cast<mwSize>(a->dims.size()); }
const mwSize *mxGetDimensions(const NativeArray *a) { return a->dims.data(); }
mwSize mxGetNzmax(const NativeArray *a) {
  return a->sparse ? a->nzmax : static_cast<mwSize>(mxGetNumberOfElements(a));
}
mxClassID mxGetClassID(const NativeArray *a) { return a->classId; }
std::size_t mxGetElementSize(const NativeArray *a) { return elementSize(a->classId); }
int mxIsDouble(const NativeArray *a) { return a->classId == mxDOUBLE_CLASS; }
int mxIsSingle(const NativeArray *a) { return a->classId == mxSINGLE_CLASS; }
int mxIsSparse(const NativeArray *a) { return a->sparse; }
int mxIsComplex(const NativeArray *a) { return a->complex; }
int mxIsChar(const NativeArray *a) { return a->classId == mxCHAR_CLASS; }
int mxIsLogical(const NativeArray *a) { return a->classId == mxLOGICAL_CLASS; }

// Depends on mxClassID listing the numeric classes as one run from double to uint64, with logical
// and char outside it.
int mxIsNumeric(const NativeArray *a) {
  return a->classId >= mxDOUBLE_CLASS && a->classId <= mxUINT64_CLASS;
}

int mxIsStruct(const NativeArray *a) { return a->classId == mxSTRUCT_CLASS; }
int mxIsEmpty(const NativeArray *a) { return mxGetNumberOfElements(a) == 0; }
int mxGetNumberOfFields(const NativeArray *a) { return static_cast<int>(a->fields.size()); }

// The cast does not look at the class, so the pointer is meaningful for double data only; other
// classes go through mxGetData and a cast to their own type.
double *mxGetPr(const NativeArray *a) { return static_cast<double *>(a->re); }
double *mxGetPi(const NativeArray *a) { return static_cast<double *>(a->im); }
void *mxGetData(const NativeArray *a) { return a->re; }
void *mxGetImagData(const NativeArray *a) { return a->im; }
mwIndex *mxGetIr(const NativeArray *a) { return a->ir; }
mwIndex *mxGetJc(const NativeArray *a) { return a->jc; }

double mxGetScalar(const NativeArray *a) {
  // For a sparse array jc[n] is the number of stored entries, so a matrix without any gives 0
  // instead of reading unset memory. Otherwise the result is the first stored value, which need
  // not be element (1,1).
  const std::size_t count =
      a->sparse
          ? (a->jc != nullptr && !a->dims.empty() ? static_cast<std::size_t>(a->jc[mxGetN(a)]) : 0)
          : mxGetNumberOfElements(a);
  if (a->re == nullptr || count == 0) return 0;
  switch (a->classId) {
    case mxDOUBLE_CLASS:
      return *static_cast<const double *>(a->re);
    case mxSINGLE_CLASS:
      return *static_cast<const float *>(a->re);
    case mxLOGICAL_CLASS:
      return *static_cast<const bool *>(a->re) ? 1 : 0;
    case mxCHAR_CLASS:
      // Read as unsigned so that byte 233 gives 233 and not -23 where char is signed.
      return static_cast<unsigned char>(*static_cast<const char *>(a->re));
    case mxINT8_CLASS:
      return *static_cast<const std::int8_t *>(a->re);
    case mxUINT8_CLASS:
      return *static_cast<const std::uint8_t *>(a->re);
    case mxINT16_CLASS:
      return *static_cast<const std::int16_t *>(a->re);
    case mxUINT16_CLASS:
      return *static_cast<const std::uint16_t *>(a->re);
    case mxINT32_CLASS:
      return *static_cast<const std::int32_t *>(a->re);
    case mxUINT32_CLASS:
      return *static_cast<const std::uint32_t *>(a->re);
    case mxINT64_CLASS:
      // Beyond 2^53 the conversion rounds: 9007199254740993 becomes 9007199254740992.
      return static_cast<double>(*static_cast<const std::int64_t *>(a->re));
    case mxUINT64_CLASS:
      return static_cast<double>(*static_cast<const std::uint64_t *>(a->re));
    default:
      return 0;
  }
}

char *mxArrayToString(const NativeArray *a) {
  if (a->classId != mxCHAR_CLASS || a->re == nullptr) return nullptr;
  const std::size_t length = mxGetNumberOfElements(a);
  // The extra zeroed byte is the terminator. Characters come out in column order, so the rows "ab"
  // and "cd" give "acbd". The call owns the buffer; mxFree may release it sooner.
  char *text = static_cast<char *>(allocate(length + 1, 1, true));
  if (text != nullptr && length > 0) std::memcpy(text, a->re, length);
  return text;
}

int mxGetFieldNumber(const NativeArray *a, const char *name) {
  if (a->classId != mxSTRUCT_CLASS || name == nullptr) return -1;
  for (std::size_t k = 0; k < a->fields.size(); ++k)
    if (a->fields[k] == name) return static_cast<int>(k);
  return -1;
}

NativeArray *mxGetFieldByNumber(const NativeArray *a, mwIndex index, int fieldNumber) {
  if (a->classId != mxSTRUCT_CLASS || fieldNumber < 0 ||
      static_cast<std::size_t>(fieldNumber) >= a->fields.size() || index < 0 ||
      static_cast<std::size_t>(index) >= mxGetNumberOfElements(a))
    return nullptr;
  // With 3 fields, field 1 of element 2 is slot 2 * 3 + 1 = 7, both counted from 0.
  const std::size_t slot =
      static_cast<std::size_t>(index) * a->fields.size() + static_cast<std::size_t>(fieldNumber);
  // A reference into slots, so the assignment below also stores the wrapper, and asking again
  // returns the same pointer. The const_cast is for this cache alone; the Octave value is not
  // changed.
  NativeArray *&field = const_cast<NativeArray *>(a)->slots[slot];
  if (field == nullptr) {
    const octave_map map = a->value.map_value();
    field = wrap(map.contents(a->fields[static_cast<std::size_t>(fieldNumber)])(index));
  }
  return field;
}

NativeArray *mxGetField(const NativeArray *a, mwIndex index, const char *name) {
  const int number = mxGetFieldNumber(a, name);
  return number < 0 ? nullptr : mxGetFieldByNumber(a, index, number);
}

const char *mxGetFieldNameByNumber(const NativeArray *a, int fieldNumber) {
  if (a->classId != mxSTRUCT_CLASS || fieldNumber < 0 ||
      static_cast<std::size_t>(fieldNumber) >= a->fields.size())
    return nullptr;
  // The text belongs to the array: it is valid while the array exists and is not to be passed to
  // mxFree.
  return a->fields[static_cast<std::size_t>(fieldNumber)].c_str();
}

NativeArray *mxCreateNumericArray(mwSize ndim, const mwSize *dims, mxClassID classId,
                                  mxComplexity complexity) {
  // Bad dimensions give null before any conversion to Octave's types. With ndim 0 the array is 1 x
  // 1.
  if (ndim < 0 || (ndim > 0 && dims == nullptr)) return nullptr;
  for (mwSize k = 0; k < ndim; ++k)
    if (dims[k] < 0) return nullptr;
  // Covers the building of the dimensions, which happens before createNumeric's own handlers are
  // in force.
  try {
    return createNumeric(dimVector(ndim, dims), classId, complexity);
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}

NativeArray *mxCreateNumericMatrix(mwSize m, mwSize n, mxClassID classId, mxComplexity complexity) {
  const mwSize dims[2] = {m, n};
  return mxCreateNumericArray(2, dims, classId, complexity);
}

NativeArray *mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity complexity) {
  return mxCreateNumericMatrix(m, n, mxDOUBLE_CLASS, complexity);
}

NativeArray *mxCreateDoubleScalar(double value) {
  NativeArray *a = mxCreateDoubleMatrix(1, 1, mxREAL);
  if (a != nullptr) *static_cast<double *>(a->re) = value;
  return a;
}

NativeArray *mxCreateSparse(mwSize m, mwSize n, mwSize nzmax, mxComplexity complexity) {
  if (m < 0 || n < 0 || nzmax < 0) return nullptr;
  try {
    auto a = std::make_unique<NativeArray>();
    // At least one entry of room, so the index and value pointers lead to real storage even for an
    // empty pattern.
    const mwSize capacity = std::max<mwSize>(nzmax, 1);
    a->classId = mxDOUBLE_CLASS;
    a->sparse = true;
    a->dims = {m, n};
    a->created = true;
    // the indices, and for a real array the values, in the matrix returned
    // (for a complex one, the pattern of the values' own matrix)
    SparseMatrix values(m, n, capacity);
    // As in createFull, the writable pointers are taken before make captures the matrix; the
    // capture then shares the storage the gateway fills.
    a->ir = values.ridx();
    a->jc = values.cidx();
    a->nzmax = values.nzmax();
    zeroFill(a->ir, static_cast<std::size_t>(a->nzmax) * sizeof(mwIndex));
    // One start for each column and one closing entry, so n = 4 takes 5. All zero, they describe a
    // valid matrix without entries if the gateway writes nothing.
    zeroFill(a->jc, static_cast<std::size_t>(n + 1) * sizeof(mwIndex));
    if (complexity == mxCOMPLEX) {
      newParts<double>(*a, static_cast<std::size_t>(a->nzmax));
      const double *re = static_cast<const double *>(a->re),
                   *im = static_cast<const double *>(a->im);
      a->make = [values, re, im, m, n]() {
        // The last column entry is the count of entries written: starts {0, 1, 3} for n = 2 give
        // 3. Only these are copied, so unused room does not reach the result, but the gateway must
        // have filled jc completely.
        const octave_idx_type count = values.cidx(n);
        SparseComplexMatrix c(m, n, std::max<octave_idx_type>(count, 1));
        for (octave_idx_type j = 0; j <= n; ++j) c.xcidx(j) = values.cidx(j);
        for (octave_idx_type k = 0; k < count; ++k) {
          c.xridx(k) = values.ridx(k);
          c.xdata(k) = Complex(re[k], im[k]);
        }
        return octave_value(c);
      };
    } else {
      a->re = values.data();
      zeroFill(a->re, static_cast<std::size_t>(a->nzmax) * sizeof(double));
      a->make = [values]() {
        // room beyond the entries written is given back (Octave reallocates
        // only when a fifth or more of it is unused)
        SparseMatrix s = values;
        // The false argument keeps zeros that the gateway stored explicitly.
        s.maybe_compress(false);
        return octave_value(s);
      };
    }
    return track(std::move(a));
  } catch (const std::bad_alloc &) {
    return nullptr;
  } catch (const octave::execution_exception &) {
    return nullptr;
  }
}

void mxDestroyArray(NativeArray *a) {
  // Inputs and their fields are ignored, since the call still needs them; only arrays made by the
  // gateway, results of mexCallMATLAB included, can go early. Erasing from the set first keeps
  // release from deleting the array again.
  if (a == nullptr || current == nullptr || !a->created) return;
  if (current->arrays.erase(a) > 0) delete a;
}

void *mxCalloc(std::size_t count, std::size_t size) { return allocate(count, size, true); }
void *mxMalloc(std::size_t size) { return allocate(size, 1, false); }

void mxFree(void *p) {
  if (p == nullptr) return;
  // a block of another call or host is left alone rather than freed twice
  if (current != nullptr && current->blocks.erase(p) > 0) std::free(p);
}

void mexErrMsgTxt(const char *text) { raise("", text != nullptr ? text : ""); }

void mexErrMsgIdAndTxt(const char *identifier, const char *format, ...) {
  va_list args;
  va_start(args, format);
  // Formatted in full, and the argument list closed, before raise, because raise does not return.
  const std::string text = vformat(format, args);
  va_end(args);
  raise(identifier != nullptr ? identifier : "", text);
}

int mexPrintf(const char *format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = vformat(format, args);
  va_end(args);
  octave_stdout << text;
  return static_cast<int>(text.size());
}

int mexCallMATLAB(int nlhs, NativeArray *plhs[], int nrhs, NativeArray *prhs[], const char *name) {
  octave_value_list args;
  // Created arrays are turned into Octave values at this point, so the function sees their content
  // as of now.
  for (int k = 0; k < nrhs; ++k) args(k) = valueOf(prhs[k]);
  octave_value_list out;
  try {
    out = octave::feval(std::string(name), args, nlhs);
  } catch (const octave::execution_exception &e) {
    // Outside a call the error simply goes on to Octave. Within one it is kept whole and the
    // gateway is left by Unwind, so callGateway can release its storage and then throw the same
    // error.
    if (current == nullptr) throw;
    current->calledBackError = std::make_unique<octave::execution_exception>(e);
    throw Unwind{};
  }
  // Checked before plhs is touched, so a function that returns one value when two were asked for
  // ends in an error and not in a missing array.
  if (out.length() < std::max(nlhs, 0))
    raise("pixgraph:native", std::string(name) + " returned too few outputs.");
  for (int k = 0; k < nlhs; ++k) {
    plhs[k] = wrap(out(k));
    // wrap leaves the flag false, as for inputs; setting it lets the gateway destroy the result
    // early.
    plhs[k]->created = true;
  }
  // Success is the only outcome returned, as failures leave by exception.
  return 0;
}
