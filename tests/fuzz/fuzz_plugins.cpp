// libFuzzer target that loads one plug-in through the own host and calls its
// gateway with argument lists decoded from the fuzzer's bytes: any argument
// and output count, class, shape, sparse and complex input and options
// structure. Every call must end with outputs or a host error, use the host
// correctly, leave its inputs as they were (but for the documented in-place
// writes: input 1, or projected_sym_product's Y) and leave no block, nor on a
// return or a failed allocation any array, for the host to reclaim; anything
// else stops the run, and so does a
// call that takes longer than libFuzzer's -timeout.
//
// The plug-in is named by --plugin=<name> or PIXGRAPH_FUZZ_PLUGIN=<name> (a
// name is looked up as <plug-in dir>/<name>.so, anything with a '/' is taken
// as a path). Further switches, all environment variables set to 1:
//   PIXGRAPH_FUZZ_PRINT               print every decoded call and its outcome
//                                     (run the binary on a crash file to see it)
//   PIXGRAPH_FUZZ_STRICT_OUTPUTS      also stop on outputs left unassigned (the
//                                     host then raises its own error, which is
//                                     sound, so by default it is accepted)
//   PIXGRAPH_FUZZ_NO_POISON           do not poison the unused storage of inputs,
//                                     for a plug-in that hands a sparse input back
//                                     as an output (the host's copy of it reads
//                                     the whole storage)
// A call runs on two threads (one in a tree without PIXGRAPH_SMALL_GRAINS)
// unless OMP_NUM_THREADS says otherwise.
//
// One kind of call is not made: a sampled window_pair_map call whose walk
// would draw more than kMaxSampledDraws random numbers (see
// sampledWalkTooLong). Its work is one draw per candidate pair, bounded by
// no allocation, so a legitimately large window runs for minutes.
//
// The byte layout is read by tests/fuzz/make_corpus.py too, which writes the
// seed inputs: a change to the decoding below needs the same change there.
#include <fuzzer/FuzzedDataProvider.h>
#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "graph/window_pair_map_kernel.h"
#include "mexhost.h"

namespace {

// ---- configuration ----

struct Config {
  std::unique_ptr<mexhost::Plugin> plugin;
  std::string name;
  bool print = false;
  bool allowUnassigned = false;
  // Called without outputs, the plug-in writes its result over input 1.
  bool inPlace = false;
  // Called without outputs and with intoCount inputs, the plug-in writes its
  // result into input intoInput (1-based; 0 for none): projected_sym_product's
  // Y (input 5 of 6), block_combine's (input 3 of 4).
  std::size_t intoInput = 0;
  std::size_t intoCount = 0;
  bool poison = true;
};
Config config;

bool envFlag(const char *name) {
  const char *v = std::getenv(name);
  return v && *v && std::strcmp(v, "0") != 0;
}

// ---- decoding ----

// Any array the decoder makes stays this small, and so does a whole call, so
// an input can never be slow or large by itself: what is slow or large must
// come from what the plug-in does with it.
constexpr std::size_t kMaxArrayElements = 4096;
constexpr std::size_t kMaxCallElements = 65536;
constexpr int kMaxStructDepth = 2;

const char *const kFieldNames[] = {"mode", "F",   "emag",     "ephase", "isPhase",
                                   "hist", "map", "location", "mode2"};
// Operators and directions of broadcast_vector_op come after the mode names.
const char *const kWords[] = {
    "F",    "IC", "hist", "multiscale", "multiscale_option", "multiscale_hist", "", "f",
    "mode", "4",  "8",    "F ", ".*", "+", "row", "col", "mixed"};

// Values at the edges of what sizes, indices and 32-bit counts allow, and
// those that break arithmetic; the fuzzer reaches everything else by mutation.
// 2^31 - 2 and the sizes between 64 and there are left out on purpose: they
// are accepted sizes, and what a plug-in does with them (a loop over 2^31
// rows, a window walk over 65536 pixels) takes minutes under the sanitizers
// without being wrong.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kTiny = std::numeric_limits<double>::denorm_min();
const double kConstants[] = {0,
                             1,
                             -1,
                             2,
                             3,
                             4,
                             0.5,
                             -0.5,
                             1.5,
                             8,
                             kNaN,
                             kInf,
                             -kInf,
                             -0.0,
                             2147483648.0,
                             -2147483648.0,
                             2147483647.0,
                             -2147483649.0,
                             4294967296.0,
                             4294967295.0,
                             9007199254740992.0,
                             1e308,
                             kTiny,
                             1e-300,
                             0.9999999999999999,
                             1e10,
                             16,
                             32,
                             64,
                             5,
                             6,
                             7};
constexpr unsigned kConstantCount = sizeof kConstants / sizeof kConstants[0];

// The folding below hides every size between 64 and 2^31 - 1, so these are
// offered on their own: the edges where size arithmetic changes, a product
// passing 2^31 or 2^32 (46341^2, 65536 * 32768), a doubling passing 2^31,
// the single-precision integer limit, the 100-channel limit of the fit and
// the projection, and the decoder's own array limit.
constexpr double kSizeEdges[] = {
    65,        99,        100,       101,        127,        128,        255,
    256,       4095,      4096,      4097,       32767,      32768,      46340,
    46341,     65535,     65536,     65537,      16777216,   16777217,   268435455,
    268435456, 536870912, 715827883, 1073741823, 1073741824, 1431655765, 2147483646};
constexpr unsigned kSizeEdgeCount = sizeof kSizeEdges / sizeof kSizeEdges[0];
// The edges a sparse matrix may have as its column count: one column start each.
constexpr unsigned kColumnEdgeCount = 18;
static_assert(kSizeEdges[kColumnEdgeCount - 1] == 65537, "the column edges end at 2^16 + 1");

// Random magnitudes between kFoldAbove and the 32-bit edge are folded down,
// for the same reason: as sizes they would ask for legitimately large
// results. 2^31 - 1 and everything beyond stays, since that is where sizes
// must be refused.
constexpr double kFoldAbove = 64;
constexpr double kKeepFrom = 2147483647.0;

double fold(double v) {
  const double a = std::fabs(v);
  if (std::isfinite(v) && a > kFoldAbove && a < kKeepFrom)
    return std::copysign(std::fmod(a, kFoldAbove + 1), v);
  return v;
}

// Unused parts of input storage (the one element an empty array still owns,
// the slack of a sparse matrix beyond its last column) hold nothing a real
// host defines; poisoning them turns a read into an ASan report.
struct Poisoned {
  const void *p;
  std::size_t bytes;
};

class Inputs {
 public:
  ~Inputs() { clear(); }

  void clear() {
    for (const Poisoned &r : poisoned_) ASAN_UNPOISON_MEMORY_REGION(r.p, r.bytes);
    poisoned_.clear();
    arrays_.clear();
  }
  const mxArray *keep(mexhost::ArrayPtr a) {
    arrays_.push_back(std::move(a));
    return arrays_.back().get();
  }
  // Kept until the inputs go, and lifted then, whichever array owns the storage.
  void poison(const void *p, std::size_t bytes) {
    if (!config.poison || !p || bytes == 0) return;
    ASAN_POISON_MEMORY_REGION(p, bytes);
    poisoned_.push_back({p, bytes});
  }

 private:
  std::vector<mexhost::ArrayPtr> arrays_;
  std::vector<Poisoned> poisoned_;
};

class Decoder {
 public:
  Decoder(FuzzedDataProvider &in, Inputs &keep) : in_(in), inputs_(keep) {}

  // A choice among n, from one byte (two for n above 256); nothing is read
  // for n = 1, and an exhausted input gives 0, the plainest choice.
  unsigned pick(unsigned n) { return n <= 1 ? 0 : in_.ConsumeIntegralInRange<unsigned>(0, n - 1); }

  // The size edges come last, so that inputs written before they were
  // added, each choice below its old count as make_corpus.py writes them,
  // decode as they did (a choice is its byte modulo the count).
  double value() {
    const unsigned k = pick(kConstantCount + 3);
    if (k < kConstantCount) return kConstants[k];
    if (k == kConstantCount) return static_cast<double>(static_cast<int>(pick(64)) - 16);
    if (k == kConstantCount + 2) return kSizeEdges[pick(kSizeEdgeCount)];
    const std::uint64_t bits = in_.ConsumeIntegral<std::uint64_t>();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return fold(v);
  }

  // Null for a null input and when the host has no memory for the array.
  mexhost::ArrayPtr array(int depth) {
    switch (pick(11)) {
      case 0:
        return numeric(mxDOUBLE_CLASS);
      case 1:
        return numeric(mxSINGLE_CLASS);
      case 2:
        return numeric(mxINT32_CLASS);
      case 3:
        return numeric(mxUINT32_CLASS);
      case 4:
        return numeric(mxINT8_CLASS);
      case 5:
        return numeric(mxLOGICAL_CLASS);
      case 6:
        return text();
      case 7:
        return structure(depth);
      case 8:
        return nullptr;
      case 9:
        return sparse();
      default: {
        static const mxClassID others[] = {mxUINT8_CLASS, mxINT16_CLASS, mxUINT16_CLASS,
                                           mxINT64_CLASS, mxUINT64_CLASS};
        return numeric(others[pick(5)]);
      }
    }
  }

 private:
  static std::size_t elementCount(const std::vector<mwSize> &dims) {
    std::size_t count = 1;
    for (mwSize d : dims) count *= static_cast<std::size_t>(d);
    return count;
  }

  // The last choices were added after the others, so that inputs written
  // before them, each choice below its old count as make_corpus.py writes
  // them, decode as they did.
  std::vector<mwSize> shape() {
    std::vector<mwSize> dims;
    switch (pick(12)) {
      case 0:
        dims = {1, 1};
        break;
      case 1:
        dims = {1, mwSize(pick(17))};
        break;
      case 2:
        dims = {mwSize(pick(17)), 1};
        break;
      case 3:
        dims = {mwSize(pick(9)), mwSize(pick(9))};
        break;
      case 4:
        dims = {0, 0};
        break;
      case 5:
        dims = {1, mwSize(pick(kMaxArrayElements + 1))};
        break;
      case 6:
        dims = {mwSize(pick(kMaxArrayElements + 1)), 1};
        break;
      case 7:
        dims = {mwSize(pick(5)), mwSize(pick(5)), mwSize(pick(5))};
        break;
      case 8:
        dims = {mwSize(pick(4)), mwSize(pick(4)), mwSize(pick(4)), mwSize(pick(4))};
        break;
      case 9: {
        // Empty, with a dimension at a size edge: what a plug-in works out
        // from the dimensions alone, such as an N x N result of N columns.
        const auto edge = static_cast<mwSize>(kSizeEdges[pick(kSizeEdgeCount)]);
        dims = pick(2) == 0 ? std::vector<mwSize>{0, edge} : std::vector<mwSize>{edge, 0};
        break;
      }
      case 10:
        // Up to 16 rows, the rows of a decoded sparse matrix, and 32 columns:
        // a block of vectors for the products (more than 16 takes the block
        // kernel's steps of four columns, two and one).
        dims = {mwSize(pick(17)), mwSize(pick(33))};
        break;
      default:
        // Tall: rows enough for several blocks of rows (sixteen at least
        // each) and a few columns.
        dims = {mwSize(pick(257)), mwSize(pick(17))};
        break;
    }
    std::size_t count = elementCount(dims);
    // Past the call's budget, arrays are made empty but decoded as usual.
    if (count > kMaxCallElements - used_) {
      dims = {0, 0};
      count = 0;
    }
    used_ += count;
    return dims;
  }

  std::vector<double> fill(std::size_t count) {
    std::vector<double> v(count);
    switch (pick(4)) {
      case 0:
        for (double &x : v) x = value();
        break;
      case 1:
        std::fill(v.begin(), v.end(), value());
        break;
      case 2: {
        const double start = value(), step = value();
        for (std::size_t k = 0; k < count; ++k) v[k] = fold(start + static_cast<double>(k) * step);
        break;
      }
      default:
        for (std::size_t k = 0; k < count; ++k) v[k] = static_cast<double>(k);
        break;
    }
    return v;
  }

  mexhost::ArrayPtr numeric(mxClassID classId) {
    const bool complex = classId != mxLOGICAL_CLASS && pick(2) == 1;
    const std::vector<mwSize> dims = shape();
    const std::size_t count = elementCount(dims);
    const std::vector<double> re = fill(count);
    const std::vector<double> im = complex ? fill(count) : std::vector<double>();
    mexhost::ArrayPtr a(mxCreateNumericArray(static_cast<mwSize>(dims.size()), dims.data(), classId,
                                             complex ? mxCOMPLEX : mxREAL));
    if (!a) return nullptr;
    store(classId, mxGetData(a.get()), re);
    if (complex) store(classId, mxGetImagData(a.get()), im);
    if (count == 0) {
      inputs_.poison(mxGetData(a.get()), mxGetElementSize(a.get()));
      if (complex) inputs_.poison(mxGetImagData(a.get()), mxGetElementSize(a.get()));
    }
    return a;
  }

  mexhost::ArrayPtr text() {
    if (pick(2) == 0) {
      const char *word = kWords[pick(sizeof kWords / sizeof kWords[0])];
      used_ += std::strlen(word);
      return mexhost::string(word);
    }
    const std::vector<mwSize> dims = shape();
    const std::size_t count = elementCount(dims);
    std::vector<char> codes(count);
    for (char &c : codes) c = static_cast<char>(pick(256));
    mexhost::ArrayPtr a(
        mxCreateNumericArray(static_cast<mwSize>(dims.size()), dims.data(), mxCHAR_CLASS, mxREAL));
    if (!a) return nullptr;
    if (count > 0) std::memcpy(mxGetData(a.get()), codes.data(), count);
    if (count == 0) inputs_.poison(mxGetData(a.get()), 1);
    return a;
  }

  mexhost::ArrayPtr structure(int depth) {
    if (depth >= kMaxStructDepth) {
      return mexhost::ArrayPtr(mxCreateStructMatrix(1, 1, 0, nullptr));
    }
    static const mwSize shapes[4][2] = {{1, 1}, {0, 0}, {1, 2}, {2, 1}};
    const mwSize *dims = shapes[pick(4)];
    // Up to eight fields: mode "multiscale_hist" reads seven.
    const unsigned fieldCount = pick(9);
    std::vector<std::string> names;
    for (unsigned f = 0; f < fieldCount; ++f) {
      const unsigned k = pick(sizeof kFieldNames / sizeof kFieldNames[0] + 1);
      std::string name;
      if (k < sizeof kFieldNames / sizeof kFieldNames[0]) {
        name = kFieldNames[k];
      } else {
        static const char alphabet[] =
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
        const unsigned length = pick(8) + 1;
        for (unsigned c = 0; c < length; ++c) name += alphabet[pick(sizeof alphabet - 1)];
      }
      // A host refuses repeated names, so a repeat is dropped.
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    std::vector<const char *> cnames;
    for (const std::string &n : names) cnames.push_back(n.c_str());
    mexhost::ArrayPtr s(
        mxCreateStructMatrix(dims[0], dims[1], static_cast<int>(cnames.size()), cnames.data()));
    const std::size_t elements = static_cast<std::size_t>(dims[0]) * dims[1];
    for (std::size_t e = 0; e < elements; ++e) {
      for (std::size_t f = 0; f < names.size(); ++f) {
        mexhost::ArrayPtr value;
        switch (pick(3)) {
          case 0:
            value = mexhost::string(kWords[pick(sizeof kWords / sizeof kWords[0])]);
            break;
          case 1:
            value = array(depth + 1);
            break;
          default:
            break;  // the field stays empty in this element
        }
        if (s && value) {
          mxSetFieldByNumber(s.get(), static_cast<mwIndex>(e), static_cast<int>(f), value.get());
          value.release();
        }
      }
    }
    return s;
  }

  // Up to 16 rows and columns, or (choice 17, added last, so that the
  // choices of older inputs keep their meaning) a size edge: the rows of
  // entries then stay among the first 16, and a column count stays at most
  // 2^16 + 1 and within the call's budget, as each column has its start.
  mwSize sparseSize(bool columns) {
    const unsigned k = pick(18);
    if (k < 17) return mwSize(k);
    const auto edge =
        static_cast<mwSize>(kSizeEdges[pick(columns ? kColumnEdgeCount : kSizeEdgeCount)]);
    if (!columns) return edge;
    if (static_cast<std::size_t>(edge) > kMaxCallElements - used_) return 0;
    used_ += static_cast<std::size_t>(edge);
    return edge;
  }

  // Column by column: no entries, a byte of row choices per eight rows, or
  // every row; rows are therefore always ascending, as a host's are. Only a
  // matrix of more than 16 columns (at most 256 entries otherwise) is held to
  // the call's budget, so that the smaller ones decode as they always did.
  mexhost::ArrayPtr sparse() {
    const mwSize m = sparseSize(false), n = sparseSize(true);
    const mwSize rows = std::min<mwSize>(m, 16);
    const bool budgeted = n > 16;
    const bool complex = pick(2) == 1;
    const mwSize slack = mwSize(pick(4));
    std::vector<mwIndex> jc(1, 0), ir;
    for (mwSize j = 0; j < n; ++j) {
      const unsigned mode = pick(3);
      unsigned bits = 0;
      for (mwSize i = 0; i < rows && !(budgeted && used_ + ir.size() >= kMaxCallElements); ++i) {
        if (mode == 1 && i % 8 == 0) bits = pick(256);
        if (mode == 2 || (mode == 1 && (bits >> (i % 8)) & 1u)) ir.push_back(i);
      }
      jc.push_back(static_cast<mwIndex>(ir.size()));
    }
    used_ += ir.size();
    const std::vector<double> re = fill(ir.size());
    const std::vector<double> im = complex ? fill(ir.size()) : std::vector<double>();
    const mwSize nnz = static_cast<mwSize>(ir.size());
    mexhost::ArrayPtr a(mxCreateSparse(m, n, nnz + slack, complex ? mxCOMPLEX : mxREAL));
    if (!a) return nullptr;
    std::copy(jc.begin(), jc.end(), mxGetJc(a.get()));
    std::copy(ir.begin(), ir.end(), mxGetIr(a.get()));
    std::copy(re.begin(), re.end(), mxGetPr(a.get()));
    if (complex) std::copy(im.begin(), im.end(), mxGetPi(a.get()));
    const std::size_t room = static_cast<std::size_t>(mxGetNzmax(a.get())) - ir.size();
    inputs_.poison(mxGetIr(a.get()) + nnz, room * sizeof(mwIndex));
    inputs_.poison(mxGetPr(a.get()) + nnz, room * sizeof(double));
    if (complex) inputs_.poison(mxGetPi(a.get()) + nnz, room * sizeof(double));
    return a;
  }

  // As the classes convert in MATLAB: integers round half away from zero and
  // saturate, NaN becomes 0, single overflows to infinity.
  template <class T>
  static T toInteger(double v) {
    if (std::isnan(v)) return 0;
    const double r = std::round(v);
    const double lo = static_cast<double>(std::numeric_limits<T>::min());
    const double hiExclusive = std::ldexp(1.0, std::numeric_limits<T>::digits);
    if (r < lo) return std::numeric_limits<T>::min();
    if (r >= hiExclusive) return std::numeric_limits<T>::max();
    return static_cast<T>(r);
  }

  // The 8- and 16-bit classes saturate at sizes in the folded range (65535 x
  // 127 is a legitimate 8-million-pixel lattice), so their values are folded
  // after the conversion as well.
  template <class T>
  static void storeAs(void *data, const std::vector<double> &v) {
    T *out = static_cast<T *>(data);
    const bool narrow = sizeof(T) < 4;
    for (std::size_t k = 0; k < v.size(); ++k) {
      const T x = toInteger<T>(v[k]);
      out[k] = narrow ? static_cast<T>(fold(static_cast<double>(x))) : x;
    }
  }

  static void store(mxClassID classId, void *data, const std::vector<double> &v) {
    switch (classId) {
      case mxDOUBLE_CLASS:
        std::copy(v.begin(), v.end(), static_cast<double *>(data));
        break;
      case mxSINGLE_CLASS: {
        float *out = static_cast<float *>(data);
        for (std::size_t k = 0; k < v.size(); ++k) {
          const double x = v[k];
          const float inf = std::numeric_limits<float>::infinity();
          out[k] = std::isfinite(x) && std::fabs(x) > FLT_MAX ? (x < 0 ? -inf : inf)
                                                              : static_cast<float>(x);
        }
        break;
      }
      case mxLOGICAL_CLASS: {
        mxLogical *out = static_cast<mxLogical *>(data);
        for (std::size_t k = 0; k < v.size(); ++k) out[k] = v[k] != 0;
        break;
      }
      case mxINT8_CLASS:
        storeAs<std::int8_t>(data, v);
        break;
      case mxUINT8_CLASS:
        storeAs<std::uint8_t>(data, v);
        break;
      case mxINT16_CLASS:
        storeAs<std::int16_t>(data, v);
        break;
      case mxUINT16_CLASS:
        storeAs<std::uint16_t>(data, v);
        break;
      case mxINT32_CLASS:
        storeAs<std::int32_t>(data, v);
        break;
      case mxUINT32_CLASS:
        storeAs<std::uint32_t>(data, v);
        break;
      case mxINT64_CLASS:
        storeAs<std::int64_t>(data, v);
        break;
      case mxUINT64_CLASS:
        storeAs<std::uint64_t>(data, v);
        break;
      default:
        break;
    }
  }

  FuzzedDataProvider &in_;
  Inputs &inputs_;
  std::size_t used_ = 0;
};

// ---- calls that are not made ----

// About a quarter of a second of draws in this instrumented build.
constexpr std::int64_t kMaxSampledDraws = std::int64_t(1) << 21;

// A window_pair_map call with a third input may sample: it then draws once
// per candidate pair of the clipped windows, countWindowPairs of them at
// most, whatever the rate, once its count of every pixel (4 bytes each) is
// allocated; beyond the 32 MB that a single allocation may have here (see
// __asan_default_options) the call fails at once. The inputs are read as the
// gateway reads them; anything it refuses is still made.
bool sampledWalkTooLong(const std::vector<const mxArray *> &inputs) {
  if (config.name != "window_pair_map" || inputs.size() != 3) return false;
  std::int32_t v[4];
  for (int k = 0; k < 2; ++k) {
    const mxArray *a = inputs[k];
    if (!a || !mxIsDouble(a) || mxIsSparse(a) || mxGetNumberOfElements(a) == 0) return false;
    const double *x = mxGetPr(a);
    for (int e = 0; e < 2; ++e) {
      const double t = std::trunc(x[mxGetNumberOfElements(a) > 1 ? e : 0]);
      if (!(t >= -2147483648.0 && t <= 2147483647.0)) return false;
      v[2 * k + e] = static_cast<std::int32_t>(t);
    }
  }
  pixgraph::PairWindow shape;
  shape.nr = v[0];
  shape.nc = v[1];
  shape.ri = std::max(v[2], 0);
  shape.ci = std::max(v[3], 0);
  if (shape.nr < 1 || shape.nc < 1 || static_cast<std::int64_t>(shape.nr) * shape.nc > 2147483646 ||
      static_cast<std::int64_t>(shape.nr) * shape.nc * 4 > (std::int64_t(32) << 20))
    return false;
  return pixgraph::countWindowPairs(shape) > kMaxSampledDraws;
}

// ---- describing a call, for reproducers ----

std::string number(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-Inf" : "Inf";
  if (v == 0 && std::signbit(v)) return "-0";
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

const char *className(mxClassID id) {
  switch (id) {
    case mxDOUBLE_CLASS:
      return "double";
    case mxSINGLE_CLASS:
      return "single";
    case mxLOGICAL_CLASS:
      return "logical";
    case mxCHAR_CLASS:
      return "char";
    case mxINT8_CLASS:
      return "int8";
    case mxUINT8_CLASS:
      return "uint8";
    case mxINT16_CLASS:
      return "int16";
    case mxUINT16_CLASS:
      return "uint16";
    case mxINT32_CLASS:
      return "int32";
    case mxUINT32_CLASS:
      return "uint32";
    case mxINT64_CLASS:
      return "int64";
    case mxUINT64_CLASS:
      return "uint64";
    case mxSTRUCT_CLASS:
      return "struct";
    default:
      return "unknown";
  }
}

std::string dimsText(const mxArray *a) {
  std::string out = "[";
  const mwSize *dims = mxGetDimensions(a);
  for (mwSize k = 0; k < mxGetNumberOfDimensions(a); ++k)
    out += (k ? " " : "") + std::to_string(dims[k]);
  return out + "]";
}

// The values of a full array as a MATLAB literal: rows separated by ';' for a
// matrix, reshape of the column-major list beyond two dimensions.
std::string literal(const mxArray *a, const std::vector<double> &v) {
  const std::size_t count = v.size();
  if (count == 1) return number(v[0]);
  std::string out = "[";
  if (mxGetNumberOfDimensions(a) == 2) {
    const std::size_t m = mxGetM(a), n = mxGetN(a);
    for (std::size_t i = 0; i < m; ++i) {
      if (i) out += "; ";
      for (std::size_t j = 0; j < n; ++j) out += (j ? " " : "") + number(v[i + j * m]);
    }
    return out + "]";
  }
  for (std::size_t k = 0; k < count; ++k) out += (k ? " " : "") + number(v[k]);
  return "reshape(" + out + "], " + dimsText(a) + ")";
}

std::string describe(const mxArray *a);

std::string describeStruct(const mxArray *a) {
  const int fields = mxGetNumberOfFields(a);
  const std::size_t elements = mxGetNumberOfElements(a);
  auto fieldValue = [&](std::size_t e, int f) {
    const mxArray *v = mxGetFieldByNumber(a, static_cast<mwIndex>(e), f);
    return v ? describe(v) : std::string("[]");
  };
  if (elements == 1) {
    std::string out = "struct(";
    for (int f = 0; f < fields; ++f)
      out += std::string(f ? ", " : "") + "'" + mxGetFieldNameByNumber(a, f) + "', " +
             fieldValue(0, f);
    return out + ")";
  }
  // No MATLAB one-liner builds every shape, so this one is spelled out.
  std::string out = "<" + dimsText(a) + " struct array, fields {";
  for (int f = 0; f < fields; ++f)
    out += std::string(f ? ", " : "") + "'" + mxGetFieldNameByNumber(a, f) + "'";
  out += "}";
  for (std::size_t e = 0; e < elements; ++e) {
    out += "; element " + std::to_string(e + 1) + ": {";
    for (int f = 0; f < fields; ++f) out += std::string(f ? ", " : "") + fieldValue(e, f);
    out += "}";
  }
  return out + ">";
}

std::string describeSparse(const mxArray *a) {
  const std::size_t n = mxGetN(a);
  const mwIndex *jc = mxGetJc(a);
  const mwIndex *ir = mxGetIr(a);
  const double *pr = mxGetPr(a);
  const double *pi = mxGetPi(a);
  std::string rows, cols, re, im;
  for (std::size_t j = 0; j < n; ++j) {
    for (mwIndex k = jc[j]; k < jc[j + 1]; ++k) {
      const char *sep = rows.empty() ? "" : " ";
      rows += sep + std::to_string(ir[k] + 1);
      cols += sep + std::to_string(j + 1);
      re += sep + number(pr[k]);
      if (pi) im += sep + number(pi[k]);
    }
  }
  const std::string values = pi ? "complex([" + re + "], [" + im + "])" : "[" + re + "]";
  std::string out = "sparse([" + rows + "], [" + cols + "], " + values + ", " +
                    std::to_string(mxGetM(a)) + ", " + std::to_string(n);
  if (static_cast<mwIndex>(mxGetNzmax(a)) > jc[n]) out += ", " + std::to_string(mxGetNzmax(a));
  out += ")";
  // sparse() would drop them, but a host hands stored zeros over as they are.
  for (mwIndex k = 0; k < jc[n]; ++k) {
    if (pr[k] == 0 && (!pi || pi[k] == 0)) return out + " % with its stored zeros kept";
  }
  return out;
}

std::string describeText(const mxArray *a) {
  const std::size_t count = mxGetNumberOfElements(a);
  const char *data = static_cast<const char *>(mxGetData(a));
  bool plain = mxGetNumberOfDimensions(a) == 2 && mxGetM(a) == 1;
  for (std::size_t k = 0; plain && k < count; ++k) plain = data[k] >= 32 && data[k] < 127;
  if (plain) {
    std::string out = "'";
    for (std::size_t k = 0; k < count; ++k) out += data[k] == '\'' ? "''" : std::string(1, data[k]);
    return out + "'";
  }
  if (count == 0) return "char(zeros(" + dimsText(a) + "))";
  return "char(" + literal(a, mexhost::values(a)) + ")";
}

std::string describe(const mxArray *a) {
  if (!a) return "<null>";
  if (mxIsStruct(a)) return describeStruct(a);
  if (mxIsSparse(a)) return describeSparse(a);
  if (mxIsChar(a)) return describeText(a);
  const std::string cls = className(mxGetClassID(a));
  if (mxGetNumberOfElements(a) == 0) {
    std::string out = "zeros(" + dimsText(a);
    if (cls != "double") out += ", '" + cls + "'";
    out += ")";
    return mxIsComplex(a) ? "complex(" + out + ", " + out + ")" : out;
  }
  auto wrap = [&](const std::string &v) { return cls == "double" ? v : cls + "(" + v + ")"; };
  if (mxIsComplex(a))
    return "complex(" + wrap(literal(a, mexhost::values(a))) + ", " +
           wrap(literal(a, mexhost::imagValues(a))) + ")";
  return wrap(literal(a, mexhost::values(a)));
}

std::string describeCall(int nlhs, const std::vector<const mxArray *> &inputs, long failAt) {
  std::string out;
  if (nlhs > 0) {
    out = "[";
    for (int k = 0; k < nlhs; ++k) out += (k ? ", o" : "o") + std::to_string(k + 1);
    out += "] = ";
  }
  out += config.name + "(";
  for (std::size_t k = 0; k < inputs.size(); ++k) out += (k ? ", " : "") + describe(inputs[k]);
  out += ")";
  if (failAt >= 0) out += "   % with allocation " + std::to_string(failAt) + " of the call failing";
  return out;
}

// ---- checks ----

// A byte image of an input as the plug-in may see it, to tell whether the
// call wrote through it; without values, only its class, shape and (for a
// sparse array) pattern. Poisoned storage is never part of it.
void snapshot(const mxArray *a, std::string &out, bool values = true) {
  auto put = [&out](const void *p, std::size_t bytes) {
    out.append(static_cast<const char *>(p), bytes);
  };
  if (!a) {
    out += 'N';
    return;
  }
  const mxClassID id = mxGetClassID(a);
  put(&id, sizeof id);
  const mwSize ndim = mxGetNumberOfDimensions(a);
  put(mxGetDimensions(a), static_cast<std::size_t>(ndim) * sizeof(mwSize));
  if (mxIsStruct(a)) {
    const int fields = mxGetNumberOfFields(a);
    for (int f = 0; f < fields; ++f) out += std::string(mxGetFieldNameByNumber(a, f)) + '\0';
    for (std::size_t e = 0; e < mxGetNumberOfElements(a); ++e)
      for (int f = 0; f < fields; ++f)
        snapshot(mxGetFieldByNumber(a, static_cast<mwIndex>(e), f), out);
    return;
  }
  if (mxIsSparse(a)) {
    const std::size_t n = mxGetN(a);
    const mwIndex *jc = mxGetJc(a);
    put(jc, (n + 1) * sizeof(mwIndex));
    const std::size_t used = static_cast<std::size_t>(
        std::clamp<mwIndex>(jc[n], 0, static_cast<mwIndex>(mxGetNzmax(a))));
    put(mxGetIr(a), used * sizeof(mwIndex));
    if (!values) return;
    put(mxGetPr(a), used * sizeof(double));
    if (mxGetPi(a)) put(mxGetPi(a), used * sizeof(double));
    return;
  }
  if (!values) return;
  const std::size_t bytes = mxGetNumberOfElements(a) * mxGetElementSize(a);
  put(mxGetData(a), bytes);
  if (mxGetImagData(a)) put(mxGetImagData(a), bytes);
}

// Identifiers the own host gives to a plug-in that used it in a way a real
// host would answer with a crash or corrupted memory.
bool isHostMisuse(const std::string &id) {
  static const char *const ids[] = {
      "mexhost:cycle",        "mexhost:duplicateField", "mexhost:indexOutOfRange",
      "mexhost:invalidArray", "mexhost:invalidClass",   "mexhost:invalidComplexity",
      "mexhost:invalidField", "mexhost:invalidSize",    "mexhost:notOwned",
      "mexhost:notStruct",    "mexhost:nullArgument",   "mexhost:badOutput"};
  for (const char *known : ids)
    if (id == known) return true;
  return false;
}

std::string withoutUnassigned(const std::string &problems) {
  std::string out;
  std::size_t start = 0;
  while (start < problems.size()) {
    std::size_t end = problems.find('\n', start);
    if (end == std::string::npos) end = problems.size();
    const std::string line = problems.substr(start, end - start);
    if (line.find(": not assigned") == std::string::npos) out += line + "\n";
    start = end + 1;
  }
  return out;
}

[[noreturn]] void fail(const std::string &what, const std::string &call) {
  std::fprintf(stderr, "\n==pixgraph fuzz== %s\n==pixgraph fuzz== call: %s\n", what.c_str(),
               call.c_str());
  std::fflush(stderr);
  __builtin_trap();
}

std::string resultText(const mexhost::CallResult &r) {
  if (r.ok) {
    std::string out = "ok";
    for (std::size_t k = 0; k < r.outputs.size(); ++k) {
      const mxArray *o = r.out(k);
      out += "; output " + std::to_string(k + 1) + ": ";
      out += o ? std::string(className(mxGetClassID(o))) + (mxIsSparse(o) ? " sparse " : " ") +
                     dimsText(o)
               : "unset";
    }
    return out;
  }
  return "error " + (r.errorId.empty() ? std::string("(no identifier)") : r.errorId) + ": " +
         r.errorText;
}

}  // namespace

// __asan_default_options: a single allocation beyond 32 MB returns null, as
// on a machine without the memory, so plug-ins and host take their
// out-of-memory paths instead of the run dying on a legitimately large
// request; and what a plug-in may fill (4 million doubles) it fills well
// within the second a call may take, instrumented as this build is.
// ASAN_OPTIONS still overrides this.
extern "C" const char *__asan_default_options() {
  return "allocator_may_return_null=1:max_allocation_size_mb=32:detect_leaks=1";
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  const char *name = std::getenv("PIXGRAPH_FUZZ_PLUGIN");
  const std::string flag = "--plugin=";
  for (int k = 1; k < *argc; ++k) {
    if (std::strncmp((*argv)[k], flag.c_str(), flag.size()) == 0) name = (*argv)[k] + flag.size();
  }
  if (!name || !*name) {
    std::fprintf(stderr,
                 "fuzz_plugins: name the plug-in with --plugin=<name> or "
                 "PIXGRAPH_FUZZ_PLUGIN=<name> (a file in %s, or a path)\n",
                 PIXGRAPH_PLUGIN_DIR);
    std::exit(2);
  }
  std::string path = name;
  if (path.find('/') == std::string::npos)
    path = std::string(PIXGRAPH_PLUGIN_DIR) + "/" + path + ".so";
  config.name = path.substr(path.find_last_of('/') + 1);
  if (config.name.size() > 3 && config.name.compare(config.name.size() - 3, 3, ".so") == 0)
    config.name.resize(config.name.size() - 3);
  try {
    config.plugin = std::make_unique<mexhost::Plugin>(path);
  } catch (const std::exception &e) {
    std::fprintf(stderr, "fuzz_plugins: cannot load %s: %s\n", path.c_str(), e.what());
    std::exit(2);
  }
  // Two threads a call unless asked otherwise: with the small grains of
  // make's fuzz trees even the fuzzer's small inputs are cut into blocks that
  // two threads share. With release grains only large calls share, and those
  // the shared coverage counters slow down (see callThreads), so one thread.
#if defined(PIXGRAPH_SMALL_GRAINS)
  setenv("OMP_NUM_THREADS", "2", 0);
#else
  setenv("OMP_NUM_THREADS", "1", 0);
#endif
  config.print = envFlag("PIXGRAPH_FUZZ_PRINT");
  config.allowUnassigned = !envFlag("PIXGRAPH_FUZZ_STRICT_OUTPUTS");
  // The plug-ins that, without an output, write their result over input 1.
  static const char *const inPlace[] = {"broadcast_vector_op", "unit_norm_columns",
                                        "diag_scale_sparse", "block_combine",
                                        "coarse_correction"};
  for (const char *known : inPlace) config.inPlace |= config.name == known;
  if (config.name == "projected_sym_product") {
    config.intoInput = 5;
    config.intoCount = 6;
  } else if (config.name == "block_combine") {
    config.intoInput = 3;
    config.intoCount = 4;
  }
  config.poison = !envFlag("PIXGRAPH_FUZZ_NO_POISON");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const long arraysBefore = mexhost::liveArrays();
  const long blocksBefore = mexhost::liveBlocks();
  std::string call;
  {
    FuzzedDataProvider in(data, size);
    Inputs keep;
    Decoder decode(in, keep);

    const int nlhs = static_cast<int>(decode.pick(4));
    // Up to eight inputs, as many as the fit takes. The choice is one byte
    // either way, so seeds written for fewer inputs decode unchanged.
    const unsigned nrhs = decode.pick(9);
    std::vector<const mxArray *> inputs;
    for (unsigned k = 0; k < nrhs; ++k) inputs.push_back(keep.keep(decode.array(0)));
    mexhost::CallOptions options;
    if (decode.pick(4) != 0) options.failAt = static_cast<long>(decode.pick(64));

    std::vector<std::string> before(inputs.size());
    for (std::size_t k = 0; k < inputs.size(); ++k) snapshot(inputs[k], before[k]);
    // the shapes alone, for the input a call writes
    std::vector<std::string> shapes(inputs.size());
    for (std::size_t k = 0; k < inputs.size(); ++k) snapshot(inputs[k], shapes[k], false);

    if (config.print) {
      call = describeCall(nlhs, inputs, options.failAt);
      std::fprintf(stderr, "call:   %s\n", call.c_str());
    }
    if (sampledWalkTooLong(inputs)) {
      if (config.print) std::fprintf(stderr, "result: not made (the sampled walk is too long)\n");
      return 0;
    }
    const mexhost::CallResult r = config.plugin->call(nlhs, inputs, options);
    if (config.print) std::fprintf(stderr, "result: %s\n", resultText(r).c_str());

    auto stop = [&](const std::string &what) {
      fail(what, call.empty() ? describeCall(nlhs, inputs, options.failAt) : call);
    };
    if (r.exceptionEscaped) stop(r.errorText);
    if (r.badFrees > 0) {
      stop(std::to_string(r.badFrees) +
           " bad free(s): mxFree or mxDestroyArray of memory the call does not own");
    }
    const std::string problems =
        config.allowUnassigned ? withoutUnassigned(r.outputProblems) : r.outputProblems;
    if (!problems.empty()) stop("output problems: " + problems);
    if (!r.ok && isHostMisuse(r.errorId)) stop("host misuse: " + r.errorId + ": " + r.errorText);
    // The in-place write is the result of a call that succeeds; a refused
    // call leaves even the input it writes as it was.
    std::size_t written = inputs.size();
    if (nlhs == 0 && r.ok && config.inPlace) written = 0;
    if (nlhs == 0 && r.ok && config.intoInput > 0 && inputs.size() == config.intoCount)
      written = config.intoInput - 1;
    for (std::size_t k = 0; k < inputs.size(); ++k) {
      const bool values = k != written;
      std::string after;
      snapshot(inputs[k], after, values);
      if (after != (values ? before[k] : shapes[k]))
        stop("the call changed input " + std::to_string(k + 1));
    }
    // Blocks are never left, on any exit: Octave does not reclaim the texts of
    // mxArrayToString. Every host destroys the arrays of a call that ends in
    // an error (the wrappers raise theirs after an output may exist), but a
    // call that returns, or that ends because an allocation failed, has
    // destroyed what it does not hand out.
    const bool failedAllocation = options.failAt >= 0 && options.failAt < r.allocations;
    if (r.leftBlocks > 0 || ((r.ok || failedAllocation) && r.leftArrays > 0)) {
      stop("the call left " + std::to_string(r.leftBlocks) + " block(s) and " +
           std::to_string(r.leftArrays) + " array(s) for the host to reclaim");
    }
  }
  // Inputs and outputs are gone now, so whatever is still alive was lost by
  // the host's own bookkeeping.
  if (mexhost::liveArrays() != arraysBefore || mexhost::liveBlocks() != blocksBefore) {
    fail("the host still holds " + std::to_string(mexhost::liveArrays() - arraysBefore) +
             " array(s) and " + std::to_string(mexhost::liveBlocks() - blocksBefore) +
             " block(s) after the call",
         call.empty() ? "(run with PIXGRAPH_FUZZ_PRINT=1 to see it)" : call);
  }
  return 0;
}
