// Helpers that read an options structure: fields by name (asserting that they
// exist), character arrays as strings, numeric arrays as 32-bit integers, and
// array sizes as exactly three dimensions. Host calls go through the checked
// wrappers, so misuse is reported with this file and line.
#ifndef PIXGRAPH_MEX_UTIL_OPTIONS_H
#define PIXGRAPH_MEX_UTIL_OPTIONS_H

#include <cstdint>
#include <string>
#include <vector>

#include "mex_util/checked.h"

// The first three dimensions of A (further ones ignored); a matrix gives d2 = 1.
void getDims3(const mxArray *A, int &d0, int &d1, int &d2);
// The third dimension of A, or 1.
int getThirdDim(const mxArray *A);
// A as 32-bit integers: an int32 array's own data, or for a double array a new
// host buffer of its values truncated toward zero (null when it is empty).
// Values outside the int32 range saturate and NaN reads as 0.
std::int32_t *toInt32Array(const mxArray *A);
// A host buffer of n copies of value; null for n = 0.
std::int32_t *newFilledInt32Array(int n, std::int32_t value);
std::vector<std::string> getFieldNames(const mxArray *A);
// Exact, case-sensitive match against the field names.
bool isField(const mxArray *A, const std::string &fname);
// The field's array in element index, or null when that slot holds none.
mxArray *getStructField(const mxArray *A, int index, const std::string &fname);
// Replaces out with the text of the character array A; the host's buffer is
// freed before it returns.
void getString(const mxArray *A, std::string &out);
void getStringField(const mxArray *A, int index, const std::string &fname, std::string &out);

#endif
