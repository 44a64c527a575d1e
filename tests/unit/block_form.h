// Helpers for the tests of the products' block form: a call on an n x b X
// against the vector calls on its columns, which it must match bit for bit.
#ifndef PIXGRAPH_TESTS_BLOCK_FORM_H
#define PIXGRAPH_TESTS_BLOCK_FORM_H

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gateway_checks.h"

namespace block_form {

// The inputs of a call around its first, x; the others are the caller's.
using Inputs = std::function<std::vector<const mxArray *>(const mxArray *x)>;

// The n x b values of X, column-major, from the vector calls on its columns.
inline std::vector<double> vectorCalls(const std::string &name, std::size_t n, std::size_t b,
                                       const std::vector<double> &X, const Inputs &inputs) {
  std::vector<double> Y;
  for (std::size_t j = 0; j < b; ++j) {
    const std::vector<double> x(X.begin() + static_cast<std::ptrdiff_t>(j * n),
                                X.begin() + static_cast<std::ptrdiff_t>((j + 1) * n));
    const mexhost::ArrayPtr column = mexhost::column(x);
    const mexhost::CallResult r = plugin(name).call(1, inputs(column.get()));
    EXPECT_TRUE(r.ok) << name << ", column " << j << ": " << r.errorText;
    if (!r.ok) return {};
    const std::vector<double> y = mexhost::values(r.out(0));
    Y.insert(Y.end(), y.begin(), y.end());
  }
  return Y;
}

// The call on the n x b matrix X gives an n x b result whose bits are want's.
inline void expectBlockBits(const std::string &name, std::size_t n, std::size_t b,
                            const std::vector<double> &X, const Inputs &inputs,
                            const std::vector<double> &want, const std::string &what) {
  const mexhost::ArrayPtr x = mexhost::dense(static_cast<mwSize>(n), static_cast<mwSize>(b), X);
  const mexhost::CallResult r = plugin(name).call(1, inputs(x.get()));
  ASSERT_TRUE(r.ok) << what << ": " << r.errorText;
  EXPECT_EQ(r.leftBlocks, 0) << what;
  EXPECT_EQ(r.leftArrays, 0) << what;
  const mxArray *y = r.out(0);
  ASSERT_TRUE(mxIsDouble(y) && !mxIsSparse(y) && !mxIsComplex(y)) << what;
  ASSERT_EQ(mxGetM(y), n) << what;
  ASSERT_EQ(mxGetN(y), b) << what;
  ASSERT_EQ(want.size(), n * b) << what;
  for (std::size_t j = 0; j < b; ++j)
    EXPECT_EQ(std::memcmp(mxGetPr(y) + j * n, want.data() + j * n, n * sizeof(double)), 0)
        << what << ", column " << j;
}

}  // namespace block_form

#endif
