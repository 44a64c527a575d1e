// Dense references for the sparse tests: small random matrices kept densely,
// their compressed-column form for any index type or as a host array, and
// the products and triangular solves written out in plain loops.
#ifndef PIXGRAPH_TESTS_SPARSE_REFERENCE_H
#define PIXGRAPH_TESTS_SPARSE_REFERENCE_H

#include <cmath>
#include <cstddef>
#include <random>
#include <utility>
#include <vector>

#include "mexhost.h"

namespace reference {

// An m x n matrix, column-major; imag is empty for a real matrix.
struct Dense {
  int m = 0, n = 0;
  std::vector<double> re, im;
  double at(int i, int j) const { return re[static_cast<std::size_t>(i + j * m)]; }
  double &at(int i, int j) { return re[static_cast<std::size_t>(i + j * m)]; }
  double imAt(int i, int j) const { return im[static_cast<std::size_t>(i + j * m)]; }
};

// Compressed columns of the non-zero entries (real or imaginary part), rows
// ascending: the host's form.
template <class Index>
struct Compressed {
  std::vector<Index> jc, ir;
  std::vector<double> pr, pi;
};

template <class Index>
Compressed<Index> compress(const Dense &a) {
  Compressed<Index> c;
  c.jc.push_back(0);
  for (int j = 0; j < a.n; ++j) {
    for (int i = 0; i < a.m; ++i) {
      const bool imaginary = !a.im.empty() && a.imAt(i, j) != 0.0;
      if (a.at(i, j) != 0.0 || imaginary) {
        c.ir.push_back(static_cast<Index>(i));
        c.pr.push_back(a.at(i, j));
        if (!a.im.empty()) c.pi.push_back(a.imAt(i, j));
      }
    }
    c.jc.push_back(static_cast<Index>(c.ir.size()));
  }
  return c;
}

// The same matrix as a host sparse array (complex when a has imaginary values).
inline mexhost::ArrayPtr toSparse(const Dense &a) {
  const Compressed<mwIndex> c = compress<mwIndex>(a);
  return mexhost::sparse(a.m, a.n, c.jc, c.ir, c.pr, c.pi);
}

// Entries drawn from [-1, 1] with the given density; rows and columns listed
// in emptyRows and emptyColumns stay zero.
inline Dense randomDense(int m, int n, double density, std::mt19937 &gen,
                         const std::vector<int> &emptyRows = {},
                         const std::vector<int> &emptyColumns = {}, bool complex = false) {
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  std::bernoulli_distribution keep(density);
  Dense a{m, n, std::vector<double>(static_cast<std::size_t>(m) * n, 0.0), {}};
  if (complex) a.im.assign(a.re.size(), 0.0);
  auto listed = [](const std::vector<int> &list, int k) {
    for (int v : list)
      if (v == k) return true;
    return false;
  };
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < m; ++i) {
      if (listed(emptyRows, i) || listed(emptyColumns, j) || !keep(gen)) continue;
      a.at(i, j) = value(gen);
      if (complex) a.im[static_cast<std::size_t>(i + j * m)] = value(gen);
    }
  return a;
}

// A random symmetric matrix of order n; rows and columns in empty stay zero.
inline Dense randomSymmetric(int n, double density, std::mt19937 &gen,
                             const std::vector<int> &empty = {}) {
  Dense a = randomDense(n, n, density, gen, empty, empty);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < j; ++i) a.at(i, j) = a.at(j, i);
  return a;
}

// The part on and below (lower) or on and above (upper) the diagonal.
inline Dense triangle(const Dense &a, bool lower) {
  Dense t = a;
  for (int j = 0; j < a.n; ++j)
    for (int i = 0; i < a.m; ++i)
      if (lower ? i < j : i > j) {
        t.at(i, j) = 0.0;
        if (!t.im.empty()) t.im[static_cast<std::size_t>(i + j * a.m)] = 0.0;
      }
  return t;
}

inline Dense transpose(const Dense &a) {
  Dense t{a.n, a.m, std::vector<double>(a.re.size()), {}};
  for (int j = 0; j < a.n; ++j)
    for (int i = 0; i < a.m; ++i) t.at(j, i) = a.at(i, j);
  return t;
}

// A*x (x of a.n values), real parts only.
inline std::vector<double> multiply(const Dense &a, const std::vector<double> &x) {
  std::vector<double> y(static_cast<std::size_t>(a.m), 0.0);
  for (int j = 0; j < a.n; ++j)
    for (int i = 0; i < a.m; ++i) y[static_cast<std::size_t>(i)] += a.at(i, j) * x[j];
  return y;
}

// (A + i Ai)*(xr + i xi), the parts apart.
inline void multiplyComplex(const Dense &a, const std::vector<double> &xr,
                            const std::vector<double> &xi, std::vector<double> &yr,
                            std::vector<double> &yi) {
  yr.assign(static_cast<std::size_t>(a.m), 0.0);
  yi.assign(static_cast<std::size_t>(a.m), 0.0);
  for (int j = 0; j < a.n; ++j)
    for (int i = 0; i < a.m; ++i) {
      const double v = a.at(i, j), w = a.imAt(i, j);
      yr[static_cast<std::size_t>(i)] += v * xr[j] - w * xi[j];
      yi[static_cast<std::size_t>(i)] += w * xr[j] + v * xi[j];
    }
}

// Solves T*x = b for a triangular T with a non-zero diagonal.
inline std::vector<double> solveTriangular(const Dense &t, const std::vector<double> &b,
                                           bool lower) {
  const int n = t.n;
  std::vector<double> x(b);
  for (int step = 0; step < n; ++step) {
    const int i = lower ? step : n - 1 - step;
    double s = x[static_cast<std::size_t>(i)];
    for (int j = 0; j < n; ++j)
      if (lower ? j < i : j > i) s -= t.at(i, j) * x[static_cast<std::size_t>(j)];
    x[static_cast<std::size_t>(i)] = s / t.at(i, i);
  }
  return x;
}

// G*c = b for a k x k G (by columns) by Gaussian elimination with partial
// pivoting.
inline std::vector<double> solveDense(std::vector<double> G, std::vector<double> b) {
  const std::size_t k = b.size();
  for (std::size_t c = 0; c < k; ++c) {
    std::size_t p = c;
    for (std::size_t i = c + 1; i < k; ++i)
      if (std::fabs(G[i + c * k]) > std::fabs(G[p + c * k])) p = i;
    for (std::size_t j = 0; j < k; ++j) std::swap(G[c + j * k], G[p + j * k]);
    std::swap(b[c], b[p]);
    for (std::size_t i = c + 1; i < k; ++i) {
      const double f = G[i + c * k] / G[c + c * k];
      for (std::size_t j = c; j < k; ++j) G[i + j * k] -= f * G[c + j * k];
      b[i] -= f * b[c];
    }
  }
  for (std::size_t c = k; c-- > 0;) {
    for (std::size_t j = c + 1; j < k; ++j) b[c] -= G[c + j * k] * b[j];
    b[c] /= G[c + c * k];
  }
  return b;
}

// The upper triangular U with U'*U = G for a k x k symmetric positive
// definite G (by columns), its diagonal positive.
inline Dense choleskyUpper(const std::vector<double> &G, int k) {
  Dense u{k, k, std::vector<double>(static_cast<std::size_t>(k) * k, 0.0), {}};
  for (int j = 0; j < k; ++j)
    for (int i = 0; i <= j; ++i) {
      double s = G[static_cast<std::size_t>(i + j * k)];
      for (int p = 0; p < i; ++p) s -= u.at(p, i) * u.at(p, j);
      u.at(i, j) = i == j ? std::sqrt(s) : s / u.at(i, i);
    }
  return u;
}

inline std::vector<double> randomVector(std::size_t n, std::mt19937 &gen) {
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  std::vector<double> v(n);
  for (double &e : v) e = value(gen);
  return v;
}

}  // namespace reference

#endif
