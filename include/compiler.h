/* What the compilers that build the plug-ins spell differently: GCC and clang
 * (the own host, Octave, MATLAB on Linux and macOS, MinGW) and MSVC (MATLAB on
 * Windows, through pixgraph_build). Plug-in code and the own host's mex.h
 * name these macros, never an attribute or builtin of one compiler, so the
 * header is C as well as C++. (`__restrict` is understood by all three and is
 * used as it is.) */
#ifndef PIXGRAPH_COMPILER_H
#define PIXGRAPH_COMPILER_H

// printf-style checking of a function's format (argument fmt) against its
// arguments (from argument first). MinGW's "printf" means the old Microsoft
// formats, while C++ there formats with MinGW's C99 printf, which is what
// gnu_printf checks.
#if defined(__MINGW32__)
#define PIXGRAPH_PRINTF_FORMAT(fmt, first) __attribute__((format(gnu_printf, fmt, first)))
#elif defined(__GNUC__)
#define PIXGRAPH_PRINTF_FORMAT(fmt, first) __attribute__((format(printf, fmt, first)))
#else
#define PIXGRAPH_PRINTF_FORMAT(fmt, first)
#endif

// Inlined whatever the compiler's size estimate; and never inlined.
#if defined(__GNUC__)
#define PIXGRAPH_ALWAYS_INLINE inline __attribute__((always_inline))
#define PIXGRAPH_NOINLINE __attribute__((noinline))
#elif defined(_MSC_VER)
#define PIXGRAPH_ALWAYS_INLINE __forceinline
#define PIXGRAPH_NOINLINE __declspec(noinline)
#else
#define PIXGRAPH_ALWAYS_INLINE inline
#define PIXGRAPH_NOINLINE
#endif

// A hint to fetch the cache line at address (a const void *); it never faults.
#if defined(__GNUC__)
#define PIXGRAPH_PREFETCH(address) __builtin_prefetch(address)
#elif defined(_MSC_VER) && (defined(_M_X64) || defined(_M_IX86))
#include <xmmintrin.h>
#define PIXGRAPH_PREFETCH(address) _mm_prefetch((const char *)(address), _MM_HINT_T0)
#else
#define PIXGRAPH_PREFETCH(address) ((void)(address))
#endif

// The first statement of a function whose results must be the same bits in
// two forms (one vector and a block of vectors): no multiplication and
// addition fused into one rounding in one form and not in the other. Every
// build passes -ffp-contract=off to GCC and clang, and MSVC does not fuse by
// default; clang also takes the setting inside the function, so that a
// build with flags of its own still keeps the two forms alike.
#if defined(__clang__)
#define PIXGRAPH_NO_FP_CONTRACT _Pragma("clang fp contract(off)")
#else
#define PIXGRAPH_NO_FP_CONTRACT
#endif

// Code for the AVX registers of x86-64 beside the baseline code, chosen at
// run time (GCC and clang, not Windows): PIXGRAPH_TARGET_AVX before a
// function compiles it, and what it inlines, for AVX; PIXGRAPH_CPU_HAS_AVX()
// says whether the machine runs it. Elsewhere PIXGRAPH_AVX_DISPATCH is not
// defined and only the baseline code exists.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(_WIN32)
#define PIXGRAPH_AVX_DISPATCH 1
#define PIXGRAPH_TARGET_AVX __attribute__((target("avx")))
#define PIXGRAPH_CPU_HAS_AVX() (__builtin_cpu_supports("avx") != 0)
#endif

// A function left out of a fuzzing build's coverage instrumentation (clang):
// the own host's check of a plug-in's output, whose comparisons, one call
// each in that build, would make the check of a call of millions of entries
// outlast the call itself.
#if defined(__clang__)
#define PIXGRAPH_NO_COVERAGE __attribute__((no_sanitize("coverage")))
#else
#define PIXGRAPH_NO_COVERAGE
#endif

// The file and line of the call, as default arguments (the checked wrappers):
// GCC, clang and MSVC from Visual Studio 2019 16.6 on.
#if defined(__GNUC__) || defined(__clang__) || (defined(_MSC_VER) && _MSC_VER >= 1926)
#define PIXGRAPH_CALLER_FILE() __builtin_FILE()
#define PIXGRAPH_CALLER_LINE() __builtin_LINE()
#else
#error "The checked wrappers need __builtin_FILE and __builtin_LINE (MSVC 19.26 or later)"
#endif

// What a plug-in exports (the gateway, and mexVersion on Linux): plug-ins
// are compiled with hidden visibility, which a linker version script cannot
// undo, and a Windows DLL exports what is marked dllexport, and then nothing
// else.
#if defined(_WIN32)
#define PIXGRAPH_EXPORT __declspec(dllexport)
#elif defined(__GNUC__)
#define PIXGRAPH_EXPORT __attribute__((visibility("default")))
#else
#define PIXGRAPH_EXPORT
#endif

#endif
