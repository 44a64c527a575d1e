// The MEX header of the Octave-native build: the calls of native_api.h under
// the names a gateway uses.
#ifndef PIXGRAPH_OCTAVE_NATIVE_MEX_H
#define PIXGRAPH_OCTAVE_NATIVE_MEX_H

#include "native_api.h"

#define PIXGRAPH_OCTAVE_NATIVE 1

typedef pixgraph_native::NativeArray mxArray;

extern "C" void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]);

#endif
